/*
 * Connects the core to the screen by handing it functions to call later, some for the whole
 * program and some for one data module.
 */
#include "windows/UiServices.h"

#include <QPrinterInfo>

#include "core/data/DADataMod.h"
#include "core/settings/AppSettings.h"
#include "forms/FormServices.h"
#include "windows/dialogs/Progress.h"
#include "widgets/help/HelpViewer.h"

void InstallUiServices()
{
    InstallFormServices();
    InstallHelpViewer();
    SetDefaultPrinterLookup([]() -> std::optional<QString> {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // No default printer gives no value, not an empty name.
        if (info.isNull())
            return std::nullopt;
        return info.printerName();
    });
}

void InstallDataModWindows(TDaysawayDataMod &dataMod, const QString &setAsideSettings)
{
    InstallDataFolderDialog(dataMod, setAsideSettings);
    // Captured by reference, so the data module must still exist when this runs.
    dataMod.MakeProgress = [&dataMod] { return std::make_unique<TProgressDataProgress>(dataMod); };
    dataMod.UpgradeEngine = RunEngineUpgrade;
}
