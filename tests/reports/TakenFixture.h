/*
 * Fills an open test database with fixed rows, sets the spelling of dates and hours, and builds
 * the id lists a report job selects from. The enumerators are the ids of those rows, so a test
 * names the same row in its item list and in its expected figures. Settings are globals that are
 * not restored here, so they need setting again before each test that relies on them.
 */
#pragma once

// A small real database for the report tests: three reasons (two with policies), three departments (one
// whose only employee left before the period), four employees and a year of entries with a comment, a
// global entry and an exemption.
#include <QtTest>

#include "core/Globals.h"
#include "core/records/RecordRows.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"

namespace taken {

enum { Vacation = 1, Sick = 2, Personal = 3 };
// No department id equals an employee id, though reason and employee ids do overlap.
enum { Sales = 10, Gone = 20, Support = 30 };
enum { Ann = 1, Bob = 2, Cid = 3, Dee = 4 };

inline void Fill(RecordTestDatabase &db)
{
    // Emptying the tables first keeps the fixed ids below from colliding with rows already there.
    db.DeleteRows({"Employee", "Reason", "Dept", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Daysaway"});
    const auto reason = [&](int id, const char *name, bool policy, int color) {
        db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag, PolicyFlag, DisplayColor) "
                               "VALUES (:R, :N, :C, 1, :P, :K)"),
                {{"R", id}, {"N", QString::fromLatin1(name)}, {"C", QString::fromLatin1(name).left(1)}, {"P", policy}, {"K", color}});
    };
    // Colours hold red in the lowest byte, the reverse of qRgb: 0x0000FF prints as qRgb(255, 0,
    // 0).
    reason(Vacation, "Vacation", true, 0x0000FF); // red
    reason(Sick, "Sick", false, -16777208);
    reason(Personal, "Personal", true, 0xFF0000); // blue
    const auto policy = [&](int id, int reasonID, const char *code, double earned) {
        db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                               "RateIncrease, DefaultPolicy) VALUES (:P, :R, :N, :A, 'Y', 'A', 1)"),
                {{"P", id}, {"R", reasonID}, {"N", QStringLiteral("Policy %1").arg(id)}, {"A", QString::fromLatin1(code)}});
        // One bracket from month 0 to 999 earns the same whatever the length of service. On June
        // 30, 2024 Ann and Bob each have 40 carried + 80 earned - 8 used = 112 Vacation hours,
        // together the 224 of the Sales totals.
        db.Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, CarryOverHours, "
                               "MaximumHours) VALUES (:P, 0, 999, :H, 40, 0)"),
                {{"P", id}, {"H", earned}});
    };
    policy(1, Vacation, "C", 80);
    policy(2, Personal, "A", 16);
    const auto dept = [&](int id, const char *name) {
        db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag) VALUES (:D, :N, 1)"),
                {{"D", id}, {"N", QString::fromLatin1(name)}});
    };
    dept(Sales, "Sales");
    dept(Gone, "Archive");
    dept(Support, "Support");
    // An end date of 0 is stored as NULL. ActiveFlag is 1 even for Dee, so only her EndDate shows
    // that she left.
    const auto employee = [&](int id, const char *first, const char *last, int deptID, TDate start, TDate end) {
        db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, StartDate, EndDate, ActiveFlag, "
                               "EligibleFlag, DeptID) VALUES (:E, :F, :L, :S, :T, 1, 1, :D)"),
                {{"E", id}, {"F", QString::fromLatin1(first)}, {"L", QString::fromLatin1(last)}, {"S", ToQDate(start)},
                 {"T", end ? QVariant(ToQDate(end)) : QVariant()}, {"D", deptID}});
    };
    employee(Ann, "Ann", "Able", Sales, D(2015, 3, 15), 0);
    employee(Bob, "Bob", "Baker", Sales, D(2019, 1, 1), 0);
    employee(Cid, "Cid", "Cole", Support, D(2020, 6, 1), 0);
    employee(Dee, "Dee", "Dunn", Gone, D(2010, 1, 1), D(2020, 12, 31));
    // The sign of emp picks the record type: above 0 gives E, 0 gives G, and -Cid is stored as
    // EmpID -3 with D.
    const auto entry = [&](int emp, TDate date, int reasonID, double hours, const QString &comment = {}) {
        db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType) "
                               "VALUES (:E, :W, :R, :H, :C, :T)"),
                {{"E", emp}, {"W", ToQDate(date)}, {"R", reasonID}, {"H", hours}, {"C", comment},
                 {"T", emp > 0 ? QStringLiteral("E") : emp == 0 ? QStringLiteral("G") : QStringLiteral("D")}});
    };
    entry(Ann, D(2024, 2, 5), Vacation, 8, QStringLiteral("Ski trip"));
    entry(Ann, D(2024, 3, 1), Sick, 4);
    entry(Bob, D(2024, 2, 6), Vacation, 8);
    entry(Bob, D(2024, 4, 1), Personal, 2);
    entry(Cid, D(2024, 5, 1), Sick, 8);
    entry(Dee, D(2020, 5, 1), Sick, 8);
    entry(0, D(2024, 7, 4), Vacation, 8);       // everyone employed that day
    entry(-Cid, D(2024, 7, 4), Vacation, 0);    // but Cid
    // Counted by mistake, this would raise Ann's used Vacation from 8 to 16 hours.
    entry(Ann, D(2023, 12, 29), Vacation, 8);   // before the period
}

// The settings the texts below are spelled in.
inline void EnglishSettings()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
    HourDisplayFormat = QStringLiteral("0.00");
    RecordInDays = false;
    OrganizationName = QStringLiteral("Quellmark Test Organisation");
    UserYearMonth = 7;
    UserYearDay = 1;
}

// The list does not say whether its ids are departments or employees; in the balances tests the
// job's ByEmployee flag does.
inline TIDStringList Items(std::initializer_list<std::pair<const char *, int>> items)
{
    TIDStringList list;
    for (const auto &[text, id] : items)
        list.Add(QString::fromLatin1(text), id);
    return list;
}

} // namespace taken
