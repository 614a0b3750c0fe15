// A copy of the program starting on a data folder whose data file needs the engine upgrade, for races of
// two starts: it says "ready", waits for the go file, then opens the data module with the real upgrade,
// whose window is answered as a user pressing Update and Yes would. Prints every message as
// "message <instruction>: <content>" and at the end "opened" or "startup failed".
// Arguments: settings folder, user name, go file.
#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "platform/registry/AppRegistry.h"
#include "support/TestDatabase.h"
#include "forms/FormBase.h"
#include "windows/dialogs/Progress.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4) {
        out << "usage: upgradestarter settings user gofile\n";
        return 2;
    }
    AppRegistry::RedirectForTests(args[1]);
    CurrentUserName = args[2];
    SetMessageHandler([&out](const MessageRequest &request) {
        out << "message " << request.instruction << ": " << QString(request.content).replace(QLatin1Char('\r'), QLatin1Char(' '))
            << '\n';
        out.flush();
        return int((request.buttons & mbYes) ? mrYes : mrOk);
    });
    SetExecModalScript([](QDialog *dialog) {
        auto *window = qobject_cast<TfrmProgress *>(dialog);
        if (!window)
            return int(QDialog::Rejected);
        window->cmdContinueClick();
        return window->result();
    });
    TDaysawayDataMod dataMod;
    dataMod.MakeProgress = []() { return std::make_unique<CountingProgress>(); };
    dataMod.TerminateApplication = []() {};
    dataMod.UpgradeEngine = RunEngineUpgrade;
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args[3]))
        QThread::usleep(200);
    dataMod.DataModuleCreate();
    out << (StartupFailed ? "startup failed\n" : "opened\n");
    out.flush();
    return StartupFailed ? 1 : 0;
}
