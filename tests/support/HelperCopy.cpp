/*
 * Sets up the process-wide settings path, user name and message handler before opening the data
 * module, so that its start already runs under them and needs nobody to answer a message.
 */
#include "support/HelperCopy.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "platform/registry/AppRegistry.h"
#include "support/TestDatabase.h"

bool StartHelperCopy(TDaysawayDataMod &dataMod, const QString &settingsPath, const QString &user, QTextStream &out)
{
    AppRegistry::RedirectForTests(settingsPath);
    CurrentUserName = user;
    // The handler keeps a reference to `out`, so the stream must outlive every message shown
    // later.
    SetMessageHandler([&out](const MessageRequest &request) {
        out << "message " << request.instruction << '\n';
        return int(mrOk);
    });
    dataMod.MakeProgress = []() { return std::make_unique<CountingProgress>(); };
    dataMod.TerminateApplication = []() {};
    dataMod.DataModuleCreate();
    if (StartupFailed) {
        out << "startup failed\n";
        return false;
    }
    return true;
}
