// A second running copy for presence-slot tests: opens the data module on the data folder that the
// redirected settings (folder in argv[1]) name, takes a presence slot and answers commands on stdin:
// "count" prints the number of active users, "exclusive" runs the exclusive-operation protocol and
// prints PASS or REFUSED, "quit" ends. Messages are printed instead of shown.
#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "platform/registry/AppRegistry.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppRegistry::RedirectForTests(QString::fromLocal8Bit(argv[1]));
    SetMessageHandler([](const MessageRequest &request) {
        std::printf("MSG %s\n", request.instruction.toUtf8().constData());
        std::fflush(stdout);
        return int(mrOk);
    });
    CurrentUserName = QStringLiteral("SlotHolder");
    TDaysawayDataMod dataMod;
    dataMod.TerminateApplication = []() {};
    dataMod.DataModuleCreate();
    if (StartupFailed) {
        std::printf("FAILED\n");
        return 1;
    }
    const int slot = AcquireUserSlot(dataMod);
    std::printf("SLOT %d\n", slot);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "count") {
            std::printf("COUNT %d\n", CountActiveUsers(dataMod));
        } else if (line == "exclusive") {
            const bool ran = RunExclusive(dataMod, QStringLiteral("Unable to lock database."),
                                          QStringLiteral("Other users are currently accessing Daysaway."), []() {});
            std::printf("%s\n", ran ? "PASS" : "REFUSED");
        } else if (line == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    ReleaseUserSlot(dataMod, slot);
    return 0;
}
