/*
 * Converts stored reason colours for printing and words the messages for report files that could
 * not be saved. ShowSaveFailure checks the target on disk to choose between the busy message and
 * the general write error.
 */
#include "reports/ReportJob.h"

#include <QFileInfo>

#include "core/AppMessage.h"

QColor ReportColor(int storedColor)
{
    if (storedColor < 0)
        return Qt::black;
    // Red is the low byte and blue the third: 0x0000FF gives pure red, 0xFF0000 pure blue.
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

namespace {

// Whether the file cannot be taken at all: a folder that does not exist or cannot be written, or a target
// that is a folder or a read-only file.
bool TargetRefused(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.exists())
        return file.isDir() || !file.isWritable();
    // A file that does not exist yet is judged by the folder it would go into.
    const QFileInfo folder(file.absolutePath());
    return !folder.isDir() || !folder.isWritable();
}

} // namespace

void ShowSaveFailure(const QString &fileName, const QString &reason)
{
    if (TargetRefused(fileName)) {
        ShowFileBusy(fileName, reason);
        return;
    }
    AppMessageDlg(QStringLiteral("File write error"),
                  QStringLiteral("The report could not be written to ") + fileName + QLatin1Char('.') +
                      (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
                  mtError, mbOK);
}
