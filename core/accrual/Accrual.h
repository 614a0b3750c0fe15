#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/DateLib.h"
#include "core/records/RecErrors.h"

// The accrual engine: for one employee, one leave reason and one as-of date, the hours available in the
// benefit year that holds the date, before that year's own leave is subtracted. It reads the policy, its
// bands, the assignment, the accrual start and the reason straight from the tables, and the leave from
// the in-memory table MemDaysaway, which the caller fills first (see MemDaysaway.h), or from the rows
// LoadEmployeeLeave read into memory.

class ENotEligibleError : public ERecError {       // a non-eligible employee asked outside the start's year
public:
    using ERecError::ERecError;
};
class ENoReasonRecError : public ERecError {       // the reason cannot be read
public:
    using ERecError::ERecError;
};
class ENoAccrualRecError : public ERecError {      // a reason outside the policies and no accrual start
public:
    ENoAccrualRecError() : ERecError(QString()) {}
};
class EAccrualExpiredError : public ERecError {    // a leaver's final year cut-off lies before the range end
public:
    using ERecError::ERecError;
};

// What the engine needs of an employee.
struct AccrualEmployee {
    int EmpID = 0;
    TDate StartDate = 0; // hire date; 0 = none
    TDate EndDate = 0;   // last day of employment; 0 = still employed
    bool Eligible = true;
    bool operator==(const AccrualEmployee &other) const = default;
};

// One rate band as the engine uses it.
struct TAccrualBand {
    int StartMonths = 0;
    int EndMonths = 0;
    float EarnedHours = 0;
    float CarryOverHours = 0;
    float MaximumHours = 0; // 0 = no cap
};

// A policy with its bands in StartMonths order.
struct TAccrualPolicy {
    int PolicyID = 0;
    int ReasonID = 0;
    QString AccrualCode;
    QString ValidateCode;
    QString RateIncrease;
    QList<TAccrualBand> Bands;

    // Index of the last band with StartMonths <= months < EndMonths; -1 when none covers.
    int FindBand(int months) const;
};

// The benefit-year basis of a policy's AccrualCode: "C" calendar, "A" anniversary, anything else the
// organisation's year. The one mapping used by both the calculation and the year-basis answer, so that
// the balances panel subtracts leave over the same year the accrual was computed for.
enum class TYearBasis { Calendar, Anniversary, User };
TYearBasis YearBasisOf(const QString &accrualCode);
// The short name shown for a basis: "Cal", "Anniv" or "User".
QString YearBasisName(TYearBasis basis);
// The start of the benefit year that begins in `year`; `anniversary` gives month and day for an
// anniversary year.
TDate YearStartIn(TYearBasis basis, int year, TDate anniversary);

// The benefit year holding a date, with the basis it was found on: from the year's configured start
// (YearStartIn of the date's year, or of the year before when that start lies after the date) to the day
// before the next year's configured start. The one rule of the walk's year ends, the balances panel,
// the balance reports and the export. Without a hire date an anniversary year runs as the calendar year.
struct TBenefitYear {
    TYearBasis Basis = TYearBasis::Calendar;
    TDate Start = 0;
    TDate End = 0;
};
TBenefitYear BenefitYearHolding(TYearBasis basis, TDate asOf, TDate anniversary);
// That year clipped to the employment from `empStart` (the anniversary) to `empEnd` (0: still employed):
// the year over which the balances panel, the reason-balances report and the export subtract the leave.
TBenefitYear BenefitYearOf(TYearBasis basis, TDate asOf, TDate empStart, TDate empEnd);

class TAccrualLookups;

// One engine serves one computation (the balances of one employee as of one date): it reads each
// assignment, policy, accrual start and reason once and answers from what it read for the rest of
// its life, and it sums leave from one reading of MemDaysaway for as long as nothing on the
// connection writes. Make a new engine for a new computation.
class TAccrualEngine {
public:
    explicit TAccrualEngine(const AccrualEmployee &employee);
    // An engine answering from lookups already read (the employee's, see BeginAccrualComputation).
    TAccrualEngine(const AccrualEmployee &employee, std::shared_ptr<TAccrualLookups> lookups);
    ~TAccrualEngine();
    TAccrualEngine(const TAccrualEngine &) = delete;
    TAccrualEngine &operator=(const TAccrualEngine &) = delete;

    // Hours carried into the benefit year of the last CalcAccrual.
    float CarriedHours = 0;

    // A database error (db::EngineError) passes to the caller, who reports it; there is no partial
    // total.
    float CalcAccrual(int ReasonID, bool ForReport, TDate AsOf);
    float GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate);
    // The basis of the policy the calculation uses: the calendar year for a non-eligible employee and
    // without a policy with bands.
    TYearBasis GetPolicyYearBasis(int ReasonID);
    // The benefit year of that basis holding `AsOf`, clipped to the employment (BenefitYearOf): what the
    // balances panel shows and subtracts the leave over.
    TBenefitYear BenefitYear(int ReasonID, TDate AsOf);

    // The range end (the first day not accrued) for an end date; exposed for the tests of the table.
    TDate RangeEnd(const TAccrualPolicy &policy, bool ForReport, TDate end) const;

    // Band accrual over [SegStart, SegEnd) on the accrual months of the basis. An engine error passes
    // to the caller.
    void AccrueBand(float &RunningTotal, float &Balance, TYearBasis basis, const TAccrualBand &Band, int ReasonID,
                    TDate SegStart, TDate SegEnd);

    // The policy the employee uses for the reason (assignment, else the reason's default); 0 when none.
    int PolicyIDFor(int ReasonID);
    // The policy with its bands; false when it cannot be read.
    bool LoadPolicy(int PolicyID, TAccrualPolicy &policy);

    const AccrualEmployee &Employee() const { return m_emp; }

    struct TLeaveRow; // one row of MemDaysaway as read

    // An employee's accrual start for a reason as the engine read it.
    struct TAccrualStart {
        bool Found = false;
        float Hours = 0;
        TDate Date = 0;
    };

private:
    float Calculate(int ReasonID, bool ForReport, TDate AsOf);
    // The benefit-year walk of the basis from the opening date to the range end.
    float Walk(TYearBasis basis, const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate, TDate RangeEnd,
               TDate AsOf);
    int AccrualDay(TYearBasis basis) const;
    TDate ServiceStart() const;
    float PartialMonthFraction(TYearBasis basis, TDate a, TDate b) const;
    TAccrualLookups &Lookups();
    TAccrualStart AccrualStartFor(int ReasonID);
    const QList<TLeaveRow> &Leave();
    float SumTaken(int ReasonID, TDate fromDate, TDate toDate);
    struct TMonthHours {
        int YearNo;
        int MonthNo;
        float Hours;
    };
    // The segment's leave by accrual month; false when it must come from the month queries.
    bool MonthTotals(int ReasonID, TDate SegStart, TDate SegEnd, int AccrualDay, QList<TMonthHours> &months);

    AccrualEmployee m_emp;
    TDate m_openingDate = 0; // service start when there is no hire date
    bool m_scratchEmptied = false; // the scratch month table was emptied once by this engine
    std::shared_ptr<TAccrualLookups> m_lookups;
};

// The balances panel's way in: the employee's leave (own entries, global entries from `StartDate` to
// `EndDate` less the exempted ones; 2999-12-31 when there is no end date) read once straight into
// memory, with dates as day numbers, and a computation begun on it, without copying anything into
// MemDaysaway. A write on the connection makes the next entry-point call read it again. Rows the
// engine compares otherwise than plainly (a date that is not a plain date, for one) go the documented
// way through LoadMemDaysaway instead. Throws db::EngineError when the entries cannot be read.
void LoadEmployeeLeave(int EmpID, TDate StartDate, TDate EndDate);

// The entry point in the shape the employee record delegates to: computes and leaves the carried part
// in `carriedHours`.
float CalcAccrual(const AccrualEmployee &employee, int ReasonID, bool ForReport, TDate AsOf, float &carriedHours);
float GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate);
TYearBasis GetPolicyYearBasis(const AccrualEmployee &employee, int ReasonID);
TBenefitYear BenefitYear(const AccrualEmployee &employee, int ReasonID, TDate AsOf);
