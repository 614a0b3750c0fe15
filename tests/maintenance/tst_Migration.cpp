// The version-1 migration: record files built here byte by byte, migrated into a fresh database.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>
#include <cstring>

#include "core/AppGlobals.h"
#include "maintenance/Convert.h"
#include "maintenance/Migration.h"
#include "maintenance/V1Data.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"

namespace {

// Little-endian record writer with the version-1 field kinds.
class Rec {
public:
    explicit Rec(int size, char kind = 0) : m_bytes(size, '\xEE') { m_bytes[0] = kind; }
    Rec &I32(int at, qint32 v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    Rec &F32(int at, float v)
    {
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
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

QByteArray Reason(qint32 id, const QByteArray &name, bool policy, char accrual, char validation)
{
    return Rec(41, '1').Byte(1, 0).I32(2, id).Str(6, name).Byte(37, 1).Byte(38, policy ? 1 : 0).Byte(39, accrual).Byte(40, validation).Bytes();
}

QByteArray Band(qint32 start, qint32 end, float earned, float carry)
{
    return Rec(41, '2').I32(2, start).I32(6, end).F32(10, earned).F32(14, carry).Bytes();
}

QByteArray Dept(qint32 id, const QByteArray &name, const QByteArray &code, qint32 manager)
{
    return Rec(76).I32(0, id).Str(4, name).Str(55, code).Byte(71, 1).I32(72, manager).Bytes();
}

QByteArray Emp(qint32 id, const QByteArray &last, const QByteArray &first, double start, double end, char eligible,
               qint32 dept)
{
    return Rec(99, '1').I32(2, id).Str(6, last).Str(37, first).Str(58, "C" + QByteArray::number(id)).Day(74, start).Day(82, end)
        .Byte(90, eligible).I32(91, dept).Bytes();
}

struct Item {
    qint32 Reason;
    float Hours;
    double Date;
};

QByteArray Items(char kind, const QList<Item> &items, int declared = -1)
{
    Rec rec(99, kind);
    rec.Byte(2, char(declared < 0 ? items.size() : declared));
    for (int i = 0; i < items.size(); ++i) {
        const int at = 3 + 16 * i;
        if (kind == '2')
            rec.I32(at, items[i].Reason).F32(at + 4, items[i].Hours).Day(at + 8, items[i].Date);
        else
            rec.Day(at, items[i].Date).I32(at + 8, items[i].Reason).F32(at + 12, items[i].Hours);
    }
    return rec.Bytes();
}

QByteArray Global(double date, qint32 reason, float hours)
{
    return Rec(16).Day(0, date).I32(8, reason).F32(12, hours).Bytes();
}

void Write(const QString &path, const QList<QByteArray> &records)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &record : records)
        file.write(record);
}

} // namespace

class tst_Migration : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    QString m_v1;

    db::Database &Data() { return m_db->DataMod().DaysawayDB; }
    QString Text(const QString &sql) { return SqlValue(Data(), sql).toString(); }
    int Int(const QString &sql) { return SqlInt(Data(), sql); }

    // Every record kind: reasons with and without a policy, bands before any policy, bands of the
    // policy, departments, employees with accrual starts, entries and an exemption, global entries.
    void WriteFixture()
    {
        Write(m_v1 + QStringLiteral("/Reason.dat"),
              {Band(0, 12, 1, 0), Reason(3, "Holiday", true, 'A', 'E'), Band(0, 18, 80, 8), Band(18, 24, 120.5f, 16),
               Reason(5, "Sick", false, 'N', 'N'), Band(24, 999, 160, 24)});
        Write(m_v1 + QStringLiteral("/DEPT.DAT"), {Dept(4, "Sales", "S", 11), Dept(9, "Works", "W", 0)});
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Emp(11, "Lind", "Ada", Day(2001, 3, 1), Day(2009, 6, 30), 'F', 4),
               Items('2', {{3, 12.5f, Day(2002, 1, 1)}}),
               Items('3', {{3, 8, Day(2003, 2, 3)}, {3, -8, Day(2003, 12, 25)}}),
               Emp(12, "Berg", "Bo", Day(2004, 5, 6), 0, 'P', 9),
               Items('3', {{5, 4, Day(2005, 1, 2)}})});
        Write(m_v1 + QStringLiteral("/Globals.DAT"), {Global(Day(2003, 12, 25), 3, 8)});
        QFile ini(m_v1 + QStringLiteral("/daysaway.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Other]\r\nBenefitMonth=3\r\n[Initialization]\r\nAppPath=" + m_v1.toUtf8() + "/\r\nBenefitMonth=7\r\n");
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY(m_db->Open());
        m_v1 = QDir::cleanPath(m_db->Folder() + QStringLiteral("/../v1"));
        QVERIFY(QDir().mkpath(m_v1));
    }

    void cleanup() { m_db.reset(); }

    void everyRecordKindMigrates()
    {
        WriteFixture();
        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, FindV1File(m_v1, QStringLiteral("Daysaway.ini")));
        QVERIFY(migration.Run());
        QCOMPARE(migration.FailedSteps, QStringList());
        QCOMPARE(messages.Count(), 0);

        QCOMPARE(Text("SELECT group_concat(ReasonID || ':' || Reason || ':' || ActiveFlag || PolicyFlag, ',') FROM "
                      "(SELECT * FROM Reason ORDER BY ReasonID)"),
                 QStringLiteral("3:Holiday:11,5:Sick:10"));
        QCOMPARE(Text("SELECT PolicyID || ReasonID || PolicyName || AccrualCode || ValidateCode || DefaultPolicy FROM BenefitPolicy"),
                 QStringLiteral("13Standard PolicyAM1"));
        // Bands belong to the last policy before them; the one before any policy is passed over.
        QCOMPARE(Text("SELECT group_concat(PolicyID || ':' || StartMonths || DisplayStartPeriod || '-' || EndMonths || "
                      "DisplayEndPeriod || ':' || EarnedHours || DisplayEarnedPeriod || ':' || CarryOverHours, ',') FROM "
                      "(SELECT * FROM BenefitDetail ORDER BY StartMonths)"),
                 QStringLiteral("1:0M-18M:80.0Y:8.0,1:18M-24Y:120.5Y:16.0,1:24M-999M:160.0Y:24.0"));
        QCOMPARE(migration.Notes.size(), 1);
        QVERIFY(migration.Notes.first().contains(QStringLiteral("1 rate band(s) before the first benefit policy")));
        QCOMPARE(Text("SELECT group_concat(DeptID || DeptName || DeptCode || ActiveFlag || ManagerID, ',') FROM Dept"),
                 QStringLiteral("4SalesS111,9WorksW10"));
        QCOMPARE(Text("SELECT group_concat(EmpID || LastName || FirstName || EmpCode || StartDate || ifnull(EndDate, '-') "
                      "|| EligibleFlag || DeptID, ',') FROM (SELECT * FROM Employee ORDER BY EmpID)"),
                 QStringLiteral("11LindAdaC112001-03-012009-06-3014,12BergBoC122004-05-06-09"));
        QCOMPARE(Text("SELECT EmpID || ':' || ReasonID || ':' || PolicyID FROM EmpBenefit"), QStringLiteral("11:3:1"));
        QCOMPARE(Text("SELECT EmpID || ':' || ReasonID || ':' || AccruedHours || ':' || AccrualDate FROM EmpAccrual"),
                 QStringLiteral("11:3:12.5:2002-01-01"));
        // The exemption is kept under minus the employee's id, where the program reads it.
        QCOMPARE(Text("SELECT group_concat(EmpID || ':' || ReasonID || ':' || Hours || ':' || WeekDate || ':' || RecType, ',') "
                      "FROM (SELECT * FROM Daysaway ORDER BY RecType, EmpID)"),
                 QStringLiteral("-11:3:-8.0:2003-12-25:D,11:3:8.0:2003-02-03:E,12:5:4.0:2005-01-02:E,0:3:8.0:2003-12-25:G"));
        QCOMPARE(Text("SELECT group_concat(TableName || '=' || NextID, ',') FROM (SELECT * FROM NextID WHERE TableName IN "
                      "('Reason','Benefit','Depts','Emps') ORDER BY TableName)"),
                 QStringLiteral("Benefit=2,Depts=10,Emps=13,Reason=6"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'UserMonth'"), QStringLiteral("7"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'UserDay'"), QStringLiteral("1"));
        QCOMPARE(Text("SELECT PreferValue FROM Prefer WHERE PreferID = 'RecordTime'"), QStringLiteral("0"));
    }

    void damagedOrMissingFileStopsOnlyItsStep()
    {
        WriteFixture();
        // Departments: one whole record and a cut-off one. Globals: missing.
        Write(m_v1 + QStringLiteral("/DEPT.DAT"), {Dept(4, "Sales", "S", 11), Dept(9, "Works", "W", 0).left(30)});
        QFile::remove(m_v1 + QStringLiteral("/Globals.DAT"));
        ExecSql(Data(), QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (1, 'Before')"));
        // An entry record that repeats a key fails its step with the step's text.
        Write(m_v1 + QStringLiteral("/emp.dat"),
              {Emp(11, "Lind", "Ada", Day(2001, 3, 1), 0, 'F', 4), Items('3', {{3, 8, Day(2003, 2, 3)}, {3, 4, Day(2003, 2, 3)}}),
               Items('2', {{3, 1, Day(2002, 1, 1)}, {5, 1, Day(2002, 1, 1)}, {6, 1, Day(2002, 1, 1)},
                           {7, 1, Day(2002, 1, 1)}, {8, 1, Day(2002, 1, 1)}, {9, 1, Day(2002, 1, 1)}}, 9)});

        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        QVERIFY(migration.Run());
        QCOMPARE(migration.FailedSteps, (QStringList{QStringLiteral("Departments"), QStringLiteral("Employee Daysaway")}));
        QCOMPARE(messages.Count(), 2);
        QVERIFY(messages.Requests()[0].instruction.contains(QDir::toNativeSeparators(m_v1 + QStringLiteral("/DEPT.DAT"))));
        QVERIFY(messages.Requests()[1].instruction.startsWith(
            QStringLiteral("The following error occurred saving the Employee Daysaway record: ")));
        QVERIFY(messages.Requests()[1].instruction.endsWith(QStringLiteral("\r\rThe record was NOT saved.")));
        // The failed steps left their tables as they were; the others ran.
        QCOMPARE(Text("SELECT group_concat(DeptName) FROM Dept"), QStringLiteral("Before"));
        QCOMPARE(Int("SELECT COUNT(*) FROM Daysaway"), 0);
        QCOMPARE(Int("SELECT COUNT(*) FROM Employee"), 1);
        // Six accrual starts fit in a record; a larger count is noted, not read past the record.
        QCOMPARE(Int("SELECT COUNT(*) FROM EmpAccrual"), 6);
        QVERIFY(migration.Notes.join(QLatin1Char(' ')).contains(QStringLiteral("claims 9 items")));
    }

    void windowAsksBeforeReplacingAndReportsTheOutcome()
    {
        WriteFixture();
        ExecSql(Data(), QStringLiteral("INSERT INTO Reason (ReasonID, Reason) VALUES (1, 'Existing')"));
        TfrmConvert window(m_db->DataMod());
        window.ProgramFolder = m_v1;
        QCOMPARE(window.VersionOneFolder(), m_v1);
        MessageRecorder messages;
        messages.Answer(mrNo);
        window.cmdMigrateClick();
        QVERIFY(messages.Contains(QStringLiteral("Continue migration ?")));
        QVERIFY(window.cmdMigrate->isEnabled());
        QCOMPARE(Text("SELECT Reason FROM Reason"), QStringLiteral("Existing"));

        QFile::remove(m_v1 + QStringLiteral("/Reason.dat"));
        Write(m_v1 + QStringLiteral("/globals.dat"), {Global(Day(2003, 12, 25), 3, 8).left(15)});
        messages.Answer(mrYes);
        window.cmdMigrateClick();
        QVERIFY(window.cmdClose->isEnabled());
        QVERIFY(!window.cmdMigrate->isEnabled());
        QCOMPARE(window.lblCompleted->text(), QStringLiteral("Daysaway Data Migration stopped in these steps: Global Daysaway"));
        // A missing file still empties its table.
        QCOMPARE(Int("SELECT COUNT(*) FROM Reason"), 0);
    }

    void secondCopyConnectedRefusesTheMigration()
    {
        WriteFixture();
        std::unique_ptr<TDaysawayDataMod> other = m_db->SecondCopy();
        QVERIFY(!StartupFailed);
        MessageRecorder messages;
        TMigration migration(m_db->DataMod(), m_v1, QString());
        QVERIFY(!migration.Run());
        QVERIFY(messages.Contains(QStringLiteral("Migration failed")));
        QVERIFY(messages.ContainsText(QStringLiteral("Your old Daysaway data was NOT migrated.  Please close program and try again.")));
        QCOMPARE(SqlInt(other->DaysawayDB, QStringLiteral("SELECT COUNT(*) FROM Dept")), 0);
    }
};

QTEST_MAIN(tst_Migration)
#include "tst_Migration.moc"
