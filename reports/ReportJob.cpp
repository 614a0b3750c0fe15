#include "reports/ReportJob.h"

#include "core/AppMessage.h"

QColor ReportColor(int storedColor)
{
    if (storedColor < 0)
        return Qt::black;
    return QColor(storedColor & 0xFF, (storedColor >> 8) & 0xFF, (storedColor >> 16) & 0xFF);
}

void ShowFileBusy(const QString &fileName, const QString &reason)
{
    AppMessageDlg(QStringLiteral("File busy error"),
                  QStringLiteral("The report information cannot be  saved to ") + fileName +
                      QStringLiteral(" because it is currently in") +
                      QStringLiteral(" use by another program.  Please try closing the other") +
                      QStringLiteral(" program or saving to a different file name.") +
                      (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
                  mtInformation, mbOK);
}
