// Writes a picture of the report preview showing the leave-taken report (detail, by department, with
// balances) of a small made-up office. The first argument is the PNG to write; "--rtf <file>" also saves
// the same report as RTF (scripts/check-rtf opens it in a word processor).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include "core/AppGlobals.h"
#include "core/DateLib.h"
#include "reports/Preview.h"
#include "reports/QMFormPreview.h"
#include "support/MessageRecorder.h"
#include "tests/reports/TakenFixture.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QString output = QStringLiteral("report-preview.png");
    QString rtf;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rtf") && i + 1 < args.size())
            rtf = args.at(++i);
        else
            output = args.at(i);
    }

    RecordTestDatabase fixture;
    if (!fixture.OpenWithStore()) {
        out << "could not open a data folder\n";
        return 1;
    }
    taken::Fill(fixture);
    taken::EnglishSettings();
    // Dates and amounts as the locale the picture is taken under (LANG) writes them, as the program does.
    QLocale::setDefault(QLocale::system());
    DateDisplayFormat = DateFormat();
    OrganizationName = QStringLiteral("Quellmark Outdoor Supplies");
    MessageRecorder messages;

    const TIDStringList depts = taken::Items({{"Sales", taken::Sales}, {"Support", taken::Support}});
    TfrmDAReport host;
    host.Job.ReportKey = QStringLiteral("Daysaway");
    host.Job.Detail = true;
    host.Job.IncludeBalances = true;
    host.Job.UseReasonColors = true;
    host.Job.StartDate = D(2024, 1, 1);
    host.Job.EndDate = D(2024, 12, 31);
    host.SetSelectedItems(&depts);

    bool saved = false;
    SetExecModalScript([&](QDialog *dialog) {
        if (auto *preview = qobject_cast<TQMPreviewForm *>(dialog)) {
            // As the program opens it, filling the screen (the virtual one of 1366x768): the picture shows
            // what a user of that screen sees.
            preview->setWindowState(Qt::WindowNoState);
            preview->resize(preview->screen()->availableGeometry().size());
            preview->show();
            QApplication::processEvents();
            preview->ZoomPageWidth();
            QApplication::processEvents();
            QDir().mkpath(QFileInfo(output).absolutePath());
            saved = preview->grab().save(output);
        }
        return int(QDialog::Accepted);
    });
    host.Execute(TReportDestination::Preview);
    SetExecModalScript({});
    if (!rtf.isEmpty() && !host.Execute(TReportDestination::File, QStringLiteral("RTF"), rtf)) {
        out << "could not write " << rtf << "\n";
        return 1;
    }
    out << (saved ? "wrote " : "could not write ") << output << "\n";
    return saved ? 0 : 1;
}
