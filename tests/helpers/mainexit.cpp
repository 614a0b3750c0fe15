// The administrator program on a data folder, run on its main window as the program runs it: its
// deferred start, on a first run, opens the Quick Start in the program's own help window (no browser);
// then File > Exit. Says "slot <n>" and "help open" on the way, and "ended" once the run is over and the
// window gone. Messages are printed and answered with OK.
// Arguments: settings folder, user name.
#include <QAction>
#include <QTextStream>
#include <QTimer>

#include "core/AppGlobals.h"
#include "core/DateLib.h"
#include "core/StartUp.h"
#include "core/data/DADataMod.h"
#include "core/help/HelpContexts.h"
#include "forms/FormBase.h"
#include "platform/system/SystemServices.h"
#include "support/HelperCopy.h"
#include "widgets/help/HelpWindow.h"
#include "windows/UiServices.h"
#include "windows/main/Main.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        out << "usage: mainexit settings user\n";
        return 2;
    }
    InstallUiServices();
    SetShellOpenHandler([](const QString &) { return false; });
    SetHelpFolder(QStringLiteral(DAYSAWAY_BIN_DIR "/help"));
    const QString user = args[2];
    SetLogonNameProvider([user]() { return user; });
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[1], user, out))
        return 1;
    DateDisplayFormat = DateFormat();
    int result = 0;
    {
        TfrmMain window;
        QTimer::singleShot(0, &window, [&window, &out] {
            window.Timer1Timer();
            out << "slot " << window.UserSlot() << '\n';
            if (THelpWindow::Current() && THelpWindow::Current()->isVisible())
                out << "help open\n";
            out.flush();
            window.MenuItem(QStringLiteral("mnuFileExit"))->trigger();
        });
        result = RunMainWindow(window);
    }
    out << "ended " << result << '\n';
    return 0;
}
