// A copy of the program starting on a data folder whose data file is damaged, so that its start repairs
// it. Prints every message as "message <instruction>: <content>" and at the end "opened" or "startup
// failed". The mode says what becomes of it:
//   plain  the start runs to its end;
//   kill   the copy is killed as the repair's closing message comes up (the repaired file is in place);
//   hold   at the notice that a repair follows it prints "repairing" and waits for the go file.
// Arguments: settings folder, user name, mode[, go file].
#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <csignal>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "platform/registry/AppRegistry.h"
#include "support/TestDatabase.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4 || (args[3] == QLatin1String("hold") && args.size() < 5)) {
        out << "usage: repairstarter settings user plain|kill|hold [gofile]\n";
        return 2;
    }
    AppRegistry::RedirectForTests(args[1]);
    CurrentUserName = args[2];
    const QString mode = args[3];
    SetMessageHandler([&](const MessageRequest &request) {
        out << "message " << request.instruction << ": " << QString(request.content).replace(QLatin1Char('\r'), QLatin1Char(' '))
            << '\n';
        out.flush();
        if (mode == QLatin1String("kill") && request.instruction == QLatin1String("Repair succeeded"))
            std::raise(SIGKILL);
        if (mode == QLatin1String("hold") && request.instruction == QLatin1String("Data file corruption")) {
            out << "repairing\n";
            out.flush();
            while (!QFile::exists(args[4]))
                QThread::usleep(200);
        }
        return int(mrOk);
    });
    TDaysawayDataMod dataMod;
    dataMod.MakeProgress = []() { return std::make_unique<CountingProgress>(); };
    dataMod.TerminateApplication = []() {};
    out << "ready\n";
    out.flush();
    dataMod.DataModuleCreate();
    out << (StartupFailed ? "startup failed\n" : "opened\n");
    out.flush();
    return StartupFailed ? 1 : 0;
}
