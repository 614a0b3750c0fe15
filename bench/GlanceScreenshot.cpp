// Writes a picture of the month at a glance: May 2024 for an office of 30 employees in ten departments,
// two days of leave each and two company-wide days, in even widths. Run it on a real display (an X
// server), e.g. `xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb bench/screenshot_glance
// docs/screenshots/month-at-a-glance.png`; the first argument is the PNG, the second the window's size
// (default 1100x720).
#include <QApplication>
#include <QPixmap>
#include <QRadioButton>
#include <QTextStream>

#include "bench/GlanceData.h"
#include "bench/BenchWindow.h"
#include "core/AppGlobals.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/TestDatabase.h"
#include "windows/glance/MonthGlance.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("month-at-a-glance.png");
    QSize size(1100, 720);
    if (argc > 2) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0) {
            err << "the size is WIDTHxHEIGHT\n";
            return 1;
        }
        size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    // The month's and the days' names follow the locale the picture is taken under (LANG).
    SettingsSandbox settings;
    TestDatabase fixture;
    if (!fixture.Open()) {
        err << "could not open a data folder\n";
        return 1;
    }
    BuildGlanceOffice(fixture.DataMod(), 30, 2024, 5);
    UserRights = urAllEntries;
    MessageRecorder messages;

    TfrmMonthGlance glance;
    glance.SetMonth(EncodeDate(2024, 5, 1));
    glance.resize(size);
    glance.show();
    glance.RunActivate();
    Settle(400);
    glance.btnEven->click(); // the widths of the final size
    Settle(200);
    if (!glance.grab().save(output)) {
        err << "could not write " << output << "\n";
        return 1;
    }
    glance.reject();
    return 0;
}
