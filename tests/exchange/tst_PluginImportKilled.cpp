// A copy killed with SIGKILL in the middle of a replacing import: the next opening finds every row as it
// was before the import began and a data file that passes the engine's integrity check.
#include <QtTest>

#include "core/data/DADataMod.h"
#include "platform/db/Query.h"
#include "support/HelperProcess.h"
#include "support/RecordTestDatabase.h"
#include "support/TempDataFolder.h"

#include "ImportFixture.h"

class TestPluginImportKilled : public QObject {
    Q_OBJECT

private slots:
    void killedReplaceLeavesTheDataAsItWas()
    {
        SetImportGlobals();
        RecordTestDatabase fixture;
        QVERIFY(fixture.Open());
        SeedImportFixture(fixture.Data());
        // Enough rows that the emptying and the new rows spill into the data file before the kill.
        for (int day = 0; day < 1500; ++day)
            fixture.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                        "VALUES (2, :Day, 2, 1.5, 'E')"),
                         {{"Day", QDate(2022, 1, 1).addDays(day)}});
        const QStringList before = ImportSnapshot(fixture.Data());
        fixture.CloseMain();

        TempDataFolder files;
        const QString source = files.FilePath(QStringLiteral("entries.csv"));
        QByteArray bytes;
        for (int day = 0; day < 3000; ++day)
            bytes += "Cole,Cy,," + QDate(2023, 1, 1).addDays(day).toString(QStringLiteral("MM/dd/yyyy")).toLatin1()
                     + ",Holiday,8\r\n";
        QVERIFY(WriteBytes(source, bytes));
        {
            HelperProcess killer(QStringLiteral("importkiller"), {fixture.Settings().Path(), QStringLiteral("Killer"), source});
            QVERIFY2(killer.WaitReady(), qPrintable(killer.Output()));
            // The import is under way: its journal is beside the data file.
            QVERIFY(QFileInfo::exists(fixture.DataFilePath() + QStringLiteral("-journal")));
            killer.Kill();
        }

        QVERIFY(fixture.Open());
        QCOMPARE(ImportSnapshot(fixture.Data()), before);
        db::Query check(fixture.Data());
        check.AddLine(QStringLiteral("PRAGMA %1.integrity_check").arg(fixture.Data().QuotedSchema()));
        check.Open();
        QStringList result;
        for (; !check.Eof() && !check.IsEmpty(); check.Next())
            result << check.Value(check.FieldNames().value(0)).toString();
        QCOMPARE(result, QStringList{QStringLiteral("ok")});
    }
};

QTEST_MAIN(TestPluginImportKilled)
#include "tst_PluginImportKilled.moc"
