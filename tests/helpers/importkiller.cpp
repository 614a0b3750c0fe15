// Another copy killed in the middle of a replacing import of leave entries: it opens the data folder the
// redirected settings name, starts the import with a page cache so small that the emptied tables and
// new rows already reach the data file, says "ready" once a few hundred records are in, and waits for
// the kill. Arguments: settings folder, user name, source file (comma-separated, six columns), and
// optionally "exclusive": the import then runs as the program's import command runs it, with this
// copy's presence slot taken and under the exclusive-operation lock.
#include <QApplication>
#include <QTextStream>

#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "exchange/ImportRun.h"
#include "support/HelperCopy.h"
#include "support/HelperMain.h"

#include "exchange/ImportFixture.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 4) {
        out << "usage: importkiller settings user file [exclusive]\n";
        return 2;
    }
    TDaysawayDataMod dataMod;
    if (!StartHelperCopy(dataMod, args[1], args[2], out))
        return 1;
    SetImportGlobals();
    CurrentUserName = args[2];
    dataMod.DaysawaySession.Exec(QStringLiteral("PRAGMA %1.cache_size = 2").arg(dataMod.DaysawayDB.QuotedSchema()));

    TImportSettings settings;
    settings.Kind = ikEntries;
    settings.Replace = true;
    settings.Delimiter = QStringLiteral(",");
    settings.FileName = args[3];
    settings.Fields = ImportTargets(ikEntries);
    settings.ColumnTargets = {0, 1, 2, 3, 4, 5};
    TImportProgress progress;
    progress.IntervalMs = 0; // every record
    int calls = 0;
    progress.ProcessMessages = [&] {
        if (++calls == 300)
            ReadyUntilKilled(out);
    };
    QList<TErrorRecClass> errors;
    const auto import = [&] { RunImport(dataMod, settings, errors, progress); };
    try {
        if (args.value(4) == QLatin1String("exclusive")) {
            AcquireUserSlot(dataMod);
            if (!RunExclusive(dataMod, QStringLiteral("Unable to lock."), QStringLiteral("Other users."), import))
                return 1;
        } else {
            import();
        }
    } catch (const std::exception &error) {
        out << "error " << error.what() << '\n';
        return 1;
    }
    out << "finished\n";
    return 0;
}
