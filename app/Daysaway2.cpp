#include <QGuiApplication>
#include <memory>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/DateLib.h"
#include "core/StartUp.h"
#include "core/settings/TPrefer.h"
#include "windows/dialogs/Convert.h"
#include "platform/db/BackgroundCheck.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SingleInstance.h"
#include "forms/FormBase.h"
#include "windows/main/Main.h"
#include "windows/dialogs/Splash.h"
#include "windows/UiServices.h"
#include "forms/ScreenMetrics.h"

namespace {

// The migration-only start: the data module, then the migration window as the only window.
int RunConvertOnly(const QString &setAsideSettings)
{
    TDaysawayDataMod dataMod;
    InstallDataModWindows(dataMod, setAsideSettings);
    dataMod.DataModuleCreate();
    if (StartupFailed)
        return 1;
    TfrmConvert window(dataMod);
    window.show();
    return QCoreApplication::exec();
}

} // namespace

// The administrator program's start-up: one copy per user session, the user settled, the network
// settings checked, then splash, data modules and the main window.
int main(int argc, char *argv[])
{
    // The quick check of the data file is a good part of the start: it runs on a thread of its own from
    // here, beside the application, the splash and the data module, which then takes its verdicts. The
    // folder is the stored one; a first start, with none stored, checks as it opens. Under another
    // copy no table is checked, so none is started.
    std::unique_ptr<db::BackgroundCheck> earlyCheck = StartEarlyCheck(StoredDataFolder());

    TApplication app(argc, argv);
    InstallUiServices();
    SetApplicationNames();
#ifdef DAYSAWAY_VERSION
    QCoreApplication::setApplicationVersion(QStringLiteral(DAYSAWAY_VERSION));
#endif

    // A second start brings the running copy to the front and ends.
    SingleInstance instance;
    if (!instance.TryBecomePrimary()) {
        instance.NotifyPrimary();
        return 0;
    }

    InitScreenMetrics();
    // An unreadable settings file is kept aside and reported once; the program goes on with defaults,
    // and looks for the data files it used rather than offering to create new ones.
    QString setAsideSettings;
    const QString settingsReport = AppRegistry::SetAsideUnreadableUserFile(&setAsideSettings);
    if (settingsReport.isEmpty())
        setAsideSettings.clear();
    if (!settingsReport.isEmpty())
        AppMessageDlg(QStringLiteral("Settings file unreadable"), settingsReport, mtWarning, mbOK);
    CurrentUserName = SettleCurrentUserName(QCoreApplication::arguments());

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!CheckNetworkRegistry()) {
        QGuiApplication::restoreOverrideCursor();
        return 0;
    }

    if (IsConvertOnlyMode()) {
        earlyCheck.reset(); // the migration has the file to itself
        QGuiApplication::restoreOverrideCursor();
        return RunConvertOnly(setAsideSettings);
    }

    ShowStartupSplash();

    TDaysawayDataMod dataMod;
    dataMod.ReleaseSplash = ReleaseStartupSplash;
    dataMod.RepaintSplash = RepaintStartupSplash;
    InstallDataModWindows(dataMod, setAsideSettings);
    dataMod.EarlyCheck = earlyCheck.get();
    std::unique_ptr<TDeletedDataMod> deletedDataMod;
    const bool opened = OpenProgramData(dataMod, deletedDataMod);
    dataMod.EarlyCheck = nullptr;
    earlyCheck.reset();
    if (!opened) {
        ReleaseStartupSplash();
        return 1;
    }
    DateDisplayFormat = DateFormat();

    QGuiApplication::restoreOverrideCursor();
    auto mainWindow = std::make_unique<TfrmMain>();
    QObject::connect(&instance, &SingleInstance::RestoreRequested, mainWindow.get(),
                     [w = mainWindow.get()] { w->RestoreFromInstanceMessage(); });
    return RunMainWindow(*mainWindow);
}
