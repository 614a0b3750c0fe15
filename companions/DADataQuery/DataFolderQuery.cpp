#include "companions/DADataQuery/DataFolderQuery.h"

#include "core/AppMessage.h"
#include "platform/registry/AppRegistry.h"

namespace {

// The value of one scope; a value that is missing, empty or not text gives nothing, so the other
// scope is asked.
QString ReadDataDir(AppRegistry::Root root)
{
    AppRegistry registry;
    registry.SetRoot(root);
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders")))
        return QString();
    try {
        return registry.ReadString(QStringLiteral("DaysawayDataDir"));
    } catch (const ERegistryException &) {
        return QString();
    }
}

} // namespace

QString StoredDataFolder()
{
    const QString user = ReadDataDir(AppRegistry::CurrentUser);
    return user.isEmpty() ? ReadDataDir(AppRegistry::LocalMachine) : user;
}

void ShowDataFolder()
{
    // A dialog without an icon, captioned with the program's title.
    MessageDlg(QStringLiteral("Your Daysaway 2 data files are located in: ") + QStringLiteral("\n\n") + StoredDataFolder(),
               mtCustom, mbOK);
}
