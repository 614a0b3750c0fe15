#include "companions/Delatch/Delatchs.h"
#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "forms/FormBase.h"
#include "forms/FormServices.h"
#include "forms/ScreenMetrics.h"

// The lock-clearing program: the data module opens the existing data files as they are, then the one
// window runs. A data module that fails has shown its message, and the program ends.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InstallFormServices();
    SetDelatchNames();
    InitScreenMetrics();

    TDaysawayDataMod dataMod;
    dataMod.Options = TDataModOptions::OpenOnly();
    InstallDataFolderDialog(dataMod);
    bool terminated = false;
    dataMod.TerminateApplication = [&terminated]() { terminated = true; };
    dataMod.DataModuleCreate();
    ResetCursor();
    if (terminated || StartupFailed)
        return 1;

    TfrmDelatchs window(dataMod);
    window.show();
    return app.exec();
}
