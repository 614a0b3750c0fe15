#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QtTest>
#include <QProcess>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "core/AppGlobals.h"
#include "core/data/CreateTables.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "platform/db/BackgroundCheck.h"
#include "platform/db/EngineError.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"
#include "support/HelperProcess.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/TempDataFolder.h"

#include "exchange/ImportFixture.h"

namespace {

const QString FoldersKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

QString UserValue(const QString &key, const QString &name)
{
    AppRegistry registry;
    registry.SetRoot(AppRegistry::CurrentUser);
    return registry.OpenKeyReadOnly(key) ? registry.ReadString(name) : QString();
}

void AddRow(db::Table &table, const QVariantMap &values)
{
    table.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.SetField(it.key(), it.value());
    table.Post();
}

// Overwrites the first page that holds the rows of a table so that reading it fails.
bool DamageTable(const QString &dataFile, const QString &table)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataFile, QStringLiteral("PRAGMA page_size; SELECT rootpage FROM sqlite_master WHERE name = '%1';").arg(table)});
    if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
        return false;
    const QStringList out = QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (out.size() < 2)
        return false;
    const qint64 pageSize = out[0].toLongLong();
    const qint64 root = out[1].toLongLong();
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize))
        return false;
    return file.write(QByteArray(int(pageSize), char(0x5A))) == pageSize;
}

// What the sqlite3 shell prints for the statements, trimmed.
QString Sqlite(const QString &dataFile, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataFile, sql});
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

QString IntegrityCheck(const QString &dataFile)
{
    return Sqlite(dataFile, QStringLiteral("PRAGMA integrity_check;"));
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens a module on the fixture's folder, given the early check if any; asked tells whether the user
// was asked for the data folder (the question is cancelled).
std::unique_ptr<TDaysawayDataMod> OpenNoticingTheDialog(TestDatabase &fixture, bool &asked,
                                                        db::BackgroundCheck *earlyCheck = nullptr)
{
    return fixture.OpenDataMod([&](TDaysawayDataMod &m) {
        m.EarlyCheck = earlyCheck;
        m.AskDataFolder = [&](const QString &, bool) {
            asked = true;
            return std::optional<TDataFolderChoice>();
        };
    });
}

// Waits for every verdict of the check.
void FinishCheck(db::BackgroundCheck &check)
{
    for (const QString &table : DaysawayTableNames())
        check.Verdict(table);
    QVERIFY(check.Finished());
}

// Overwrites a page in the middle of a b-tree (never its root), keeping the page's first bytes.
void DamageMiddlePage(const QString &dataFile, const QString &btree, const QString &pageType)
{
    const QStringList pages = Sqlite(dataFile, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' "
                                                              "ORDER BY pageno;").arg(btree, pageType))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() > 4, qPrintable(btree + QLatin1String(": ") + pages.join(u',')));
    const qint64 pageSize = Sqlite(dataFile, QStringLiteral("PRAGMA page_size;")).toLongLong();
    QFile file(dataFile);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((pages[pages.size() / 2].toLongLong() - 1) * pageSize + 8));
    QVERIFY(file.write(QByteArray(int(pageSize) - 8, char(0x5A))) == pageSize - 8);
}

// The peak resident memory of this process so far, and the bytes it has written to storage, in KiB.
qint64 PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
qint64 WrittenKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_oublock) / 2;
}

// The copies a repair keeps beside the data file.
QStringList RepairCopies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*before-repair*")}, QDir::Files);
}

// A copy of the program that starts on a damaged file and repairs it (tests/helpers/repairstarter),
// its output read line by line.
class RepairingCopy {
public:
    explicit RepairingCopy(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(TEST_HELPER_DIR "/repairstarter"), arguments);
    }
    ~RepairingCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // True once it has said the line (within a minute).
    bool WaitFor(const QString &line)
    {
        const QByteArray wanted = line.toUtf8() + '\n';
        QDeadlineTimer deadline(60000);
        while (!m_output.contains(wanted) && !deadline.hasExpired()) {
            if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
            m_output += m_process.readAll();
        }
        return m_output.contains(wanted);
    }
    bool WaitFinished()
    {
        const bool finished = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(60000);
        m_output += m_process.readAll();
        return finished;
    }
    QString Output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Fills the entries from the sqlite3 shell: `rows` rows of about 250 bytes, row numbers 1 to `rows`, so
// that the table's tree has interior pages under its root.
bool FillEntries(const QString &dataFile, int rows)
{
    return Sqlite(dataFile, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                           "INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments) "
                                           "SELECT i, date('2000-01-01', '+' || (i % 9000) || ' days'), 1 + i % 5, 8, "
                                           "printf('%06d %.200c', i, 'x') FROM n;").arg(rows))
        .isEmpty();
}

// Overwrites a page of the file from its ninth byte on (its type and cell count stay).
bool DamagePage(const QString &dataFile, qint64 page)
{
    const qint64 pageSize = Sqlite(dataFile, QStringLiteral("PRAGMA page_size;")).toLongLong();
    QFile file(dataFile);
    return pageSize > 0 && file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize + 8)
           && file.write(QByteArray(int(pageSize) - 8, char(0x5A))) == pageSize - 8;
}

// The entries of the repaired file that are not, value for value, the row of that number in the file
// before it was damaged.
int EntriesUnlikeOriginal(const QString &dataFile, const QString &original)
{
    return Sqlite(dataFile, QStringLiteral("ATTACH '%1' AS o; SELECT count(*) FROM Daysaway d LEFT JOIN o.Daysaway e ON e.rowid = d.rowid "
                                           "WHERE e.rowid IS NULL OR d.EmpID IS NOT e.EmpID OR d.WeekDate IS NOT e.WeekDate "
                                           "OR d.ReasonID IS NOT e.ReasonID OR d.Hours IS NOT e.Hours OR d.Comments IS NOT e.Comments;")
                              .arg(original))
        .toInt();
}

} // namespace

class tst_DataMod : public QObject {
    Q_OBJECT

private slots:
    void init() { StartupFailed = false; }

    void dataFolderOrder_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("networkProgram");
        QTest::addColumn<bool>("dataBesideProgram");
        QTest::addColumn<QString>("expected"); // "<program>" and "<common>" stand for those folders
        QTest::newRow("user value wins") << "/u/data/" << "/m/data" << true << true << "/u/data";
        QTest::newRow("machine value next") << "" << "/m/data\\" << true << true << "/m/data";
        QTest::newRow("network program with Data") << "" << "" << true << true << "<program>/Data";
        QTest::newRow("network program without Data") << "" << "" << true << false << "<common>";
        QTest::newRow("local program with Data") << "" << "" << false << true << "<common>";
    }
    void dataFolderOrder()
    {
        QFETCH(QString, user);
        QFETCH(QString, machine);
        QFETCH(bool, networkProgram);
        QFETCH(bool, dataBesideProgram);
        QFETCH(QString, expected);
        SettingsSandbox settings;
        TempDataFolder program;
        if (!user.isEmpty())
            settings.SetUserValue(FoldersKey, QStringLiteral("DaysawayDataDir"), user);
        if (!machine.isEmpty())
            settings.SetMachineValue(FoldersKey, QStringLiteral("DaysawayDataDir"), machine);
        if (dataBesideProgram)
            QDir().mkpath(program.FilePath(QStringLiteral("Data")));
        TDaysawayDataMod dm;
        dm.ProgramFolder = [&]() { return program.Path(); };
        dm.IsLocalFolder = [&](const QString &) { return !networkProgram; };
        expected.replace(QStringLiteral("<program>"), program.Path());
        expected.replace(QStringLiteral("<common>"),
                         SpecialFolder(SpecialFolderKind::CommonAppData) + QStringLiteral("/Daysaway 2/Data"));
        QCOMPARE(dm.GetDataFolder(), expected);
    }

    // A folder value of another type is the user's to mend: said once, and never replaced by a guess.
    void unreadableDataFolderIsReportedAndKept()
    {
        SettingsSandbox settings;
        MessageRecorder messages;
        settings.SetUserValue(FoldersKey, QStringLiteral("DaysawayDataDir"), 42);
        settings.SetMachineValue(FoldersKey, QStringLiteral("DaysawayDataDir"), QStringLiteral("/m/data"));
        TDaysawayDataMod dm;
        QCOMPARE(dm.GetDataFolder(), QStringLiteral("/m/data"));
        QCOMPARE(dm.GetDataFolder(), QStringLiteral("/m/data"));
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Contains(QStringLiteral("Preference read error")));
        dm.SaveDataFolder(QStringLiteral("/elsewhere"));
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        QVERIFY(registry.OpenKeyReadOnly(FoldersKey));
        QCOMPARE(registry.ReadInteger(QStringLiteral("DaysawayDataDir")), 42);
    }

    void saveDataFolderStripsSeparators_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("several slashes") << "/srv/daysaway///" << "/srv/daysaway";
        QTest::newRow("several backslashes") << "S:\\Daysaway\\\\\\" << "S:\\Daysaway";
        QTest::newRow("none") << "/srv/daysaway" << "/srv/daysaway";
    }
    void saveDataFolderStripsSeparators()
    {
        QFETCH(QString, folder);
        QFETCH(QString, stored);
        SettingsSandbox settings;
        TDaysawayDataMod dm;
        dm.SaveDataFolder(folder);
        QCOMPARE(UserValue(FoldersKey, QStringLiteral("DaysawayDataDir")), stored);
    }

    void newDatabaseIsCreatedSilentlyAndOpened()
    {
        TestDatabase fixture;
        MessageRecorder messages;
        CountingProgress *progress = nullptr;
        fixture.PrepareSettings(true);
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            m.MakeProgress = [&]() {
                auto p = std::make_unique<CountingProgress>();
                progress = p.get();
                return p;
            };
        });
        QVERIFY(!StartupFailed);
        QCOMPARE(messages.Count(), 0);
        QVERIFY(progress); // Finish was called; the object lives until the creation ends
        QCOMPARE(dm->TableCount, 13);
        for (db::Table *table : dm->Tables())
            QVERIFY2(table->IsActive() && !table->Exclusive(), qPrintable(table->TableName()));
        QVERIFY(dm->qryDayView.IsPrepared());
        QCOMPARE(dm->TableByName(QStringLiteral("tblDepts")), &dm->tblDepts);
        QCOMPARE(dm->TableByName(QStringLiteral("tblNone")), nullptr);
        QCOMPARE(dm->TableFor(QStringLiteral("Employee")), &dm->tblEmps);
        QCOMPARE(UserValue(InitKey, QStringLiteral("AutoCreateDatabase")), QStringLiteral("N"));
        QCOMPARE(UserValue(FoldersKey, QStringLiteral("DaysawayDataDir")), fixture.Folder());
    }

    void autoCreateIsNoAfterEveryStart_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("absent") << "";
        QTest::newRow("N") << "N";
        QTest::newRow("Y") << "Y";
    }
    void autoCreateIsNoAfterEveryStart()
    {
        QFETCH(QString, before);
        TestDatabase fixture;
        QVERIFY(fixture.Open()); // creates the files; later starts find them
        fixture.CloseMain();
        if (!before.isEmpty())
            fixture.Settings().SetUserValue(InitKey, QStringLiteral("AutoCreateDatabase"), before);
        auto dm = fixture.OpenDataMod();
        QVERIFY(!StartupFailed);
        QCOMPARE(UserValue(InitKey, QStringLiteral("AutoCreateDatabase")), QStringLiteral("N"));
    }

    void missingFilesAskTheUser()
    {
        TestDatabase fixture;
        fixture.PrepareSettings(false);
        MessageRecorder messages;
        const QString chosen = fixture.Folder() + QStringLiteral("/elsewhere/deep");
        // Cancel stops the start-up without a message.
        QString asked;
        fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            m.AskDataFolder = [&](const QString &folder, bool) -> std::optional<TDataFolderChoice> {
                asked = folder;
                return std::nullopt;
            };
        });
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(asked, fixture.Folder());
        // Without anyone to ask, the opening stops the same way.
        fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        // Create in another folder: the tables go there and the folder is remembered.
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            m.AskDataFolder = [&](const QString &, bool) { return std::optional<TDataFolderChoice>({chosen, true}); };
        });
        QVERIFY(!StartupFailed);
        QCOMPARE(dm->DaysawayDB.Directory(), chosen);
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/Daysaway2.db")));
        QCOMPARE(UserValue(FoldersKey, QStringLiteral("DaysawayDataDir")), chosen);
        QVERIFY(dm->tblUsers.IsActive());
    }

    // A Daysaway2.db that is another program's database, or no database at all, is refused by name: not
    // filled with our tables when the user chooses to create them, not repaired, not written at all.
    void foreignDataFileIsRefusedUntouched_data()
    {
        QTest::addColumn<QString>("sql");        // makes the file with the sqlite3 program
        QTest::addColumn<QByteArray>("bytes");   // else these bytes are the file
        QTest::addColumn<bool>("autoCreate");
        QTest::addColumn<QString>("reason");
        const QString foreign = QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
                                               "INSERT INTO notes (body) VALUES ('keep me');");
        QTest::newRow("another program's database") << foreign << QByteArray() << false << "is another program's database";
        // Tables of our names without our key columns are another program's too.
        const QString staff = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT, hired TEXT); "
                                             "INSERT INTO %1 (name) VALUES ('keep me');");
        QTest::newRow("an Employee table of its own") << staff.arg(QStringLiteral("Employee")) << QByteArray() << false
                                                      << "is another program's database";
        QTest::newRow("an employee table of its own") << staff.arg(QStringLiteral("employee")) << QByteArray() << false
                                                      << "is another program's database";
        QTest::newRow("a web application's users") << QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, email TEXT "
                                                                     "UNIQUE, password_hash TEXT, created_at TEXT); "
                                                                     "INSERT INTO users (email) VALUES ('a@example.org');")
                                                   << QByteArray() << true << "is another program's database";
        // One table of ours beside another's table of our name: still not ours to fill.
        QTest::newRow("our Dept beside another's users")
            << QStringLiteral("CREATE TABLE Dept (DeptID INT NOT NULL PRIMARY KEY, DeptName TEXT); "
                              "CREATE TABLE users (id INTEGER PRIMARY KEY, login TEXT);")
            << QByteArray() << false << "is another program's database";
        QTest::newRow("another program's database, silent creation") << foreign << QByteArray() << true
                                                                     << "is another program's database";
        QTest::newRow("text") << QString() << QByteArray("notes of a meeting\n").repeated(400) << false << "is not a database";
        QTest::newRow("a few bytes") << QString() << QByteArray("SQLite") << false << "is not a database";
    }
    void foreignDataFileIsRefusedUntouched()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, autoCreate);
        QFETCH(QString, reason);
        TestDatabase fixture;
        fixture.PrepareSettings(autoCreate);
        QVERIFY(QDir().mkpath(fixture.Folder()));
        const QString dataFile = fixture.Folder() + QStringLiteral("/Daysaway2.db");
        if (!sql.isEmpty()) {
            Sqlite(dataFile, sql);
        } else {
            QFile file(dataFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QByteArray before = FileBytes(dataFile);
        QVERIFY(!before.isEmpty());
        const QString schemaQuery = QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master;");
        const QString schema = sql.isEmpty() ? QString() : Sqlite(dataFile, schemaQuery);

        MessageRecorder messages;
        // The user answers the data-folder question with OK on "Re-create" in that folder.
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            m.AskDataFolder = [&](const QString &folder, bool) { return std::optional<TDataFolderChoice>({folder, true}); };
        });
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Not a Daysaway data file"));
        QVERIFY2(messages.Last().content.contains(QStringLiteral("Daysaway2.db ") + reason
                                                  + QStringLiteral(", not a Daysaway data file.  Nothing has been written to it.")),
                 qPrintable(messages.Last().content));
        dm.reset();
        QCOMPARE(FileBytes(dataFile), before);
        QCOMPARE(RepairCopies(fixture.Folder()), QStringList());
        if (!sql.isEmpty())
            QCOMPARE(Sqlite(dataFile, schemaQuery), schema);
    }

    void closedAccessKeepsMemoryAndFileSound()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        AddRow(dm.tblReasons, {{"ReasonID", 1}, {"Reason", "Vacation"}});
        dm.qryBlank.SetSQL({QStringLiteral("insert into Memory.MemAccrue values (2024, 3, 8.0, 1)")});
        dm.qryBlank.ExecSQL();

        dm.SetAccessMode(2);
        QVERIFY(!dm.DaysawayDB.IsConnected());
        for (db::Table *table : dm.Tables())
            QVERIFY(!table->IsActive());
        QVERIFY(!dm.qryDayView.IsPrepared());
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));

        dm.SetAccessMode(0);
        QVERIFY(dm.tblReasons.IsActive());
        QCOMPARE(dm.tblReasons.RecordCount(), 1);
        QVERIFY(dm.qryMemMonthHours.IsPrepared());
        dm.qryMemMonthHours.Open();
        QCOMPARE(dm.qryMemMonthHours.AsFloat(QStringLiteral("TotalHours")), 8.0);
        dm.qryMemMonthHours.Close();
    }

    void exclusiveAccessIsRefusedWhileAnotherCopyHasTablesOpen()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        auto second = fixture.SecondCopy();
        QVERIFY(!StartupFailed);
        try {
            fixture.DataMod().SetAccessMode(1);
            QFAIL("exclusive access granted under another copy");
        } catch (const EDataBaseAccessError &error) {
            QVERIFY2(error.Message().startsWith(
                         QStringLiteral("Daysaway was unable to set the necessary Restricted access on the data file Dept.\r\r")),
                     qPrintable(error.Message()));
        }
        second.reset();
        fixture.DataMod().SetAccessMode(1);
        QVERIFY(fixture.DataMod().tblUsers.Exclusive() && fixture.DataMod().tblUsers.IsActive());
        fixture.DataMod().SetAccessMode(0);
        QVERIFY(!fixture.DataMod().tblUsers.Exclusive());
    }

    void damagedFileIsRepairedWhenAlone()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        for (int i = 1; i <= 3; ++i)
            AddRow(fixture.DataMod().tblDepts, {{"DeptID", i}, {"DeptName", QStringLiteral("Dept %1").arg(i)}});
        // A sound table with a gap in its row numbers: a rebuild would close the gap.
        for (int i = 1; i <= 3; ++i)
            AddRow(fixture.DataMod().tblReasons, {{"ReasonID", i}, {"Reason", QStringLiteral("Reason %1").arg(i)}});
        QVERIFY(fixture.DataMod().tblReasons.FindKey({2}));
        fixture.DataMod().tblReasons.Delete();
        fixture.CloseMain();
        const QString reasonRows = Sqlite(fixture.DataFilePath(), QStringLiteral("SELECT group_concat(rowid) FROM Reason;"));
        QCOMPARE(reasonRows, QStringLiteral("1,3"));
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Dept")));
        QVERIFY(IntegrityCheck(fixture.DataFilePath()) != QLatin1String("ok"));

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(!StartupFailed);
        QVERIFY(messages.Contains(QStringLiteral("Data file corruption")));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Repair succeeded"));
        QVERIFY(dm->tblDepts.IsActive());
        dm.reset();
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
        // Only the damaged table was rebuilt.
        QCOMPARE(Sqlite(fixture.DataFilePath(), QStringLiteral("SELECT group_concat(rowid) FROM Reason;")), reasonRows);
        // The copy from before the repair, the only one that may still hold rows the repair could not
        // read, stays until the user removes it; the message says where it is.
        const QStringList copies = RepairCopies(fixture.Folder());
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(fixture.Folder()).filePath(copies.first());
        QVERIFY2(messages.Last().content.contains(QDir::toNativeSeparators(copy)), qPrintable(messages.Last().content));
        QVERIFY(IntegrityCheck(copy) != QLatin1String("ok"));
    }

    // A repair that fails leaves the damaged table in place (its rebuild is one transaction) and
    // the copy of the file from before the repair beside it; the message says where.
    void failedRepairKeepsTheTableAndTheCopy()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 2}, {"DeptName", "Stores"}});
        fixture.CloseMain();
        // Two names that the unique index cannot both hold: the rebuild fails at the index.
        const QString index = QStringLiteral("Dept$DeptName");
        QCOMPARE(Sqlite(fixture.DataFilePath(),
                        QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'UNIQUE ', '') "
                                       "WHERE name = '%1';").arg(index)),
                 QString());
        QCOMPARE(Sqlite(fixture.DataFilePath(), QStringLiteral("UPDATE Dept SET DeptName = 'SALES' WHERE DeptID = 2;")), QString());
        QCOMPARE(Sqlite(fixture.DataFilePath(),
                        QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', "
                                       "'CREATE UNIQUE INDEX') WHERE name = '%1';").arg(index)),
                 QString());
        // The start's quick check does not hold an index against its rows: a damaged page of another
        // table brings the repair, whose full check finds the two names.
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Reason")));
        const QByteArray before = FileBytes(fixture.DataFilePath());

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file repair error"));
        dm.reset();
        const QStringList copies = RepairCopies(fixture.Folder());
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(fixture.Folder()).filePath(copies.first());
        QVERIFY2(messages.Last().content.contains(QDir::toNativeSeparators(copy)), qPrintable(messages.Last().content));
        QCOMPARE(FileBytes(copy), before);
        QCOMPARE(Sqlite(fixture.DataFilePath(), QStringLiteral("SELECT group_concat(DeptName) FROM Dept;")),
                 QStringLiteral("Sales,SALES"));
    }

    // A copy that has opened the tables but not yet taken its presence slot counts as another copy:
    // the damaged file is left alone.
    void repairIsRefusedWhileAnotherCopyHasTablesOpen()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        fixture.CloseMain();
        HelperProcess other(QStringLiteral("tableholder"), {fixture.Folder(), QStringLiteral("Dept"), QStringLiteral("Users")});
        QVERIFY2(other.WaitReady(), qPrintable(other.Output()));
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Dept")));
        const QByteArray damaged = FileBytes(fixture.DataFilePath());

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        QVERIFY(!messages.Contains(QStringLiteral("Repair succeeded")));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file corruption"));
        QVERIFY(messages.Last().content.startsWith(
            QStringLiteral("At least one of your data files is corrupted and Daysaway was unable to repair the file.")));
        dm.reset();
        QCOMPARE(FileBytes(fixture.DataFilePath()), damaged);
        QCOMPARE(RepairCopies(fixture.Folder()), QStringList());
    }

    // The start's check is the cheap one, yet damage anywhere in a large table is found: a page in the
    // middle of the entries' rows, or of their date index, leads to the repair, and the repaired file
    // passes the full check.
    void damageDeepInATableIsFoundAtTheStart_data()
    {
        QTest::addColumn<QString>("btree");
        QTest::addColumn<QString>("pageType");
        QTest::newRow("a page of rows") << "Daysaway" << "leaf";
        QTest::newRow("a page of the date index") << "Daysaway$DateReason" << "leaf";
    }

    void damageDeepInATableIsFoundAtTheStart()
    {
        QFETCH(QString, btree);
        QFETCH(QString, pageType);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.DataMod().qryBlank.SetSQL({QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000)"),
                                           QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments)"),
                                           QStringLiteral("select i, date('2020-01-01', '+' || (i % 300) || ' days'), 1 + i % 5, 8, printf('%.40c', 'x') from n")});
        fixture.DataMod().qryBlank.ExecSQL();
        fixture.CloseMain();
        DamageMiddlePage(fixture.DataFilePath(), btree, pageType);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(IntegrityCheck(fixture.DataFilePath()) != QLatin1String("ok"));

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QVERIFY(messages.Contains(QStringLiteral("Data file corruption")));
        QVERIFY(messages.Contains(QStringLiteral("Repair succeeded")));
        dm.reset();
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
    }

    // The repair of a large table holds none of it in memory and writes the file about once (its copy is
    // the file as it was, under a second name); the rows a reader reaches on either side of the damage
    // are kept. The file is filled by the sqlite3 shell, so this process has read none of it before.
    void repairOfALargeTableTakesLittleMemoryAndWritesTheFileOnce()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        constexpr int Rows = 240000;
        QCOMPARE(Sqlite(fixture.DataFilePath(),
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
                            + QString::number(Rows)
                            + QStringLiteral(") INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments) "
                                             "SELECT i, date('2000-01-01', '+' || (i % 9000) || ' days'), 1 + i % 5, 8, "
                                             "printf('%06d %.200c', i, 'x') FROM n;")),
                 QString());
        DamageMiddlePage(fixture.DataFilePath(), QStringLiteral("Daysaway"), QStringLiteral("leaf"));
        if (QTest::currentTestFailed())
            return;
        const qint64 fileKiB = QFileInfo(fixture.DataFilePath()).size() / 1024;
        QVERIFY2(fileKiB > 60 * 1024, qPrintable(QString::number(fileKiB)));

        MessageRecorder messages;
        const qint64 peakBefore = PeakKiB();
        const qint64 writtenBefore = WrittenKiB();
        // As the program starts: the quick check runs beside the opening, on a connection of its own.
        db::BackgroundCheck check(fixture.Folder(), DaysawayTableNames());
        bool asked = false;
        auto dm = OpenNoticingTheDialog(fixture, asked, &check);
        const qint64 grown = PeakKiB() - peakBefore;
        const qint64 written = WrittenKiB() - writtenBefore;
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QVERIFY(messages.Contains(QStringLiteral("Repair succeeded")));
        const int kept = dm->tblDaysaway.RecordCount();
        QVERIFY2(kept < Rows && kept > Rows - 100, qPrintable(QString::number(kept)));
        QVERIFY(dm->tblDaysaway.FindKey({1}));
        dm->tblDaysaway.Last();
        QCOMPARE(dm->tblDaysaway.AsInteger("EmpID"), Rows);
        dm.reset();
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer keeps freed memory in quarantine and adds its own shadow: the peak says
        // nothing about the program there.
        QVERIFY2(grown < fileKiB / 2, qPrintable(QStringLiteral("the peak grew by %1 KiB over a file of %2 KiB").arg(grown).arg(fileKiB)));
#else
        Q_UNUSED(grown);
#endif
        QVERIFY2(written < fileKiB * 2, qPrintable(QStringLiteral("%1 KiB written for a file of %2 KiB").arg(written).arg(fileKiB)));
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
        QCOMPARE(RepairCopies(fixture.Folder()).size(), 1);
    }

    // Damage the engine's reading cannot get past: an interior page of the entries (every leaf under it
    // is whole), one leaf, the file cut short. Every row that sits on a whole leaf page is kept, no row
    // that is not the original one, and the closing message says how many rows of which table could
    // not be kept.
    void repairKeepsEveryRowOfTheWholeLeaves_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("an interior page") << "interior";
        QTest::newRow("a leaf page") << "leaf";
        QTest::newRow("cut to 70 %") << "cut";
    }
    void repairKeepsEveryRowOfTheWholeLeaves()
    {
        QFETCH(QString, damage);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        constexpr int Rows = 18000; // three pages under the root, the middle one between two of its keys
        const QString data = fixture.DataFilePath();
        QVERIFY(FillEntries(data, Rows));
        QTemporaryDir originals;
        const QString original = originals.filePath(QStringLiteral("original.db"));
        QVERIFY(QFile::copy(data, original));
        const qint64 pageSize = Sqlite(data, QStringLiteral("PRAGMA page_size;")).toLongLong();

        int expected = Rows; // the rows on whole leaves
        if (damage == QLatin1String("interior")) {
            // The second page under the root: the rows under it lie between two of the root's keys.
            const qint64 page = Sqlite(data, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Daysaway' AND path = '/001/' "
                                                            "AND pagetype = 'internal';")).toLongLong();
            QVERIFY2(page > 0 && !Sqlite(data, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Daysaway' AND path = '/002/';")).isEmpty(),
                     "the root of the entries' tree has fewer than three pages under it");
            QVERIFY(DamagePage(data, page));
        } else if (damage == QLatin1String("leaf")) {
            const QStringList leaf = Sqlite(data, QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = 'Daysaway' AND pagetype = 'leaf' "
                                                                 "ORDER BY path LIMIT 1 OFFSET 300;")).split(QLatin1Char('|'));
            QCOMPARE(leaf.size(), 2);
            expected -= leaf[1].toInt();
            QVERIFY(DamagePage(data, leaf[0].toLongLong()));
        } else {
            QFile file(data);
            const qint64 cut = file.size() * 7 / 10;
            expected = Sqlite(data, QStringLiteral("SELECT sum(ncell) FROM dbstat WHERE name = 'Daysaway' AND pagetype = 'leaf' "
                                                   "AND pageno <= %1;").arg(cut / pageSize)).toInt();
            QVERIFY(file.resize(cut));
        }
        QVERIFY(IntegrityCheck(data) != QLatin1String("ok"));

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Repair succeeded"));
        const QString content = messages.Last().content;
        dm.reset();
        QCOMPARE(IntegrityCheck(data), QStringLiteral("ok"));
        const int kept = Sqlite(data, QStringLiteral("SELECT count(*) FROM Daysaway;")).toInt();
        // The engine reads the whole rows at the start of the page the cut went through, too.
        if (damage == QLatin1String("cut"))
            QVERIFY2(kept >= expected && kept < Rows, qPrintable(QStringLiteral("%1 kept, %2 on whole leaves").arg(kept).arg(expected)));
        else
            QCOMPARE(kept, expected);
        QCOMPARE(EntriesUnlikeOriginal(data, original), 0);
        if (damage == QLatin1String("interior"))
            QVERIFY2(!content.contains(QStringLiteral("could not be kept")), qPrintable(content));
        else if (damage == QLatin1String("leaf"))
            QVERIFY2(content.contains(QStringLiteral("Rows that could not be kept: %1 rows of table Daysaway.").arg(Rows - expected)),
                     qPrintable(content));
        else
            QVERIFY2(content.contains(QStringLiteral("Rows that could not be kept: ")) && content.contains(QStringLiteral(" of table Daysaway.")),
                     qPrintable(content));
    }

    // A repair that fails on a full disk: the data file stays as it was, the message says which folder's
    // disk is full, and it names the copy from before the repair only when there is one (on a full disk
    // there is no room for a copy of its own once the pass has failed).
    void repairOnAFullDiskNamesOnlyACopyThatExists()
    {
        if (::geteuid() != 0)
            QSKIP("a small file system of its own needs mounting");
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        const QString data = fixture.DataFilePath();
        QVERIFY(FillEntries(data, 4000));
        DamageMiddlePage(data, QStringLiteral("Daysaway"), QStringLiteral("leaf"));
        if (QTest::currentTestFailed())
            return;
        const QString folder = fixture.Folder();
        QStringList names = QDir(folder).entryList(QDir::Files);
        QHash<QString, QByteArray> files;
        for (const QString &name : names)
            files.insert(name, FileBytes(QDir(folder).filePath(name)));
        const QByteArray damaged = files.value(QFileInfo(data).fileName());
        // The folder on a disk of its own with room for the file and half of it again: the new file
        // does not fit beside it, nor, after the pass, a copy of it.
        const QByteArray options = "size=" + QByteArray::number((damaged.size() * 3 / 2 / 4096 + 1) * 4) + "k";
        QVERIFY2(::mount("daysaway-test", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0,
                 strerror(errno));
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile file(QDir(folder).filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
        }

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file repair error"));
        const QString content = messages.Last().content;
        dm.reset();
        QCOMPARE(RepairCopies(folder), QStringList());
        QVERIFY2(!content.contains(QStringLiteral("before-repair")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("not enough free space in ") + QDir::toNativeSeparators(folder)), qPrintable(content));
        QCOMPARE(FileBytes(data), damaged);
    }

    // A copy ended the moment its repaired file took the data file's place never told its user: the next
    // start does, once, and the start after it says nothing of it.
    void repairIsToldAtTheNextStartWhenItsCopyWasEnded()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        fixture.CloseMain();
        QVERIFY(FillEntries(fixture.DataFilePath(), 3000));
        DamageMiddlePage(fixture.DataFilePath(), QStringLiteral("Daysaway"), QStringLiteral("leaf"));
        if (QTest::currentTestFailed())
            return;
        {
            RepairingCopy ended({fixture.Settings().Path(), QStringLiteral("Alpha"), QStringLiteral("kill")});
            QVERIFY2(ended.WaitFor(QStringLiteral("ready")), qPrintable(ended.Output()));
            QVERIFY(ended.WaitFinished());
            QVERIFY2(ended.Output().contains(QStringLiteral("message Repair succeeded")) && !ended.Output().contains(QStringLiteral("opened")),
                     qPrintable(ended.Output()));
        }
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok")); // the repaired file is in place
        const QStringList copies = RepairCopies(fixture.Folder());
        QCOMPARE(copies.size(), 1);

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(!StartupFailed);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Repair succeeded"));
        const QString content = messages.Last().content;
        QVERIFY2(content.startsWith(QStringLiteral("The data file was successfully repaired but some data may have been lost.")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral(" rows of table Daysaway.")), qPrintable(content));
        QVERIFY2(content.contains(QDir::toNativeSeparators(QDir(fixture.Folder()).filePath(copies.first()))), qPrintable(content));
        dm.reset();
        messages.Clear();
        dm = fixture.OpenDataMod();
        QVERIFY(!StartupFailed);
        QCOMPARE(messages.Count(), 0);
    }

    // A copy that starts while another repairs the data file hears at once that a repair is under way
    // and to try again later; the repair goes on undisturbed.
    void startDuringARepairIsToldToTryAgainLater()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        fixture.CloseMain();
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Reason")));
        const QString go = fixture.Settings().Path() + QStringLiteral("/go-repair");
        RepairingCopy repairing({fixture.Settings().Path(), QStringLiteral("Alpha"), QStringLiteral("hold"), go});
        QVERIFY2(repairing.WaitFor(QStringLiteral("repairing")), qPrintable(repairing.Output()));

        MessageRecorder messages;
        auto second = fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Daysaway access error"));
        QCOMPARE(messages.Last().content, QStringLiteral("A Repair of the Daysaway database is in progress.  Please try again later."));
        second.reset();

        QFile(go).open(QIODevice::WriteOnly);
        QVERIFY(repairing.WaitFinished());
        QVERIFY2(repairing.Output().contains(QStringLiteral("message Repair succeeded")) && repairing.Output().endsWith(QStringLiteral("opened\n")),
                 qPrintable(repairing.Output()));
    }

    // A file cut short is damage, not missing tables: no offer to create the files, a repair instead.
    void cutShortFileIsRepaired()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        fixture.DataMod().qryBlank.SetSQL({QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"),
                                           QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments)"),
                                           QStringLiteral("select i, '2024-01-01', 1, 8, printf('%.200c', 'x') from n")});
        fixture.DataMod().qryBlank.ExecSQL();
        fixture.CloseMain();
        {
            QFile file(fixture.DataFilePath());
            QVERIFY(file.resize(file.size() * 2 / 3));
        }

        MessageRecorder messages;
        bool asked = false;
        auto dm = OpenNoticingTheDialog(fixture, asked);
        QVERIFY(!asked);
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QVERIFY(messages.Contains(QStringLiteral("Data file corruption")));
        QVERIFY(messages.Contains(QStringLiteral("Repair succeeded")));
        QVERIFY(dm->tblDepts.FindKey({1}));
        const int salvaged = dm->tblDaysaway.RecordCount();
        QVERIFY2(salvaged > 0 && salvaged < 3000, qPrintable(QString::number(salvaged)));
        dm.reset();
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
        QCOMPARE(RepairCopies(fixture.Folder()).size(), 1);
    }

    // A copy killed in the middle of a save leaves a hot journal: the next start rolls it back and
    // opens the data as it was before that save, without asking for the files. Only a writing
    // connection can roll it back, so a check started beside the start, which only reads, leaves the
    // file to the opening.
    void killedSaveIsRolledBackAtTheNextStart_data()
    {
        QTest::addColumn<bool>("earlyCheck");
        QTest::newRow("opening alone") << false;
        QTest::newRow("with a check beside the start") << true;
    }
    void killedSaveIsRolledBackAtTheNextStart()
    {
        QFETCH(bool, earlyCheck);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        for (int i = 1; i <= 300; ++i)
            AddRow(fixture.DataMod().tblDepts, {{"DeptID", i}, {"DeptName", QStringLiteral("Dept %1 %2").arg(i).arg(QString(40, QLatin1Char('d')))}});
        fixture.CloseMain();
        {
            HelperProcess saver(QStringLiteral("killedsaver"), {fixture.Folder(), QStringLiteral("Dept"), QStringLiteral("DeptCode")});
            QVERIFY2(saver.WaitReady(), qPrintable(saver.Output()));
            saver.Kill();
        }
        QVERIFY(QFileInfo::exists(fixture.DataFilePath() + QStringLiteral("-journal")));
        std::unique_ptr<db::BackgroundCheck> check;
        if (earlyCheck) {
            check = std::make_unique<db::BackgroundCheck>(fixture.Folder(), DaysawayTableNames());
            QCOMPARE(check->Verdict(QStringLiteral("Dept")), db::CheckVerdict::NotChecked);
            FinishCheck(*check);
        }

        MessageRecorder messages;
        bool asked = false;
        auto dm = OpenNoticingTheDialog(fixture, asked, check.get());
        QVERIFY(!asked);
        QVERIFY(!StartupFailed);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dm->tblDepts.RecordCount(), 300);
        dm->tblDepts.SetFilter(QStringLiteral("DeptCode IS NOT NULL"));
        QCOMPARE(dm->tblDepts.RecordCount(), 0);
        dm.reset();
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
    }

    // A lock file that cannot be opened: the opening is tried again at most once for the folder and
    // then stops with the access message, never asking for the files over and over.
    void unopenableLockFileStopsTheOpening()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        const QString lockFile = QDir(fixture.Folder()).filePath(QStringLiteral("daysaway2.lck"));
        QFile::remove(lockFile);
        QVERIFY(QFile::link(fixture.Folder() + QStringLiteral("/no such folder/daysaway2.lck"), lockFile));

        MessageRecorder recorder;
        int missing = 0;
        MessageHandler recording = SetMessageHandler([&](const MessageRequest &request) {
            if (request.instruction == QLatin1String("Missing data file") && ++missing == 3)
                QFile::remove(lockFile); // ends the round when the opening would ask for ever
            return recording(request);
        });
        auto dm = fixture.OpenDataMod();
        SetMessageHandler(recording);
        QVERIFY(missing <= 1);
        QVERIFY(StartupFailed);
        QCOMPARE(recorder.Last().instruction, QStringLiteral("Data file access error"));
        QVERIFY2(recorder.Last().content.startsWith(QStringLiteral("The following error occurred opening the Daysaway data files in ")
                                                    + QDir::toNativeSeparators(fixture.Folder() + QLatin1Char('/'))
                                                    + QStringLiteral(": \r\r")),
                 qPrintable(recorder.Last().content));
    }

    void damagedFileIsNotRepairedUnderAnotherCopy()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        const int slot = AcquireUserSlot(fixture.DataMod());
        QCOMPARE(slot, 1);
        // The other copy keeps its slot but lets go of the tables, as a copy that is about to be
        // damaged under would.
        fixture.DataMod().SetAccessMode(2);
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Dept")));
        const QByteArray damaged = [&]() {
            QFile f(fixture.DataFilePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file corruption"));
        QVERIFY(messages.Last().content.startsWith(
            QStringLiteral("At least one of your data files is corrupted and Daysaway was unable to repair the file.")));
        dm.reset();
        QFile f(fixture.DataFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);
    }

    // A copy started while another runs a long import, which holds the data file longer than any wait
    // for it, is told that an exclusive operation is in progress; once the import has gone it starts.
    void startDuringAnImportIsToldToTryLater()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        SeedImportFixture(fixture.DataMod().DaysawayDB);
        // Enough rows that the import's emptying reaches the data file at once.
        fixture.DataMod().qryBlank.SetSQL({QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500)"),
                                           QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType)"),
                                           QStringLiteral("select 2, date('2022-01-01', '+' || i || ' days'), 2, 1.5, 'E' from n")});
        fixture.DataMod().qryBlank.ExecSQL();
        fixture.CloseMain();
        TempDataFolder files;
        const QString source = files.FilePath(QStringLiteral("entries.csv"));
        QByteArray bytes;
        for (int day = 0; day < 3000; ++day)
            bytes += "Cole,Cy,," + QDate(2023, 1, 1).addDays(day).toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + ",Holiday,8\r\n";
        QVERIFY(WriteBytes(source, bytes));

        {
            HelperProcess import(QStringLiteral("importkiller"),
                                 {fixture.Settings().Path(), QStringLiteral("Importer"), source, QStringLiteral("exclusive")});
            QVERIFY2(import.WaitReady(), qPrintable(import.Output()));
            // The import holds the file: a reader that does not wait is turned away.
            QVERIFY(Sqlite(fixture.DataFilePath(), QStringLiteral("SELECT count(*) FROM Dept;")).isEmpty());

            MessageRecorder messages;
            auto dm = fixture.OpenDataMod();
            QVERIFY(StartupFailed);
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Daysaway access error"));
            QCOMPARE(messages.Last().content,
                     QStringLiteral("A Backup or Restore of the Daysaway database or a Data import process is in progress.  "
                                    "Please try again later."));
            import.Kill();
        }
        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QCOMPARE(dm->tblDaysaway.RecordCount(), 1501);
    }

    // The check started before the module stands for the opening's own only on the same file and only
    // when no other copy is connected. Its verdict is taken on a damaged file that was mended after the
    // check: the opening itself would find it sound, so a repair shows that the verdict was used.
    void earlyCheckVerdict_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("anotherCopy");
        QTest::addColumn<bool>("repaired");
        QTest::newRow("this folder, alone") << true << false << true;
        QTest::newRow("another folder") << false << false << false;
        QTest::newRow("this folder, another copy connected") << true << true << false;
    }
    void earlyCheckVerdict()
    {
        QFETCH(bool, sameFolder);
        QFETCH(bool, anotherCopy);
        QFETCH(bool, repaired);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        AddRow(fixture.DataMod().tblDepts, {{"DeptID", 1}, {"DeptName", "Sales"}});
        fixture.CloseMain();
        const QByteArray sound = FileBytes(fixture.DataFilePath());
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Dept")));
        TempDataFolder other;
        QVERIFY(QFile::copy(fixture.DataFilePath(), other.FilePath(QLatin1String(db::Database::DataFileName))));
        // The folder as the settings may spell it: with a separator at the end, through a detour.
        const QString checked = sameFolder ? fixture.Folder() + QStringLiteral("/../") + QFileInfo(fixture.Folder()).fileName() + QLatin1Char('/')
                                           : other.Path();
        db::BackgroundCheck check(checked, DaysawayTableNames());
        QCOMPARE(check.Verdict(QStringLiteral("Dept")), db::CheckVerdict::Damaged);
        FinishCheck(check);
        QVERIFY(WriteBytes(fixture.DataFilePath(), sound));

        std::unique_ptr<TDaysawayDataMod> holder;
        if (anotherCopy) {
            holder = fixture.OpenDataMod();
            QVERIFY(!StartupFailed);
            QCOMPARE(AcquireUserSlot(*holder), 1);
            holder->SetAccessMode(2);
        }
        MessageRecorder messages;
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) { m.EarlyCheck = &check; });
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QCOMPARE(messages.Contains(QStringLiteral("Data file corruption")), repaired);
        QCOMPARE(messages.Contains(QStringLiteral("Repair succeeded")), repaired);
        QVERIFY(dm->tblDepts.FindKey({1}));
    }

    // A check still under way when the opening comes to the tables is waited for, and the damage it
    // finds leads to the repair like the opening's own check.
    void earlyCheckUnderWayIsWaitedFor()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.DataMod().qryBlank.SetSQL({QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"),
                                           QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments)"),
                                           QStringLiteral("select i, date('2020-01-01', '+' || (i % 300) || ' days'), 1 + i % 5, 8, printf('%.40c', 'x') from n")});
        fixture.DataMod().qryBlank.ExecSQL();
        fixture.CloseMain();
        QVERIFY(DamageTable(fixture.DataFilePath(), QStringLiteral("Users")));

        MessageRecorder messages;
        // The entries come first, so that the check is busy with them when the opening asks.
        QStringList order = DaysawayTableNames();
        order.move(order.indexOf(QStringLiteral("Daysaway")), 0);
        db::BackgroundCheck check(fixture.Folder(), order);
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) { m.EarlyCheck = &check; });
        QVERIFY2(!StartupFailed, qPrintable(messages.Last().instruction + QLatin1Char(' ') + messages.Last().content));
        QVERIFY(messages.Contains(QStringLiteral("Data file corruption")));
        QVERIFY(messages.Contains(QStringLiteral("Repair succeeded")));
        QCOMPARE(dm->tblDaysaway.RecordCount(), 20000);
        dm.reset();
        QCOMPARE(IntegrityCheck(fixture.DataFilePath()), QStringLiteral("ok"));
    }

    void readOnlyFileStopsStartup()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        // Root ignores permission bits, so root makes the file immutable (which binds root too); anyone
        // else takes the write bits away.
        const bool root = geteuid() == 0;
        QFile data(fixture.DataFilePath());
        const QFileDevice::Permissions writable = data.permissions();
        if (root) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), fixture.DataFilePath()}) != 0)
                QSKIP("the file system cannot make the data file immutable");
        } else {
            QVERIFY(data.setPermissions(writable & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser
                                                     | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        }
        MessageRecorder messages;
        auto dm = fixture.OpenDataMod();
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), fixture.DataFilePath()});
        else
            data.setPermissions(writable);
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file access error"));
        QVERIFY2(messages.Last().content.startsWith(
                     QStringLiteral("You do not have the proper access to the Daysaway data files located in ")
                     + QDir::toNativeSeparators(fixture.Folder()) + QStringLiteral(".  You need a minimum")),
                 qPrintable(messages.Last().content));
    }

    void splashIsReleasedOnStops()
    {
        TestDatabase fixture;
        fixture.PrepareSettings(false);
        int released = 0;
        fixture.OpenDataMod([&](TDaysawayDataMod &m) { m.ReleaseSplash = [&]() { ++released; }; });
        QVERIFY(StartupFailed);
        QCOMPARE(released, 1);
    }

    void olderEngineGoesToTheUpgrade()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        QProcess::execute(QStringLiteral("sqlite3"),
                          {fixture.DataFilePath(), QStringLiteral("UPDATE EngineMeta SET Value = '3.10' WHERE Kind = 'engine'")});
        int asked = 0;
        fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            m.UpgradeEngine = [&](TDaysawayDataMod &, const QString &) { ++asked; return false; };
        });
        QCOMPARE(asked, 1);
        QVERIFY(StartupFailed);
    }

    // --- the fixed queries ------------------------------------------------------------------------

    void fixedQueries()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        AddRow(dm.tblReasons, {{"ReasonID", 1}, {"Reason", "Vacation"}});
        AddRow(dm.tblReasons, {{"ReasonID", 2}, {"Reason", "Holiday"}});
        AddRow(dm.tblEmps, {{"EmpID", 10}, {"LastName", "Young"}, {"FirstName", "Ann"}, {"DeptID", 3}});
        AddRow(dm.tblEmps, {{"EmpID", 11}, {"LastName", "Adams"}, {"FirstName", "Bob"}, {"DeptID", 4}});
        const auto entry = [&](int emp, QDate date, int reason, double hours, const char *comment = "") {
            AddRow(dm.tblDaysaway, {{"EmpID", emp}, {"WeekDate", date}, {"ReasonID", reason}, {"Hours", hours},
                                    {"Comments", QString::fromLatin1(comment)}});
        };
        entry(10, QDate(2024, 3, 4), 1, 8, "young");
        entry(11, QDate(2024, 3, 4), 1, 4, "adams");
        entry(0, QDate(2024, 3, 4), 2, 8, "global");       // a holiday for everyone
        entry(-10, QDate(2024, 3, 4), 2, 0);                // ... from which employee 10 is exempted
        entry(0, QDate(2024, 5, 27), 2, 8);                 // another holiday, nobody exempted
        entry(10, QDate(2024, 1, 15), 1, 6);
        entry(10, QDate(2024, 1, 31), 1, 2);
        entry(10, QDate(2024, 2, 3), 1, 5);
        entry(10, QDate(2023, 12, 30), 1, 7);

        // Day view: the day's entries with names, ordered by name; global rows first (no name), the
        // exemption row left out.
        dm.qryDayView.SetParam(QStringLiteral("WeekDate"), QDate(2024, 3, 4));
        dm.qryDayView.Open();
        QCOMPARE(dm.qryDayView.FieldNames(), QStringList({"ReasonID", "Reason", "EmpID", "LastName", "FirstName", "DeptID", "Comments"}));
        QStringList rows;
        for (dm.qryDayView.First(); !dm.qryDayView.Eof(); dm.qryDayView.Next())
            rows << QStringLiteral("%1 %2 %3 %4 %5").arg(dm.qryDayView.AsInteger("EmpID")).arg(dm.qryDayView.AsString("Reason"),
                                                       dm.qryDayView.AsString("LastName"))
                        .arg(dm.qryDayView.AsInteger("DeptID")).arg(dm.qryDayView.AsString("Comments"));
        dm.qryDayView.Close();
        QCOMPARE(rows, QStringList({"0 Holiday  0 global", "11 Vacation Adams 4 adams", "10 Vacation Young 3 young"}));

        // Totals over a range for one employee include the global rows.
        dm.qryDATotalHours.SetParam("EmpID", 11);
        dm.qryDATotalHours.SetParam("ReasonID", 2);
        dm.qryDATotalHours.SetParam("StartDate", QDate(2024, 1, 1));
        dm.qryDATotalHours.SetParam("EndDate", QDate(2024, 12, 31));
        dm.qryDATotalHours.Open();
        QCOMPARE(dm.qryDATotalHours.AsFloat("TotalHours"), 16.0);
        QCOMPARE(dm.qryDATotalHours.AsInteger("Reccount"), 2);
        dm.qryDATotalHours.Close();

        dm.qryDaysawayList.SetParam("EmpID", 10);
        dm.qryDaysawayList.SetParam("StartDate", QDate(2024, 1, 1));
        dm.qryDaysawayList.SetParam("EndDate", QDate(2024, 3, 31));
        dm.qryDaysawayList.Open();
        QCOMPARE(dm.qryDaysawayList.RecordCount(), 5);
        QCOMPARE(dm.qryDaysawayList.AsDate("WeekDate"), QDate(2024, 1, 15));
        dm.qryDaysawayList.Close();

        // Memory: load employee 10 for a span that holds one of the two holidays, then drop the
        // holiday he is exempted from.
        dm.qryUnloadMemory.ExecSQL();
        dm.qryLoadMemory.SetParam("EmpID", 10);
        dm.qryLoadMemory.SetParam("EmpStartDate", QDate(2024, 1, 1));
        dm.qryLoadMemory.SetParam("EmpEndDate", QDate(2024, 4, 30));
        dm.qryLoadMemory.ExecSQL();
        QCOMPARE(dm.qryLoadMemory.RowsAffected(), 6);
        dm.qryEmpGlobalDel.SetParam("EmpID", 10);
        dm.qryEmpGlobalDel.ExecSQL();
        QCOMPARE(dm.qryEmpGlobalDel.RowsAffected(), 1);
        const auto memTotal = [&](int reason) {
            dm.qryMemTotalHours.SetParam("ReasonID", reason);
            dm.qryMemTotalHours.SetParam("StartDate", QDate(2023, 1, 1));
            dm.qryMemTotalHours.SetParam("EndDate", QDate(2024, 12, 31));
            dm.qryMemTotalHours.Open();
            const QPair<double, int> result(dm.qryMemTotalHours.AsFloat("TotalHours"), dm.qryMemTotalHours.AsInteger("Reccount"));
            dm.qryMemTotalHours.Close();
            return result;
        };
        QCOMPARE(memTotal(2).second, 0);              // the exempted global row is gone
        QCOMPARE(memTotal(1), qMakePair(28.0, 5));    // his own rows stay

        // Another employee's exemption leaves employee 10's globals alone.
        dm.qryUnloadMemory.ExecSQL();
        dm.qryLoadMemory.SetParam("EmpID", 11);
        dm.qryLoadMemory.ExecSQL();
        dm.qryEmpGlobalDel.SetParam("EmpID", 11);
        dm.qryEmpGlobalDel.ExecSQL();
        QCOMPARE(dm.qryEmpGlobalDel.RowsAffected(), 0);
        QCOMPARE(memTotal(2).second, 1);

        dm.qryUnloadMemory.ExecSQL();
        QCOMPARE(memTotal(1).second, 0);
    }

    void accrualMonthShifting_data()
    {
        QTest::addColumn<int>("tempDay");
        QTest::addColumn<QString>("expected"); // "year/month=hours" in order
        // Entries: 2023-12-30 7h, 2024-01-15 6h, 2024-01-31 2h, 2024-02-03 5h.
        // Days before tempDay count to the month before (month 0 becomes December of the year before).
        QTest::newRow("day 1: each in its month") << 1 << "2023/12=7 2024/1=8 2024/2=5";
        QTest::newRow("day 16") << 16 << "2023/12=13 2024/1=7";
        QTest::newRow("day 31") << 31 << "2023/11=7 2023/12=6 2024/1=7";
    }
    void accrualMonthShifting()
    {
        QFETCH(int, tempDay);
        QFETCH(QString, expected);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        dm.qryBlank.SetSQL({QStringLiteral("insert into Memory.MemDaysaway values "
                                           "(1, '2023-12-30', 10, 7), (1, '2024-01-15', 10, 6), "
                                           "(1, '2024-01-31', 10, 2), (1, '2024-02-03', 10, 5), (2, '2024-01-20', 10, 99)")});
        dm.qryBlank.ExecSQL();
        dm.qryUnloadAccrual.ExecSQL();
        for (db::Query *q : {&dm.qryLoadAccrual1, &dm.qryLoadAccrual2}) {
            q->SetParam("ReasonID", 1);
            q->SetParam("StartDate", QDate(2023, 1, 1));
            q->SetParam("EndDate", QDate(2024, 12, 31));
            q->SetParam("TempDay", tempDay);
            q->ExecSQL();
        }
        dm.qryLoadAccrual3.ExecSQL();
        dm.qryMemMonthHours.Open();
        QStringList got;
        for (dm.qryMemMonthHours.First(); !dm.qryMemMonthHours.Eof(); dm.qryMemMonthHours.Next())
            got << QStringLiteral("%1/%2=%3").arg(dm.qryMemMonthHours.AsInteger("YearNo"))
                       .arg(dm.qryMemMonthHours.AsInteger("MonthNo")).arg(dm.qryMemMonthHours.AsFloat("TotalHours"));
        dm.qryMemMonthHours.Close();
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }
};

QTEST_GUILESS_MAIN(tst_DataMod)
#include "tst_DataMod.moc"
