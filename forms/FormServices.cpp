/*
 * Hands the core code the callbacks it needs to reach the screen: message boxes, an hourglass and
 * the network warning. The hourglass callbacks test for a GUI application each time they run, so
 * they do nothing in a process without one. The data module gets a separate callback that builds
 * the folder dialog on demand and turns its answer into a choice, or into no value on Cancel.
 */
#include "forms/FormServices.h"

#include <QGuiApplication>

#include "core/AppMessage.h"
#include "core/StartUp.h"
#include "core/WaitCursor.h"
#include "core/data/CreateTables.h"
#include "core/data/DADataMod.h"
#include "core/data/DataFolderSetting.h"
#include "forms/MessageBoxes.h"
#include "forms/NewDBDlg.h"
#include "forms/RegUpdate.h"

namespace {

bool HasScreen()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void InstallFormServices()
{
    SetMessageBoxes(ShowMessageBox);
    BusyCursorDisplay hourglass;
    hourglass.push = [] {
        if (HasScreen())
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    };
    hourglass.pop = [] {
        if (HasScreen())
            QGuiApplication::restoreOverrideCursor();
    };
    // Override cursors form a stack, so one restore would only uncover the cursor pushed before
    // it; the loop pops until none is left.
    hourglass.clear = [] {
        if (!HasScreen())
            return;
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    };
    SetBusyCursorDisplay(std::move(hourglass));
    SetNetworkWarningWindow(TfrmRegUpdate::ShowModal);
}

void InstallDataFolderDialog(TDaysawayDataMod &dataMod, const QString &setAsideSettings)
{
    const bool preferExisting = !setAsideSettings.isEmpty();
    const QString namedFolder = preferExisting ? StoredDataFolderIn(setAsideSettings) : QString();
    dataMod.FolderOfSetAsideSettings = namedFolder;
    // dataMod is captured by reference and must outlive the callback; the two settings values are
    // copied in.
    dataMod.AskDataFolder = [preferExisting, namedFolder, &dataMod](const QString &folder,
                                                                    bool locateOnly) -> std::optional<TDataFolderChoice> {
        TfrmNewDBDlg dialog(DaysawayTableNames());
        if (locateOnly) {
            dialog.SetLocateOnly(true);
            dialog.setWindowTitle(QStringLiteral("Locate Daysaway 2 Data Files"));
        } else if (preferExisting || dataMod.DataFolderSettingUnreadable()) {
            // A settings file that is broken, or names the folder in a value of another type: the
            // folder offered is a guess, and creating new data there is never the choice made for
            // the user.
            dialog.PreferExisting();
        }
        // A folder named by the set-aside settings wins over the one the data module passes in.
        dialog.SetDataPath(namedFolder.isEmpty() ? folder : namedFolder);
        if (dialog.Execute() != QDialog::Accepted)
            return std::nullopt;
        return TDataFolderChoice{dialog.DataPath(), dialog.CreateMode()};
    };
}
