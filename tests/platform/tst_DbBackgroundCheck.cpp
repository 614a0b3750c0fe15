#include <QtTest>
#include <sqlite3.h>
#include <thread>

#include "platform/db/BackgroundCheck.h"
#include "platform/db/Database.h"
#include "support/TempDataFolder.h"

using db::BackgroundCheck;
using db::CheckVerdict;

Q_DECLARE_METATYPE(CheckVerdict)

namespace {

const QStringList Tables = {QStringLiteral("Dept"), QStringLiteral("Reason"), QStringLiteral("Employee")};

QString DataFile(const TempDataFolder &folder)
{
    return folder.FilePath(QLatin1String(db::Database::DataFileName));
}

// A connection of the test's own to the folder's data file.
class Connection {
public:
    explicit Connection(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Connection() { sqlite3_close(m_handle); }
    bool Exec(const char *sql) { return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_handle = nullptr;
};

// Two tables of a few hundred rows, each with an index (Employee is not there); the page size is 4096.
void BuildFile(const QString &path)
{
    Connection file(path);
    QVERIFY(file.Exec("PRAGMA page_size = 4096"));
    QVERIFY(file.Exec("CREATE TABLE Dept (DeptID INTEGER PRIMARY KEY, DeptName TEXT);"
                      "CREATE INDEX DeptName ON Dept (DeptName);"
                      "CREATE TABLE Reason (ReasonID INTEGER PRIMARY KEY, Reason TEXT);"
                      "CREATE INDEX ReasonName ON Reason (Reason);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                      " INSERT INTO Dept SELECT i, printf('Dept %04d %.60c', i, 'd') FROM n;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                      " INSERT INTO Reason SELECT i, printf('Reason %04d %.60c', i, 'r') FROM n;"));
}

// Overwrites the root page of the Dept table.
void DamageDept(const QString &path)
{
    int root = 0;
    {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle, "SELECT rootpage FROM sqlite_master WHERE name = 'Dept'", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            root = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
    }
    QVERIFY(root > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(qint64(root - 1) * 4096));
    QCOMPARE(file.write(QByteArray(4096, char(0x5A))), qint64(4096));
}

QList<CheckVerdict> AllVerdicts(BackgroundCheck &check, const QStringList &tables)
{
    QList<CheckVerdict> verdicts;
    for (const QString &table : tables)
        verdicts << check.Verdict(table);
    return verdicts;
}

} // namespace

class TestDbBackgroundCheck : public QObject {
    Q_OBJECT

private slots:
    // What the check says of each file; a table it never met (Employee, or one it was not asked about)
    // is left to the opening.
    void verdicts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<CheckVerdict>>("expected");
        const auto sound = CheckVerdict::Sound;
        const auto damaged = CheckVerdict::Damaged;
        const auto none = CheckVerdict::NotChecked;
        QTest::newRow("sound") << "sound" << QList<CheckVerdict>{sound, sound, none, none};
        QTest::newRow("one table damaged") << "damaged" << QList<CheckVerdict>{damaged, sound, none, none};
        QTest::newRow("not a database") << "garbage" << QList<CheckVerdict>{damaged, damaged, damaged, none};
        QTest::newRow("no data file") << "none" << QList<CheckVerdict>{none, none, none, none};
        QTest::newRow("empty data file") << "empty" << QList<CheckVerdict>{none, none, none, none};
    }
    void verdicts()
    {
        QFETCH(QString, file);
        QFETCH(QList<CheckVerdict>, expected);
        TempDataFolder folder;
        const QString path = DataFile(folder);
        if (file == QLatin1String("sound") || file == QLatin1String("damaged"))
            BuildFile(path);
        if (file == QLatin1String("damaged"))
            DamageDept(path);
        if (file == QLatin1String("garbage") || file == QLatin1String("empty")) {
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            if (file == QLatin1String("garbage"))
                garbage.write(QByteArray(8192, char(0x5A)));
        }
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        BackgroundCheck check(folder.Path(), Tables);
        QCOMPARE(AllVerdicts(check, Tables + QStringList{QStringLiteral("Users")}), expected);
        QVERIFY(check.Finished());
        // The table names are matched in any letter case.
        QCOMPARE(check.Verdict(QStringLiteral("DEPT")), expected.first());
        check.Stop();
        // Nothing is created or changed, whatever the check met.
        QCOMPARE(QFileInfo::exists(path), file != QLatin1String("none"));
        QFile after(path);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), file == QLatin1String("none") ? 0 : 1);
    }

    // A writer that holds the file when the check comes is waited for, and the check then goes on: the
    // verdict is the table's, not "not checked", and the one asking for it waits as long as it takes.
    void writerIsWaitedForAndTheCheckGoesOn()
    {
        TempDataFolder folder;
        BuildFile(DataFile(folder));
        Connection writer(DataFile(folder));
        QVERIFY(writer.Exec("BEGIN EXCLUSIVE; UPDATE Dept SET DeptName = 'Sales' WHERE DeptID = 1;"));

        BackgroundCheck check(folder.Path(), Tables);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            writer.Exec("COMMIT");
        });
        QElapsedTimer timer;
        timer.start();
        const CheckVerdict dept = check.Verdict(QStringLiteral("Dept"));
        const qint64 waited = timer.elapsed();
        release.join();
        QCOMPARE(dept, CheckVerdict::Sound);
        QVERIFY2(waited >= 250, qPrintable(QString::number(waited)));
        QCOMPARE(check.Verdict(QStringLiteral("Reason")), CheckVerdict::Sound);
    }

    // A check held up by a writer ends at once when cancelled or destroyed, so that no way out of the
    // start waits for the engine's busy wait; what it did not check reads "not checked".
    void cancelEndsAHeldUpCheckAtOnce_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancelled") << false;
        QTest::newRow("destroyed") << true;
    }
    void cancelEndsAHeldUpCheckAtOnce()
    {
        QFETCH(bool, destroy);
        TempDataFolder folder;
        BuildFile(DataFile(folder));
        Connection writer(DataFile(folder));
        QVERIFY(writer.Exec("BEGIN EXCLUSIVE; UPDATE Dept SET DeptName = 'Sales' WHERE DeptID = 1;"));

        auto check = std::make_unique<BackgroundCheck>(folder.Path(), Tables);
        QTest::qWait(100); // well into its wait for the writer
        QElapsedTimer timer;
        timer.start();
        if (destroy) {
            check.reset();
        } else {
            check->Cancel();
            QCOMPARE(AllVerdicts(*check, Tables), QList<CheckVerdict>(Tables.size(), CheckVerdict::NotChecked));
            QVERIFY(check->Finished());
        }
        // Without the cancel the check would sit out the engine's busy wait of ten seconds; half of it
        // tells the two apart however loaded the machine is.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(writer.Exec("COMMIT"));
    }
};

QTEST_GUILESS_MAIN(TestDbBackgroundCheck)
#include "tst_DbBackgroundCheck.moc"
