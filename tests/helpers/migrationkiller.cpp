// Another copy killed in the middle of the version-1 migration: it opens the data folder the redirected
// settings name, migrates from the version-1 folder with a page cache so small that the steps already
// done reach the data file, says "ready" a few records into the leave entries' step and waits for the
// kill. Arguments: settings folder, version-1 folder.
#include <QApplication>
#include <QTextStream>

#include "core/data/DADataMod.h"
#include "maintenance/Migration.h"
#include "support/HelperCopy.h"
#include "support/HelperMain.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        out << "usage: migrationkiller settings folder\n";
        return 2;
    }
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[1], QStringLiteral("CONVERTONLY"), out))
        return 1;
    dataMod.DaysawaySession.Exec(QStringLiteral("PRAGMA %1.cache_size = 2").arg(dataMod.DaysawayDB.QuotedSchema()));

    TMigration migration(dataMod, args[2], QString());
    int step = -1;
    int records = 0;
    migration.StepStarted = [&](int started) { step = started; };
    migration.BarStep = [&] {
        if (step == 5 && ++records == 10)
            ReadyUntilKilled(out);
    };
    const TMigrationOutcome outcome = migration.Run();
    out << (outcome == TMigrationOutcome::Migrated ? "finished\n" : "not migrated\n");
    return 0;
}
