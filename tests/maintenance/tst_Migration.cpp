// The version-1 migration: record files built here byte by byte, migrated into a fresh database.

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <limits>
#include <optional>

#include "core/AppGlobals.h"
#include "windows/dialogs/Convert.h"
#include "maintenance/Migration.h"
#include "maintenance/V1Data.h"
#include "support/FileSizeLimit.h"
#include "support/HelperProcess.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"

namespace {

// Little-endian record writer with the version-1 field kinds.
class Rec {
public:
    // Bytes that no setter touches keep the filler 0xEE, so a reader that takes a wrong offset or
    // runs past a string's length gets garbage instead of a harmless zero. Byte 0 holds the record
    // kind; Dept and Global, which have none, overwrite it with their first field.
    explicit Rec(int size, char kind = 0) : m_bytes(size, '\xEE') { m_bytes[0] = kind; }
    // The offset may be odd or unaligned, since the value is stored byte by byte. Nothing checks
    // it against the record size: at + 4 must not pass the end. The setters return the record so
    // that a layout can be written as one chain.
    Rec &I32(int at, qint32 v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    Rec &F32(int at, float v)
    {
        // The bits are copied into an integer of the same width because the byte order is set on
        // integers; a cast would convert the number instead of keeping its pattern. NaN and the
        // infinities pass through unchanged, which the tests of unusable hours need.
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian(bits, m_bytes.data() + at);
        return *this;
    }
    Rec &Day(int at, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, m_bytes.data() + at);
        return *this;
    }
    Rec &Str(int at, const QByteArray &s)
    {
        // A length byte, then the characters, with no terminator and no padding: Str(6, "Holiday")
        // puts 7 at byte 6 and the text at bytes 7 to 13. The text must end before the next field;
        // a name at 6 with the next field at 37 has room for 30 characters.
        m_bytes[at] = char(s.size());
        std::memcpy(m_bytes.data() + at + 1, s.constData(), size_t(s.size()));
        return *this;
    }
    Rec &Byte(int at, char c)
    {
        m_bytes[at] = c;
        return *this;
    }
    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Day numbers of version 1 (day 0 = 30 December 1899).
double Day(int y, int m, int d)
{
    // Day(1900, 1, 1) gives 2 and Day(2002, 1, 1) gives 37257. The result is a double because the
    // files hold dates as 8-byte floating-point numbers.
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// A reason is a 41-byte record of kind '1'. Byte 37 arrives in the database as ActiveFlag, here
// set to 1, and byte 38 as PolicyFlag. The accrual and validation codes are single characters in
// the last two bytes.
QByteArray Reason(qint32 id, const QByteArray &name, bool policy, char accrual, char validation)
{
    return Rec(41, '1').Byte(1, 0).I32(2, id).Str(6, name).Byte(37, 1).Byte(38, policy ? 1 : 0).Byte(39, accrual).Byte(40, validation).Bytes();
}

// A rate band shares the 41-byte size of a reason, so both kinds can lie in one file and be told
// apart by byte 0. It carries no policy or reason id: which policy it belongs to follows from its
// place in the file alone.
QByteArray Band(qint32 start, qint32 end, float earned, float carry)
{
    return Rec(41, '2').I32(2, start).I32(6, end).F32(10, earned).F32(14, carry).Bytes();
}

// Department records are 76 bytes with no kind byte; the id starts at byte 0. Byte 71 is the
// active flag, and the manager's employee id fills the last four bytes, 0 where there is none.
QByteArray Dept(qint32 id, const QByteArray &name, const QByteArray &code, qint32 manager)
{
    return Rec(76).I32(0, id).Str(4, name).Str(55, code).Byte(71, 1).I32(72, manager).Bytes();
}

// The employee code is made from the id, so employee 11 gets "C11". An end date of 0 stands for no
// end and reaches the database as NULL. Eligibility 'F' arrives as 1 and 'P' as 0. Employee and
// item records are both 99 bytes, since they share emp.dat.
QByteArray Emp(qint32 id, const QByteArray &last, const QByteArray &first, double start, double end, char eligible,
               qint32 dept)
{
    return Rec(99, '1').I32(2, id).Str(6, last).Str(37, first).Str(58, "C" + QByteArray::number(id)).Day(74, start).Day(82, end)
        .Byte(90, eligible).I32(91, dept).Bytes();
}

// One accrual start or leave entry in memory. The member order is that of kind '2'; Items puts the
// fields in the order the record kind needs.
struct Item {
    qint32 Reason;
    float Hours;
    double Date;
};

// Builds an item record: kind '2' holds accrual starts, kind '3' leave entries. There is no
// employee id in it, so the record belongs to the employee record before it. `declared` writes a
// count that differs from the items really present; the default -1 writes the true one.
QByteArray Items(char kind, const QList<Item> &items, int declared = -1)
{
    Rec rec(99, kind);
    rec.Byte(2, char(declared < 0 ? items.size() : declared));
    for (int i = 0; i < items.size(); ++i) {
        // Items take 16 bytes from byte 3 on. The sixth starts at 3 + 16 * 5 = 83 and ends at byte
        // 98, the last of the record, so a list passed in must not be longer than six.
        const int at = 3 + 16 * i;
        // The two kinds order their fields differently: accrual starts have reason, hours, date,
        // and leave entries have date, reason, hours. Both come to 16 bytes, so mixing them up
        // would shift no later item but would garble the values.
        if (kind == '2')
            rec.I32(at, items[i].Reason).F32(at + 4, items[i].Hours).Day(at + 8, items[i].Date);
        else
            rec.Day(at, items[i].Date).I32(at + 8, items[i].Reason).F32(at + 12, items[i].Hours);
    }
    return rec.Bytes();
}

// Ada Lind with `records` leave records of six 8-hour days each, day after day from 2003-01-01: enough
// entries that writing them out makes the data file grow.
QList<QByteArray> EmployeeWithManyEntries(int records)
{
    // Record i covers days 6i to 6i + 5, so no date comes twice; a repeated date with the same
    // reason would fail the entries' step on its key. With 100 records that makes 600 entries, the
    // last on 2004-08-22.
    QList<QByteArray> emps{Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4)};
    for (int i = 0; i < records; ++i) {
        QList<Item> items;
        for (int j = 0; j < 6; ++j)
            items << Item{3, 8, Day(2003, 1, 1) + 6 * i + j};
        emps << Items('3', items);
    }
    return emps;
}

// A company-wide entry: the field order of a leave item without the record around it, 16 bytes in
// all. As with departments there is no kind byte, and the date begins at byte 0.
QByteArray Global(double date, qint32 reason, float hours)
{
    return Rec(16).Day(0, date).I32(8, reason).F32(12, hours).Bytes();
}

// Replaces the file's whole content; an empty list leaves a file of no bytes. A test that changes
// a fixture file has to spell its name as WriteFixture does, or a case-sensitive file system ends
// up with two. QVERIFY needs a void function and, on failure, returns from this helper while the
// test that called it runs on.
void Write(const QString &path, const QList<QByteArray> &records)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &record : records)
        file.write(record);
}

// The path goes in as it is, backslashes included, and an empty one leaves the key AppPath without
// a value. The file replaces the ini of WriteFixture when the name is spelled the same.
void WriteIni(const QString &path, const QByteArray &appPath)
{
    QFile ini(path);
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Initialization]\r\nAppPath=" + appPath + "\r\nBenefitMonth=7\r\n");
}

// Every row of the data file as the sqlite3 shell writes it out.
QString Dump(const QString &dataFile)
{
    // The shell must be on the PATH. Its dump holds the schema, triggers included, as well as the
    // rows, so two equal dumps mean that neither changed. If the shell does not start, the result
    // is an empty string.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataFile, QStringLiteral(".dump")});
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput());
}

} // namespace

// Each test lays version-1 files in m_v1, runs them through TMigration directly or through the
// window TfrmConvert, and reads the outcome back from the database. Tests of a refusal or a
// failure compare a dump taken before the run with one taken after it. MessageRecorder stands in
// for the user, so a test that meets a question sets its answer before the click.
class tst_Migration : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    // The folder of the version-1 files, a sibling of the data folder, so that writing or removing
    // them does not touch the data file.
    QString m_v1;

    // Looked up at each call instead of being kept, because a test may close the data module and
    // open it again.
    db::Database &Data() { return m_db->DataMod().DaysawayDB; }
    QString Text(const QString &sql) { return SqlValue(Data(), sql).toString(); }
    int Int(const QString &sql) { return SqlInt(Data(), sql); }

    // Every record kind: reasons with and without a policy, bands before any policy, bands of the
    // policy, departments, employees with accrual starts, entries and an exemption, global entries.
    void WriteFixture()
    {
        // The order of the records matters. The first band has no policy before it. The last one
        // follows reason 5, which has no policy, and so still belongs to the policy of reason 3.
        Write(m_v1 + QStringLiteral("/Reason.dat"),
              {Band(0, 12, 1, 0), Reason(3, "Holiday", true, 'A', 'E'), Band(0, 18, 80, 8), Band(18, 24, 120.5f, 16),
               Reason(5, "Sick", false, 'N', 'N'), Band(24, 999, 160, 24)});
        Write(m_v1 + QStringLiteral("/DEPT.DAT"), {Dept(4, "Sales", "S", 11), Dept(9, "Works", "W", 0)});
        // The item records follow the employee they belong to: two after Ada Lind, one after Bo
        // Berg. The item of -8 hours is the exemption, dated on the same day as the global entry
        // below.
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Emp(11, "Lind", "Ada", Day(2001, 3, 1), Day(2009, 6, 30), 'F', 4),
               Items('2', {{3, 12.5f, Day(2002, 1, 1)}}),
               Items('3', {{3, 8, Day(2003, 2, 3)}, {3, -8, Day(2003, 12, 25)}}),
               Emp(12, "Berg", "Bo", Day(2004, 5, 6), 0, 'P', 9),
               Items('3', {{5, 4, Day(2005, 1, 2)}})});
        Write(m_v1 + QStringLiteral("/Globals.DAT"), {Global(Day(2003, 12, 25), 3, 8)});
        QFile ini(m_v1 + QStringLiteral("/daysaway.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // BenefitMonth stands in two sections with different values, so the 7 expected later shows
        // that the key is read from [Initialization] and not taken from the first place it occurs.
        ini.write("[Other]\r\nBenefitMonth=3\r\n[Initialization]\r\nAppPath=" + m_v1.toUtf8() + "/\r\nBenefitMonth=7\r\n");
    }

    // A database in use: a reason with its policy "Full" and a band, a department, an employee with
    // an entry, and the counters. A migration that does not happen leaves all of it as it is.
    void Populate()
    {
        // The reason, department and employee have id 1, which no version-1 record in these tests
        // uses, so a row that survived can be told from a migrated one. Rows referred to by others
        // are inserted before them.
        ExecSql(Data(), QStringLiteral("INSERT INTO Reason (ReasonID, Reason, PolicyFlag) VALUES (1, 'Existing', 1)"));
        ExecSql(Data(), QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, DefaultPolicy) VALUES (1, 1, 'Full', 1)"));
        ExecSql(Data(), QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours) VALUES (1, 0, 999, 80)"));
        ExecSql(Data(), QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (1, 'Before')"));
        ExecSql(Data(), QStringLiteral("INSERT INTO Employee (EmpID, LastName, DeptID) VALUES (1, 'Kept', 1)"));
        ExecSql(Data(), QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (1, 1, 1)"));
        ExecSql(Data(), QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (1, '2024-01-10', 1, 8, 'E')"));
        // The counters hold the next free id, 2 after the id 1 used above. They belong to what a
        // failed migration must leave alone.
        ExecSql(Data(), QStringLiteral("INSERT INTO NextID (TableName, NextID) VALUES ('Reason', 2), ('Emps', 2)"));
    }

private slots:
    // Qt Test runs this before each test function and each data row, so every run starts with a
    // new database and an empty version-1 folder.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY(m_db->Open());
        // The path is cleaned of its "/../" because tests compare it as text with the folder the
        // window reports.
        m_v1 = QDir::cleanPath(m_db->Folder() + QStringLiteral("/../v1"));
        QVERIFY(QDir().mkpath(m_v1));
    }

    void cleanup() { m_db.reset(); }

    void everyRecordKindMigrates()
    {
        WriteFixture();
        MessageRecorder messages;
        // The ini is looked up in a spelling that differs from the fixture's daysaway.INI. That it
        // is found shows further down, where its month arrives as UserMonth.
        TMigration migration(m_db->DataMod(), m_v1, FindV1File(m_v1, QStringLiteral("Daysaway.ini")));
        QCOMPARE(migration.Run(), TMigrationOutcome::Migrated);
        QCOMPARE(migration.FailedSteps, QStringList());
        QCOMPARE(messages.Count(), 0);

        // The inner query sorts the rows before group_concat joins them, which makes the expected
        // text independent of storage order. The two digits at the end are ActiveFlag and
        // PolicyFlag: "11" for Holiday with a policy, "10" for Sick without.
        QCOMPARE(Text("SELECT group_concat(ReasonID || ':' || Reason || ':' || ActiveFlag || PolicyFlag, ',') FROM "
                      "(SELECT * FROM Reason ORDER BY ReasonID)"),
                 QStringLiteral("3:Holiday:11,5:Sick:10"));
        // Read as PolicyID 1, ReasonID 3, the name "Standard Policy", accrual code A, validation
        // code M, default 1. The record was written with validation 'E', which the migration turns
        // into 'M'.
        QCOMPARE(Text("SELECT PolicyID || ReasonID || PolicyName || AccrualCode || ValidateCode || DefaultPolicy FROM BenefitPolicy"),
                 QStringLiteral("13Standard PolicyAM1"));
        // Bands belong to the last policy before them; the one before any policy is passed over.
        QCOMPARE(Text("SELECT group_concat(PolicyID || ':' || StartMonths || DisplayStartPeriod || '-' || EndMonths || "
                      "DisplayEndPeriod || ':' || EarnedHours || DisplayEarnedPeriod || ':' || CarryOverHours, ',') FROM "
                      "(SELECT * FROM BenefitDetail ORDER BY StartMonths)"),
                 QStringLiteral("1:0M-18M:80.0Y:8.0,1:18M-24Y:120.5Y:16.0,1:24M-999M:160.0Y:24.0"));
        // The band that was passed over is reported as a note; it counts neither as a failed step
        // nor as a reason for a message.
        QCOMPARE(migration.Notes.size(), 1);
        QVERIFY(migration.Notes.first().contains(QStringLiteral("1 rate band(s) before the first benefit policy")));
        // In "4SalesS111" the last three digits are the active flag 1 and manager 11; in
        // "9WorksW10" they are active flag 1 and manager 0.
        QCOMPARE(Text("SELECT group_concat(DeptID || DeptName || DeptCode || ActiveFlag || ManagerID, ',') FROM Dept"),
                 QStringLiteral("4SalesS111,9WorksW10"));
        // After the dates come EligibleFlag and DeptID: "14" for Ada is flag 1 and department 4,
        // "09" for Bo is flag 0 and department 9. The lone "-" for Bo is the missing end date.
        QCOMPARE(Text("SELECT group_concat(EmpID || LastName || FirstName || EmpCode || StartDate || ifnull(EndDate, '-') "
                      "|| EligibleFlag || DeptID, ',') FROM (SELECT * FROM Employee ORDER BY EmpID)"),
                 QStringLiteral("11LindAdaC112001-03-012009-06-3014,12BergBoC122004-05-06-09"));
        // Employee 12, whose eligibility came out as 0 and who has no accrual start, gets no
        // benefit row.
        QCOMPARE(Text("SELECT EmpID || ':' || ReasonID || ':' || PolicyID FROM EmpBenefit"), QStringLiteral("11:3:1"));
        QCOMPARE(Text("SELECT EmpID || ':' || ReasonID || ':' || AccruedHours || ':' || AccrualDate FROM EmpAccrual"),
                 QStringLiteral("11:3:12.5:2002-01-01"));
        // The exemption is kept under minus the employee's id, where the program reads it.
        QCOMPARE(Text("SELECT group_concat(EmpID || ':' || ReasonID || ':' || Hours || ':' || WeekDate || ':' || RecType, ',') "
                      "FROM (SELECT * FROM Daysaway ORDER BY RecType, EmpID)"),
                 QStringLiteral("-11:3:-8.0:2003-12-25:D,11:3:8.0:2003-02-03:E,12:5:4.0:2005-01-02:E,0:3:8.0:2003-12-25:G"));
        // Each counter is the highest id in use plus one: policy 1 gives 2, department 9 gives 10,
        // employee 12 gives 13, reason 5 gives 6. A counter left too low would hand out an id
        // already taken.
        QCOMPARE(Text("SELECT group_concat(TableName || '=' || NextID, ',') FROM (SELECT * FROM NextID WHERE TableName IN "
                      "('Reason','Benefit','Depts','Emps') ORDER BY TableName)"),
                 QStringLiteral("Benefit=2,Depts=10,Emps=13,Reason=6"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'UserMonth'"), QStringLiteral("7"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'UserDay'"), QStringLiteral("1"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'RecordTime'"), QStringLiteral("0"));
    }

    // Bands after a reason without a policy belong to the policy before it; one of them that starts
    // again at a month that policy has a band from is skipped and named, and everything else migrates.
    void bandStartingAgainIsSkippedAndNamed()
    {
        WriteFixture();
        // Records count from 1, so the band repeated from month 0 is record 5. The band after
        // Study also starts at 0 but belongs to a policy of its own and is kept.
        Write(m_v1 + QStringLiteral("/Reason.dat"),
              {Reason(3, "Holiday", true, 'A', 'E'), Band(0, 12, 80, 8), Band(12, 999, 120, 16),
               Reason(5, "Sick", false, 'N', 'N'), Band(0, 12, 40, 0), Reason(7, "Study", true, 'A', 'N'),
               Band(0, 999, 24, 0)});
        Populate();
        MessageRecorder messages;
        // An empty ini name is accepted: the migration still runs and counts as migrated.
        TMigration migration(m_db->DataMod(), m_v1, QString());
        QCOMPARE(migration.Run(), TMigrationOutcome::Migrated);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(migration.Notes,
                 QStringList{QStringLiteral("The rate band from 0 months in record 5 of Reason.dat was skipped: the benefit "
                                            "policy of ReasonID 3 already has a band from 0 months.")});
        QCOMPARE(Text("SELECT group_concat(ReasonID || ':' || Reason, ',') FROM (SELECT * FROM Reason ORDER BY ReasonID)"),
                 QStringLiteral("3:Holiday,5:Sick,7:Study"));
        QCOMPARE(Text("SELECT group_concat(PolicyID || ':' || StartMonths || '-' || EndMonths || ':' || EarnedHours, ',') FROM "
                      "(SELECT * FROM BenefitDetail ORDER BY PolicyID, StartMonths)"),
                 QStringLiteral("1:0-12:80.0,1:12-999:120.0,2:0-999:24.0"));
        QCOMPARE(Int("SELECT COUNT(*) FROM Employee"), 2);
        QCOMPARE(Int("SELECT COUNT(*) FROM Employee WHERE LastName = 'Kept'"), 0);
    }

    // A missing file skips its step (its tables are still emptied); the others migrate.
    void missingFileSkipsOnlyItsStep()
    {
        WriteFixture();
        // Both names are spelled as the fixture wrote them; another spelling would leave the file
        // in place on a case-sensitive file system.
        QFile::remove(m_v1 + QStringLiteral("/Globals.DAT"));
        QFile::remove(m_v1 + QStringLiteral("/DEPT.DAT"));
        Populate();
        // Six accrual starts fit in a record; a larger count is noted, not read past the record.
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4), Items('3', {{3, 8, Day(2003, 2, 3)}}),
               Items('2', {{3, 1, Day(2002, 1, 1)}, {5, 1, Day(2002, 1, 1)}, {6, 1, Day(2002, 1, 1)},
                           {7, 1, Day(2002, 1, 1)}, {8, 1, Day(2002, 1, 1)}, {9, 1, Day(2002, 1, 1)}}, 9)});

        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        QCOMPARE(migration.Run(), TMigrationOutcome::Migrated);
        QCOMPARE(messages.Count(), 0);
        // Populate put a department there, so 0 shows that the table was emptied although DEPT.DAT
        // is missing.
        QCOMPARE(Int("SELECT COUNT(*) FROM Dept"), 0);
        // A single "E" means one row: the entry from emp.dat. The old entry, also of type E, would
        // make it "E,E", and a global entry would add a "G".
        QCOMPARE(Text("SELECT group_concat(RecType) FROM Daysaway"), QStringLiteral("E"));
        QCOMPARE(Int("SELECT COUNT(*) FROM Employee"), 1);
        // The six that fit are kept, including those for reasons 6 to 9, which Reason.dat does not
        // hold.
        QCOMPARE(Int("SELECT COUNT(*) FROM EmpAccrual"), 6);
        QVERIFY(migration.Notes.join(QLatin1Char(' ')).contains(QStringLiteral("claims 9 items")));
    }

    // Files that cannot be migrated whole, or no files at all, are refused before anything is emptied.
    void unfitFilesAreRefusedBeforeAnything_data()
    {
        // `change` picks the branch that spoils the files and `said` is a part of the message
        // expected. A word without a branch in the test would leave the fixture intact, and the
        // migration would then succeed and fail the row.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        // DEPT.DAT becomes 76 + 30 = 106 bytes, which is no multiple of the 76-byte record.
        QTest::newRow("cut short") << "cut" << "DEPT.DAT is cut short";
        QTest::newRow("a ReasonID twice") << "reason" << "holds ReasonID 3 more than once";
        QTest::newRow("a DeptID twice") << "dept" << "holds DeptID 9 more than once";
        QTest::newRow("an EmpID twice") << "emp" << "holds EmpID 11 more than once";
        QTest::newRow("none of the files") << "empty" << "holds none of the files of your old Daysaway data";
        QTest::newRow("no such folder") << "gone" << "does not exist";
        const char *nothing = "hold no employee, reason or leave entry: there is nothing to migrate.";
        QTest::newRow("four empty files") << "four empty" << nothing;
        QTest::newRow("an empty globals file alone") << "globals alone" << nothing;
        // Departments do not count as something to migrate: the files need an employee, a reason
        // or a usable leave entry.
        QTest::newRow("departments alone") << "departments alone" << nothing;
        QTest::newRow("entries of no one or of no amount") << "unusable entries" << nothing;
    }

    void unfitFilesAreRefusedBeforeAnything()
    {
        QFETCH(QString, change);
        QFETCH(QString, said);
        WriteFixture();
        QString folder = m_v1;
        if (change == QLatin1String("cut"))
            Write(m_v1 + QStringLiteral("/DEPT.DAT"), {Dept(4, "Sales", "S", 11), Dept(9, "Works", "W", 0).left(30)});
        else if (change == QLatin1String("reason"))
            Write(m_v1 + QStringLiteral("/Reason.dat"), {Reason(3, "Holiday", true, 'A', 'E'), Reason(3, "Sick", false, 'N', 'N')});
        else if (change == QLatin1String("dept"))
            Write(m_v1 + QStringLiteral("/DEPT.DAT"), {Dept(9, "Sales", "S", 11), Dept(9, "Works", "W", 0)});
        else if (change == QLatin1String("emp"))
            Write(m_v1 + QStringLiteral("/emp.dat"), {Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4),
                                                      Items('3', {{3, 8, Day(2003, 2, 3)}}),
                                                      Emp(11, "Berg", "Bo", Day(2004, 5, 6), 0, 'P', 9)});
        else if (change == QLatin1String("empty"))
            for (const QString &name : QDir(m_v1).entryList({QStringLiteral("*.dat")}, QDir::Files))
                QVERIFY(QFile::remove(m_v1 + QLatin1Char('/') + name));
        else if (change == QLatin1String("gone"))
            folder = m_v1 + QStringLiteral("/DAYSAWAY");
        else if (change == QLatin1String("four empty"))
            for (const QString &name : QDir(m_v1).entryList({QStringLiteral("*.dat")}, QDir::Files))
                Write(m_v1 + QLatin1Char('/') + name, {});
        else if (change == QLatin1String("globals alone")) {
            // QDir matches name filters without regard to case unless told otherwise, so "*.dat"
            // also finds DEPT.DAT and Globals.DAT.
            for (const QString &name : QDir(m_v1).entryList({QStringLiteral("*.dat")}, QDir::Files))
                QVERIFY(QFile::remove(m_v1 + QLatin1Char('/') + name));
            Write(m_v1 + QStringLiteral("/globals.dat"), {});
        } else if (change == QLatin1String("departments alone")) {
            QVERIFY(QFile::remove(m_v1 + QStringLiteral("/Reason.dat")));
            QVERIFY(QFile::remove(m_v1 + QStringLiteral("/emp.dat")));
            QVERIFY(QFile::remove(m_v1 + QStringLiteral("/Globals.DAT")));
        } else if (change == QLatin1String("unusable entries")) {
            // The reasons have to go, since one alone would be enough to migrate. What is left
            // besides departments is an item record with no employee before it and a global entry
            // of 0 hours.
            QVERIFY(QFile::remove(m_v1 + QStringLiteral("/Reason.dat")));
            Write(m_v1 + QStringLiteral("/emp.dat"), {Items('3', {{3, 8, Day(2003, 2, 3)}})});
            Write(m_v1 + QStringLiteral("/Globals.DAT"), {Global(Day(2003, 12, 25), 3, 0)});
        }
        Populate();
        const QString before = Dump(m_db->DataFilePath());
        // Two empty dumps would compare equal, so finding a known value first proves that the
        // shell ran and read the populated file.
        QVERIFY(before.contains(QStringLiteral("'Full'")));

        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), folder, QString());
        QCOMPARE(migration.Run(), TMigrationOutcome::NotMigrated);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Migration failed"));
        QVERIFY2(messages.Last().content.contains(said), qPrintable(messages.Last().content));
        QVERIFY(messages.Last().content.contains(QStringLiteral("\r\rYour old Daysaway data was NOT migrated.")));
        // The comparison covers the whole file, so emptying a table or moving a counter before the
        // refusal would show up here.
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    // A step that fails takes the whole migration back with it: every table is as it was, whichever
    // steps had already run.
    void failedStepLeavesEveryTableAsItWas()
    {
        WriteFixture();
        // An entry record that repeats a key fails the entries' step, the sixth.
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4), Items('3', {{3, 8, Day(2003, 2, 3)}, {3, 4, Day(2003, 2, 3)}})});
        Populate();
        const QString before = Dump(m_db->DataFilePath());

        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        QCOMPARE(migration.Run(), TMigrationOutcome::NotMigrated);
        QCOMPARE(migration.FailedSteps, QStringList{QStringLiteral("Employee Daysaway")});
        // Record 1 of emp.dat is the employee and record 2 the items. Both items have the same day
        // and reason; their different hours do not make them distinct.
        QCOMPARE(migration.StoppedAt, QStringLiteral("in the step Employee Daysaway, at record 2 of emp.dat"));
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Last().instruction.startsWith(
            QStringLiteral("The following error occurred saving the Employee Daysaway record: ")));
        QVERIFY(messages.Last().instruction.endsWith(QStringLiteral("\r\rThe record was NOT saved.")));
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    // Leave entries of hours no entry can hold, and items before the first employee record (which would
    // read as company-wide leave), are skipped and named in the closing notes; everything else migrates.
    void unusableItemsAreSkippedAndNamed_data()
    {
        // `hours` goes into one leave entry and one global entry; `shown` is how the notes must
        // print that number.
        QTest::addColumn<float>("hours");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "nan";
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << "inf";
        QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity() << "-inf";
        QTest::newRow("1e30") << 1e30f << "1e+30";
        // Just past the limit. The test also writes an entry of -20000 hours that must be kept, so
        // the limit itself still counts as holdable.
        QTest::newRow("past the most an entry holds") << 20000.5f << "20000.5";
        QTest::newRow("none") << 0.0f << "0";
    }
    void unusableItemsAreSkippedAndNamed()
    {
        QFETCH(float, hours);
        QFETCH(QString, shown);
        WriteFixture();
        // Records 1 and 2 come before the employee, who is record 3. Record 4 mixes a good entry,
        // the one with the hours under test, and an exemption at the limit, which shows that items
        // are skipped singly and not by the record.
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Items('3', {{3, 8, Day(2003, 1, 6)}}), Items('2', {{3, 12.5f, Day(2002, 1, 1)}}),
               Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4),
               Items('3', {{3, 8, Day(2003, 2, 3)}, {3, hours, Day(2003, 2, 4)}, {3, -20000, Day(2003, 12, 25)}})});
        Write(m_v1 + QStringLiteral("/Globals.DAT"), {Global(Day(2003, 12, 25), 3, hours), Global(Day(2003, 12, 26), 3, 8)});
        WriteIni(m_v1 + QStringLiteral("/daysaway.INI"), "C:\\DAYSAWAY\\");
        Populate();

        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        MessageRecorder messages;
        messages.Answer(mrYes);
        window.cmdMigrateClick();
        QCOMPARE(window.lblCompleted->text(), QStringLiteral("Daysaway Data Migration Completed"));
        QCOMPARE(Text("SELECT group_concat(EmpID || ':' || Hours || ':' || WeekDate || ':' || RecType, ',') "
                      "FROM (SELECT * FROM Daysaway ORDER BY RecType, WeekDate)"),
                 QStringLiteral("-11:-20000.0:2003-12-25:D,11:8.0:2003-02-03:E,0:8.0:2003-12-26:G"));
        // With the one accrual start skipped the table is empty. group_concat over no rows is
        // NULL, which reads as an empty string.
        QCOMPARE(Text("SELECT group_concat(EmpID || ':' || AccruedHours) FROM EmpAccrual"), QString());
        const QStringList notes = window.lblNotes->text().split(QLatin1Char('\n'));
        // arg() fills the lowest-numbered marker still in the text: this call puts the hours in
        // %1, and the calls below then fill %2 with the record. With "nan" the text becomes "
        // hours) in %2 was skipped: its hours (nan) are no amount an entry can hold."
        const QString unholdable = QStringLiteral(" hours) in %2 was skipped: its hours (%1) are no amount an entry can hold.").arg(shown);
        // Notes of another kind are filtered out. The accrual start comes first although it is in
        // record 2: the list follows the order in which the kinds are migrated, not that of the
        // file.
        QCOMPARE(notes.filter(QStringLiteral("skipped:")),
                 (QStringList{QStringLiteral("The accrual start of 2002-01-01 (ReasonID 3, 12.5 hours) in record 2 of emp.dat "
                                             "was skipped: it comes before any employee record."),
                              QStringLiteral("The leave entry of 2003-01-06 (ReasonID 3, 8 hours) in record 1 of emp.dat was "
                                             "skipped: it comes before any employee record."),
                              QStringLiteral("The leave entry of 2003-02-04 (ReasonID 3, %1").arg(shown)
                                  + unholdable.arg(QStringLiteral("record 4 of emp.dat")),
                              QStringLiteral("The global entry of 2003-12-25 (ReasonID 3, %1").arg(shown)
                                  + unholdable.arg(QStringLiteral("record 1 of Globals.DAT"))}));
    }

    // A migration that fails names the step it stopped in and the record it was writing, in its
    // message and in the window, and leaves everything as it was.
    void failureNamesTheStepAndTheRecord_data()
    {
        QTest::addColumn<QStringList>("triggers"); // where the engine refuses a write
        QTest::addColumn<QString>("text");         // how the message begins
        QTest::addColumn<QString>("stopped"); // the window's closing line
        // A setting may be added or changed, so both kinds of write are refused. No step is named
        // because the failure lies in the settings and not in a table's step.
        QTest::newRow("saving the settings")
            << QStringList{"BEFORE INSERT ON Prefer", "BEFORE UPDATE ON Prefer"} << "The following error occurred saving the settings: "
            << "Daysaway Data Migration stopped while saving the settings.  Your old Daysaway data was NOT migrated.";
        // A DELETE trigger fires per row, so this needs the entry Populate adds. No record is
        // named, since emptying a table happens before a record of its file is written.
        QTest::newRow("emptying the entries")
            << QStringList{"BEFORE DELETE ON Daysaway"} << "The following error occurred emptying the table Daysaway: "
            << "Daysaway Data Migration stopped in the step Employee Daysaway.  Your old Daysaway data was NOT migrated.";
        QTest::newRow("an accrual start")
            << QStringList{"BEFORE INSERT ON EmpAccrual"} << "The following error occurred saving the Employee Benefit Accrual record: "
            << "Daysaway Data Migration stopped in the step Benefit Accruals, at record 2 of emp.dat.  Your old Daysaway "
               "data was NOT migrated.";
        // The WHEN clause lets the employees' entries through, which go into the same table, so
        // the run gets as far as the global step.
        QTest::newRow("a global entry")
            << QStringList{"BEFORE INSERT ON Daysaway WHEN NEW.RecType = 'G'"} << "The following error occurred saving the Global Daysaway record: "
            << "Daysaway Data Migration stopped in the step Global Daysaway, at record 1 of Globals.DAT.  Your old "
               "Daysaway data was NOT migrated.";
    }
    void failureNamesTheStepAndTheRecord()
    {
        QFETCH(QStringList, triggers);
        QFETCH(QString, text);
        QFETCH(QString, stopped);
        WriteFixture();
        WriteIni(m_v1 + QStringLiteral("/daysaway.INI"), "C:\\DAYSAWAY\\");
        Populate();
        // The triggers are numbered because names must be unique in a schema, and one row of data
        // needs two of them. RAISE(ABORT) makes the write fail with the given text, which the
        // message must then repeat.
        for (int i = 0; i < triggers.size(); ++i)
            ExecSql(Data(), QStringLiteral("CREATE TRIGGER %1.Refuse%2 %3 BEGIN SELECT RAISE(ABORT, 'refused here'); END")
                                .arg(Data().QuotedSchema())
                                .arg(i)
                                .arg(triggers[i]));
        // Taken after the triggers are created, since the dump lists them too; an earlier one
        // would differ from the dump at the end even if no data had changed.
        const QString before = Dump(m_db->DataFilePath());

        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        MessageRecorder messages;
        messages.Answer(mrYes);
        window.cmdMigrateClick();
        // Keeps Last() below from being called on an empty list.
        QVERIFY(messages.Count() >= 1);
        QVERIFY2(messages.Last().instruction.startsWith(text + QStringLiteral("refused here")),
                 qPrintable(messages.Last().instruction));
        QCOMPARE(window.lblCompleted->text(), stopped);
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    // The data file cannot grow as the migrated data are written out at the end (a file-size limit
    // stops it as a full disk does): the message says so, not a step or a record that went well, and the
    // data are as they were.
    void writeFailingAtTheEndIsNamed()
    {
        WriteFixture();
        Write(m_v1 + QStringLiteral("/emp.dat"), EmployeeWithManyEntries(100));
        Populate();
        const QString before = Dump(m_db->DataFilePath());

        // Empty until the callback sets it, so the earlier steps run without a limit. It lives
        // outside the callback because it must still hold when the migration writes its data at
        // the end.
        std::optional<FileSizeLimit> limit;
        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        bool limited = false;
        migration.StepDone = [&](int step) {
            if (step != 6)
                return;
            // The file may grow by one byte more: the first page written past its end does not fit.
            limit.emplace(int(QFileInfo(m_db->DataFilePath()).size() + 1));
            limited = true;
        };
        QCOMPARE(migration.Run(), TMigrationOutcome::NotMigrated);
        limit.reset();
        // Without this check a callback that never saw step 6 would leave the limit unset, and the
        // cause of a failure would be unclear.
        QVERIFY(limited);
        // The steps themselves went well; what failed is the write that follows them, which is why
        // StoppedAt names the end and not a record.
        QCOMPARE(migration.FailedSteps, QStringList());
        QCOMPARE(migration.StoppedAt, QStringLiteral("at its end, while saving the migrated data"));
        QCOMPARE(messages.Count(), 1);
        QVERIFY2(messages.Last().instruction.startsWith(
                     QStringLiteral("The following error occurred saving the migrated data at the end of the migration: ")),
                 qPrintable(messages.Last().instruction));
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    // A copy killed in the entries' step, with the earlier steps' rows already in the data file: the
    // next opening finds the database as it was before the migration.
    void killedMigrationLeavesTheDataAsItWas()
    {
        WriteFixture();
        Write(m_v1 + QStringLiteral("/emp.dat"), EmployeeWithManyEntries(50));
        Populate();
        // Adds 1500 old entries on days of their own, from 2015-01-02 to 2019-02-09, clear of the
        // one Populate dates 2024-01-10. Replacing them gives the migration far more of the file
        // to change.
        ExecSql(Data(), QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500) "
                                       "insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                       "select 1, date('2015-01-01', '+' || i || ' days'), 1, 8, 'E' from n"));
        // The helper has to be the only copy on the file, since a migration is refused while
        // another copy is connected.
        m_db->CloseMain();
        const QString before = Dump(m_db->DataFilePath());
        {
            HelperProcess killer(QStringLiteral("migrationkiller"), {m_db->Settings().Path(), m_v1});
            QVERIFY2(killer.WaitReady(), qPrintable(killer.Output()));
            // SQLite keeps the old pages in this journal while a transaction is open, so its
            // presence proves that the kill comes in the middle of one.
            QVERIFY(QFileInfo::exists(m_db->DataFilePath() + QStringLiteral("-journal")));
            killer.Kill();
        }
        // SQLite finds the journal left behind and rolls the unfinished transaction back before
        // the data is read.
        QVERIFY(m_db->Open());
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    void windowAsksBeforeReplacingAndReportsTheOutcome()
    {
        WriteFixture();
        // One row is enough to make the window ask before it replaces anything.
        ExecSql(Data(), QStringLiteral("INSERT INTO Reason (ReasonID, Reason) VALUES (1, 'Existing')"));
        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        // The fixture's AppPath ends in a slash; the folder comes back without it.
        QCOMPARE(window.VersionOneFolder(), m_v1);
        MessageRecorder messages;
        messages.Answer(mrNo);
        window.cmdMigrateClick();
        QVERIFY(messages.Contains(QStringLiteral("Continue migration ?")));
        // After No the button stays usable, and the same window serves for the second attempt
        // below.
        QVERIFY(window.cmdMigrate->isEnabled());
        QCOMPARE(Text("SELECT Reason FROM Reason"), QStringLiteral("Existing"));

        QFile::remove(m_v1 + QStringLiteral("/Reason.dat"));
        messages.Answer(mrYes);
        window.cmdMigrateClick();
        QVERIFY(window.cmdClose->isEnabled());
        // Once the migration has completed, the window does not offer to run it a second time.
        QVERIFY(!window.cmdMigrate->isEnabled());
        QCOMPARE(window.lblCompleted->text(), QStringLiteral("Daysaway Data Migration Completed"));
        // A missing file still empties its table.
        QCOMPARE(Int("SELECT COUNT(*) FROM Reason"), 0);
        QCOMPARE(Int("SELECT COUNT(*) FROM Employee"), 2);
    }

    // The folder of the version-1 data: the ini's AppPath where it names a folder here, the ini's own
    // folder where it names one of another system, the program's folder where it names none.
    void versionOneFolder_data()
    {
        QTest::addColumn<QByteArray>("appPath");
        // The expected folder is given as a word because Qt Test builds the data rows before
        // init() runs, when m_v1 is not yet set for the row.
        QTest::addColumn<QString>("expected"); // "ini": the ini's folder, "other": the folder below
        QTest::newRow("drive letter") << QByteArray("C:\\DAYSAWAY\\") << "ini";
        QTest::newRow("network share") << QByteArray("\\\\server\\apps\\daysaway") << "ini";
        QTest::newRow("none") << QByteArray() << "ini";
        QTest::newRow("a folder here") << QByteArray("OTHER/") << "other";
    }

    void versionOneFolder()
    {
        QFETCH(QByteArray, appPath);
        QFETCH(QString, expected);
        const QString other = QDir::cleanPath(m_v1 + QStringLiteral("/../elsewhere"));
        // QFETCH gives a local copy, so replacing in place leaves the data row alone. The folder
        // "elsewhere" is not created here: the path is taken by its form, whether or not the
        // folder exists.
        WriteIni(m_v1 + QStringLiteral("/DAYSAWAY.INI"), appPath.replace("OTHER", other.toUtf8()));
        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        QCOMPARE(window.VersionOneFolder(), expected == QLatin1String("ini") ? m_v1 : other);
    }

    // The ini every version-1 installation has names a Windows folder: the data beside the ini are
    // migrated. One that names a folder here without the files is refused, and the window says so.
    void windowMigratesFromTheIniFolderOrSaysNothingWasMigrated()
    {
        WriteFixture();
        WriteIni(m_v1 + QStringLiteral("/daysaway.INI"), "C:\\DAYSAWAY\\");
        Populate();
        {
            TfrmConvert window(m_db->DataMod());
            window.ProgramFolder = m_v1;
            MessageRecorder messages;
            messages.Answer(mrYes);
            window.cmdMigrateClick();
            QCOMPARE(window.lblCompleted->text(), QStringLiteral("Daysaway Data Migration Completed"));
            QCOMPARE(Text("SELECT group_concat(Reason) FROM Reason"), QStringLiteral("Holiday,Sick"));
        }

        const QString empty = QDir::cleanPath(m_v1 + QStringLiteral("/../empty"));
        // The folder must exist, so that the refusal comes from the missing files and not from a
        // missing folder.
        QVERIFY(QDir().mkpath(empty));
        WriteIni(m_v1 + QStringLiteral("/daysaway.INI"), empty.toUtf8());
        // The data now are those migrated in the block above, and the refused second run must
        // leave these as they are.
        const QString before = Dump(m_db->DataFilePath());
        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        MessageRecorder messages;
        messages.Answer(mrYes);
        window.cmdMigrateClick();
        QVERIFY(messages.Contains(QStringLiteral("Migration failed")));
        QCOMPARE(window.lblCompleted->text(), QStringLiteral("Your old Daysaway data was NOT migrated."));
        QVERIFY(window.cmdClose->isEnabled());
        QCOMPARE(Dump(m_db->DataFilePath()), before);
    }

    void secondCopyConnectedRefusesTheMigration()
    {
        WriteFixture();
        // This second connection has to stay open until Run returns, since it is what denies the
        // migration its exclusive access.
        std::unique_ptr<TDaysawayDataMod> other = m_db->SecondCopy();
        QVERIFY(!StartupFailed);
        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        // Lack of access is told apart from NotMigrated, the outcome for unfit files and failed
        // steps.
        QCOMPARE(migration.Run(), TMigrationOutcome::NoAccess);
        QVERIFY(messages.Contains(QStringLiteral("Migration failed")));
        QVERIFY(messages.ContainsText(QStringLiteral("Your old Daysaway data was NOT migrated.  Please close program and try again.")));
        // The database was new and Populate was not called, so a count of 0 seen through the other
        // copy means that neither of the fixture's two departments was written.
        QCOMPARE(SqlInt(other->DaysawayDB, QStringLiteral("SELECT COUNT(*) FROM Dept")), 0);
    }
};

// Provides main() with the application object that the window tests need. The class is declared in
// a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(tst_Migration)
#include "tst_Migration.moc"
