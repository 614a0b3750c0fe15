#pragma once

// The small database the import tests run on, the targets of both kinds as the delivered field files
// list them, and a picture of every table the import touches, one line per row.

#include "core/AppGlobals.h"
#include "exchange/ImportRun.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

// Two departments' worth of people: Ames (with a policy assignment, an accrual start, an entry, a
// program user and comments), Baker and Cole sharing the code E5, Nowak and Dahl with names outside
// ASCII, Evans without anything; reasons Vacation (V, with a policy), Sick (S) and Jubilee (J).
inline void SeedImportFixture(db::Database &data)
{
    const auto exec = [&](const QString &sql, const QVariantMap &params = {}) {
        db::Query query(data);
        query.AddLine(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.SetParam(it.key(), it.value());
        query.ExecSQL();
    };
    for (const char *table : {"Dept", "Employee", "Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit",
                              "EmpAccrual", "Daysaway", "Users", "EmpField", "Field", "NextID"})
        exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) VALUES (1, 'Sales', 'SA', 1, 0)"));
    exec(QStringLiteral(
             "INSERT INTO Employee (EmpID, LastName, FirstName, EmpCode, StartDate, EndDate, ActiveFlag, EligibleFlag, "
             "DeptID, Position, Comments) VALUES "
             "(1, 'Ames', 'Al', 'E1', '2020-01-01', NULL, 0, 1, 1, 'Clerk', 'keep me'), "
             "(2, 'Baker', 'Bo', 'E5', '2021-01-01', NULL, 1, 1, 0, NULL, NULL), "
             "(3, 'Cole', 'Cy', 'E5', '2021-01-01', NULL, 1, 1, 0, NULL, NULL), "
             "(4, 'Nowak', :Lukasz, 'E4', '2021-01-01', NULL, 1, 1, 0, NULL, NULL), "
             "(5, 'Dahl', :Zoe, 'E6', '2021-01-01', NULL, 1, 1, 0, NULL, NULL), "
             "(6, 'Evans', 'Eve', 'E7', '2021-01-01', NULL, 1, 1, 0, NULL, NULL)"),
         {{"Lukasz", QStringLiteral("\u0141ukasz")}, {"Zoe", QStringLiteral("Zo\u00eb")}});
    exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag, PaidFlag, OvertimeFlag, PolicyFlag, "
                        "DisplayColor) VALUES (1, 'Vacation', 'V', 1, 1, 0, 1, 0), (2, 'Sick', 'S', 1, 1, 0, 0, 0), "
                        "(3, 'Jubilee', 'J', 1, 0, 0, 0, 0)"));
    exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, RateIncrease, "
                        "DefaultPolicy) VALUES (1, 1, 'Full', 'C', 'M', 'B', 1)"));
    exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, CarryOverHours, "
                        "MaximumHours) VALUES (1, 0, 999, 96, 40, 400)"));
    exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (1, 1, 1)"));
    exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) VALUES (1, 1, '2020-01-01', 0)"));
    exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (1, '2024-01-10', 1, 8, 'E')"));
    exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (1, 'admin', 'A', 0), (2, 'ames', 'E', 1)"));
}

// Every row the import may touch, by content rather than by id: leave entries name their employee and
// reason, employees their department.
inline QStringList ImportSnapshot(db::Database &data)
{
    static const char *const queries[] = {
        "SELECT 'Dept|' || DeptName || '|' || IFNULL(DeptCode, '') FROM Dept",
        "SELECT 'Emp|' || e.LastName || '|' || IFNULL(e.FirstName, '') || '|' || IFNULL(e.EmpCode, '') || '|' || "
        "IFNULL(e.StartDate, '') || '|' || IFNULL(e.EndDate, '') || '|active ' || e.ActiveFlag || '|eligible ' || "
        "e.EligibleFlag || '|' || IFNULL((SELECT DeptName FROM Dept d WHERE d.DeptID = e.DeptID), '') || '|' || "
        "IFNULL(e.Position, '') || '|' || IFNULL(e.Comments, '') FROM Employee e",
        "SELECT 'Reason|' || Reason || '|' || IFNULL(ReasonCode, '') || '|active ' || ActiveFlag || '|policy ' || "
        "PolicyFlag FROM Reason",
        "SELECT 'Entry|' || IFNULL((SELECT LastName FROM Employee e WHERE e.EmpID = d.EmpID), '?') || '|' || "
        "IFNULL((SELECT Reason FROM Reason r WHERE r.ReasonID = d.ReasonID), '?') || '|' || d.WeekDate || '|' || "
        "printf('%g', d.Hours) || '|' || IFNULL(d.RecType, '') FROM Daysaway d",
        "SELECT 'Start|' || IFNULL((SELECT LastName FROM Employee e WHERE e.EmpID = a.EmpID), '?') || '|' || "
        "IFNULL((SELECT Reason FROM Reason r WHERE r.ReasonID = a.ReasonID), '?') || '|' || IFNULL(a.AccrualDate, '') || "
        "'|' || printf('%g', a.AccruedHours) FROM EmpAccrual a",
        "SELECT 'Assigned|' || EmpID || '|' || ReasonID FROM EmpBenefit",
        "SELECT 'Policy|' || PolicyName FROM BenefitPolicy",
        "SELECT 'Band|' || PolicyID FROM BenefitDetail",
        "SELECT 'User|' || UserName FROM Users",
    };
    QStringList lines;
    for (const char *sql : queries) {
        db::Query query(data);
        // The line's name goes before the outer FROM, the last one in the text.
        QString text = QString::fromLatin1(sql);
        text.insert(text.lastIndexOf(QStringLiteral(" FROM ")), QStringLiteral(" AS Line"));
        query.AddLine(text);
        query.Open();
        for (; !query.Eof() && !query.IsEmpty(); query.Next())
            lines << query.AsString(QStringLiteral("Line"));
    }
    lines.sort();
    return lines;
}

// The targets of a kind as the delivered field files list them (the run reads only Position).
inline QList<TImportFieldClass> ImportTargets(int kind)
{
    const QStringList entries{QStringLiteral("Employee Last Name"), QStringLiteral("Employee First Name"),
                              QStringLiteral("Employee ID"), QStringLiteral("Week Date"), QStringLiteral("Reason"),
                              QStringLiteral("Hours")};
    const QStringList employees{QStringLiteral("Last Name"), QStringLiteral("First Name"), QStringLiteral("Employee ID"),
                                QStringLiteral("Start Date"), QStringLiteral("End Date"),
                                QStringLiteral("Eligible for Benefits"), QStringLiteral("Department"),
                                QStringLiteral("Department Code"), QStringLiteral("Position")};
    QList<TImportFieldClass> fields;
    const QStringList &captions = kind == ikEntries ? entries : employees;
    for (int i = 0; i < captions.size(); ++i) {
        TImportFieldClass field;
        field.Caption = captions[i];
        field.Position = i;
        fields << field;
    }
    return fields;
}

// English dates and numbers, whatever the test runs under.
inline void SetImportGlobals()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
    CurrentUserName = QStringLiteral("Importer");
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A dBase table of Baker's sick days in June 2024 (last and first name, date, reason, hours), one record
// per day from the 3rd.
inline bool WriteEntryTable(const QString &path, int records)
{
    QList<QStringList> rows;
    for (int i = 0; i < records; ++i)
        rows << QStringList{QStringLiteral("Baker"), QStringLiteral("Bo"), QDate(2024, 6, 3 + i).toString(QStringLiteral("yyyyMMdd")),
                            QStringLiteral("Sick"), QStringLiteral("4")};
    return dbf::WriteTable(path, {{QStringLiteral("LAST"), 'C', 30}, {QStringLiteral("FIRST"), 'C', 20},
                                  {QStringLiteral("WHEN"), 'D', 8}, {QStringLiteral("REASON"), 'C', 30},
                                  {QStringLiteral("HOURS"), 'N', 6, 2}},
                           rows);
}

// Damages a dBase table the ways a header can disagree with its file: the record count in the header
// (recordCount >= 0), the header's length (headerLength > 0), the file cut by `cut` bytes at its end.
inline bool DamageTable(const QString &path, int recordCount, int headerLength = 0, int cut = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (recordCount >= 0)
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = char((recordCount >> (8 * i)) & 0xFF);
    if (headerLength > 0) {
        bytes[8] = char(headerLength & 0xFF);
        bytes[9] = char((headerLength >> 8) & 0xFF);
    }
    bytes.chop(cut);
    return file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size();
}

// Sets single bytes of a file: offset, value, offset, value ...
inline bool PatchBytes(const QString &path, const QList<int> &patch)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (int i = 0; i + 1 < patch.size(); i += 2)
        if (!file.seek(patch[i]) || !file.putChar(char(patch[i + 1])))
            return false;
    return true;
}
