#pragma once

// The small database the export tests run on.

#include "core/AppGlobals.h"
#include "support/RecordTestDatabase.h"

#include <QLocale>

// Four departments (one without employees, one with a name outside Windows-1252), four employees
// (names with commas, quotes and a line break; one former, one without a department), three reasons
// and entries of a fourth that no longer exists, a calendar-year policy, a global entry with one
// exemption, and a custom data item.
inline void SeedExportFixture(RecordTestDatabase &db)
{
    db.DeleteRows({"Dept", "Employee", "Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual",
                   "Daysaway", "Field", "EmpField"});
    db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) VALUES "
                           "(10, 'R&D', 'RD', 1, 0), (11, :Sales, 'SE', 1, 2), (12, :Lodz, 'LO', 1, 0), "
                           "(13, 'Idle', 'ID', 1, 0)"),
            {{"Sales", QStringLiteral("Sales, \"East\"")}, {"Lodz", QStringLiteral("\u0141\u00f3d\u017a Ops")}});
    const QVariant none;
    const QList<QVariantList> employees{
        {1, QStringLiteral("Ames, Jr."), QStringLiteral("Al \"Ace\""), QStringLiteral("E1"), QDate(2020, 1, 1), none, 1, 10,
         QStringLiteral("Lead\r\nEngineer")},
        {2, QStringLiteral("Baker"), QStringLiteral("Bo"), QStringLiteral("E2"), QDate(2023, 3, 15), none, 1, 11,
         QStringLiteral("Clerk")},
        {3, QStringLiteral("Nowak"), QStringLiteral("\u0141ukasz"), QStringLiteral("E3"), QDate(2021, 1, 1),
         QDate(2024, 6, 30), 1, 12, QString()},
        {4, QStringLiteral("Cole"), QStringLiteral("Cy"), QStringLiteral("E4"), QDate(2022, 1, 1), none, 0, 0, QString()},
    };
    for (const QVariantList &e : employees) {
        db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, EmpCode, StartDate, EndDate, "
                               "ActiveFlag, EligibleFlag, DeptID, Position) VALUES (:I, :L, :F, :C, :S, :E, 1, :G, :D, :P)"),
                {{"I", e[0]}, {"L", e[1]}, {"F", e[2]}, {"C", e[3]}, {"S", e[4]}, {"E", e[5]}, {"G", e[6]},
                 {"D", e[7]}, {"P", e[8]}});
    }
    db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES "
                           "(1, 'Vacation', 1, 1), (2, :Sick, 1, 0), (3, 'R&D Day', 1, 0)"),
            {{"Sick", QStringLiteral("Sick, \"flu\"")}});
    db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                           "RateIncrease, DefaultPolicy) VALUES (1, 1, 'Full', 'C', 'M', 'B', 1)"));
    db.Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, CarryOverHours, "
                           "MaximumHours) VALUES (1, 0, 999, 96, 40, 400)"));
    for (int emp : {1, 2, 3})
        db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, 1, 1)"), {{"E", emp}});
    // EmpID, day, reason, hours, kind: reason 9 no longer exists.
    const QList<QVariantList> entries{
        {1, QDate(2023, 12, 20), 1, 8.0, "E"},  {1, QDate(2024, 1, 10), 1, 8.0, "E"}, {1, QDate(2024, 2, 5), 2, 4.5, "E"},
        {1, QDate(2024, 3, 1), 9, 2.0, "E"},    {1, QDate(2024, 3, 4), 9, 1.5, "E"},  {2, QDate(2024, 4, 1), 1, 1234.5, "E"},
        {3, QDate(2024, 4, 2), 1, 8.0, "E"},    {3, QDate(2024, 7, 15), 1, 8.0, "E"}, {0, QDate(2024, 5, 27), 3, 8.0, "G"},
        {-2, QDate(2024, 5, 27), 3, 8.0, "D"},
    };
    for (const QVariantList &e : entries) {
        db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :W, :R, :H, :T)"),
                {{"E", e[0]}, {"W", e[1]}, {"R", e[2]}, {"H", e[3]}, {"T", e[4]}});
    }
    db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Shirt & Size', 1), (2, 'Badge', 0)"));
    db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (1, 1, 'XL'), (1, 2, 'B-7')"));
}

// An administrator with English number and date formats, every employee shown.
inline void SetExportGlobals()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
    HourDisplayFormat = QStringLiteral("#,##0.00");
    UserRights = 8;
    CurrentEmpID = 0;
    CurrentDeptID = 0;
    EmpDisplayMode = 0;
}
