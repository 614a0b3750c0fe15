#include "core/Accrual.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sqlite3.h>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/DADataMod.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

namespace {

// Hours are kept as 4-byte floats wherever a figure is stored; the arithmetic between stores is done in
// double. Every assignment to a stored figure goes through this, so the results match to the last bit.
inline float F(double value) { return static_cast<float>(value); }

const TDate FarEnd = EncodeDate(9999, 12, 31);

QString AsciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

QString ShortDate(TDate date)
{
    return QLocale::system().toString(ToQDate(date), QLocale::ShortFormat);
}

char CodeChar(TYearBasis basis)
{
    switch (basis) {
    case TYearBasis::Calendar: return 'C';
    case TYearBasis::Anniversary: return 'A';
    case TYearBasis::User: break;
    }
    return 'U';
}

} // namespace

TYearBasis YearBasisOf(const QString &accrualCode)
{
    if (accrualCode == QLatin1String("C"))
        return TYearBasis::Calendar;
    if (accrualCode == QLatin1String("A"))
        return TYearBasis::Anniversary;
    return TYearBasis::User;
}

int TAccrualPolicy::FindBand(int months) const
{
    for (int i = int(Bands.size()) - 1; i >= 0; --i)
        if (Bands[i].StartMonths <= months && months < Bands[i].EndMonths)
            return i;
    return -1;
}

namespace {

struct TReasonRow {
    bool Found = false;
    QString Description;
    bool PolicyFlag = false;
};

} // namespace

// One row of MemDaysaway as the leave sums compare it: the values as stored, so that a range is
// matched exactly as the summing query matches it (dates compare as text, numbers never match one).
struct TAccrualEngine::TLeaveRow {
    bool ReasonIsNumber = false;
    double Reason = 0;
    bool DateIsText = false;
    QByteArray Date;
    bool HoursNull = true;
    double Hours = 0;
};

namespace {

// A date as a bound parameter is written.
QByteArray DateText(TDate date)
{
    const QDate d = ToQDate(date);
    if (d.isValid() && d.year() >= 1 && d.year() <= 9999) {
        char text[11];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        return QByteArray(text, 10);
    }
    return d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

// "yyyy-mm-dd" with a real day as the date it names; invalid for anything else.
QDate PlainDate(const QByteArray &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    if (parts[0] < 1)
        return QDate();
    return QDate(parts[0], parts[1], parts[2]); // invalid for a month or day out of range
}

} // namespace

// The lookups of one engine, prepared once and reused for every reason asked about, and what they
// have read.
class TAccrualLookups {
public:
    explicit TAccrualLookups(db::Database &database)
        : AccrualStart(database), Assignment(database), DefaultPolicy(database), Reason(database), Policy(database),
          Bands(database)
    {
        AccrualStart.AddLine(QStringLiteral(
            "select AccrualDate, AccruedHours from EmpAccrual where EmpID = :EmpID and ReasonID = :ReasonID"));
        Assignment.AddLine(
            QStringLiteral("select PolicyID from EmpBenefit where EmpID = :EmpID and ReasonID = :ReasonID"));
        DefaultPolicy.AddLine(QStringLiteral(
            "select PolicyID, DefaultPolicy from BenefitPolicy where ReasonID = :ReasonID order by PolicyID"));
        Reason.AddLine(QStringLiteral("select Reason, PolicyFlag from Reason where ReasonID = :ReasonID"));
        Policy.AddLine(QStringLiteral("select PolicyID, ReasonID, AccrualCode, ValidateCode, RateIncrease "
                                      "from BenefitPolicy where PolicyID = :PolicyID"));
        Bands.AddLine(QStringLiteral("select StartMonths, EndMonths, EarnedHours, CarryOverHours, MaximumHours "
                                     "from BenefitDetail where PolicyID = :PolicyID order by StartMonths"));
    }

    db::Query AccrualStart;
    db::Query Assignment;
    db::Query DefaultPolicy;
    db::Query Reason;
    db::Query Policy;
    db::Query Bands;

    QHash<int, TAccrualEngine::TAccrualStart> Starts;  // by reason
    QHash<int, int> PolicyIDs;                         // by reason
    QHash<int, TReasonRow> Reasons;                    // by reason
    QHash<int, std::optional<TAccrualPolicy>> Policies; // by policy; empty when it cannot be read

    // MemDaysaway in the order of its primary key, which is the order the summing query adds in,
    // so every sum comes out to the same bit. Read again once anything on the connection wrote.
    bool LeaveRead = false;
    sqlite3 *LeaveHandle = nullptr;
    sqlite3_int64 LeaveStamp = 0;
    QList<TAccrualEngine::TLeaveRow> Leave;
};

namespace {

TReasonRow QueryReason(db::Query &query, int reasonID)
{
    TReasonRow row;
    query.SetParam(QStringLiteral("ReasonID"), reasonID);
    query.Open();
    if (!query.IsEmpty()) {
        row.Found = true;
        row.Description = query.AsString(QStringLiteral("Reason"));
        row.PolicyFlag = query.AsBoolean(QStringLiteral("PolicyFlag"));
    }
    query.Close();
    return row;
}

TReasonRow ReadReason(TAccrualLookups &lookups, int reasonID)
{
    const auto found = lookups.Reasons.constFind(reasonID);
    if (found != lookups.Reasons.cend())
        return found.value();
    const TReasonRow row = QueryReason(lookups.Reason, reasonID);
    lookups.Reasons.insert(reasonID, row);
    return row;
}

// The leave of a reason from fromDate to toDate as the summing query adds it up.
float QueryHoursTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    db::Query &query = DaysawayDataMod->qryMemTotalHours;
    query.Close();
    query.SetParam(QStringLiteral("ReasonID"), ReasonID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(fromDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(toDate));
    query.Open();
    const float hours = query.IsEmpty() || query.IsNull(QStringLiteral("TotalHours"))
                            ? 0.0f
                            : F(query.AsFloat(QStringLiteral("TotalHours")));
    query.Close();
    return hours;
}

[[noreturn]] void RaiseNoReason(int reasonID)
{
    // A failed load leaves the reason cleared, so the description in the text is empty.
    throw ENoReasonRecError(QStringLiteral("No record found for ") + QString() + QStringLiteral(", ReasonID: ") +
                            QString::number(reasonID));
}

[[noreturn]] void RaiseNotEligible(const QString &description)
{
    throw ENotEligibleError(QStringLiteral("This employee is not eligible to earn ") + AsciiUpper(description) +
                            QStringLiteral(" hours."));
}

} // namespace

TAccrualEngine::TAccrualEngine(const AccrualEmployee &employee) : m_emp(employee) {}

TAccrualEngine::~TAccrualEngine() = default;

TAccrualLookups &TAccrualEngine::Lookups()
{
    if (!m_lookups)
        m_lookups = std::make_unique<TAccrualLookups>(DaysawayDataMod->DaysawayDB);
    return *m_lookups;
}

TDate TAccrualEngine::ServiceStart() const
{
    // Without a hire date the service is counted from the opening date.
    return m_emp.StartDate > 0 ? m_emp.StartDate : m_openingDate;
}

int TAccrualEngine::AccrualDay(char code) const
{
    if (code == 'C')
        return 1;
    if (code == 'A')
        return Day(ServiceStart());
    return UserYearDay;
}

float TAccrualEngine::GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    return SumTaken(ReasonID, fromDate, toDate);
}

const QList<TAccrualEngine::TLeaveRow> &TAccrualEngine::Leave()
{
    TAccrualLookups &l = Lookups();
    db::Database &database = DaysawayDataMod->DaysawayDB;
    if (!database.IsConnected())
        database.Connect();
    db::Session &session = database.GetSession();
    sqlite3 *handle = session.Handle();
    if (!l.LeaveRead || l.LeaveHandle != handle || l.LeaveStamp != sqlite3_total_changes64(handle)) {
        l.LeaveRead = false;
        l.Leave.clear();
        const std::shared_ptr<db::PreparedSql> prepared = session.PrepareCached(QStringLiteral(
            "select ReasonID, WeekDate, Hours from Memory.MemDaysaway order by ReasonID, WeekDate, EmpID"));
        sqlite3_stmt *stmt = prepared->Statements.value(0);
        if (!stmt)
            throw db::EngineError(db::ErrorCode::Misuse, QStringLiteral("The query has no SQL text."));
        sqlite3_reset(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TLeaveRow row;
            const int reasonType = sqlite3_column_type(stmt, 0);
            row.ReasonIsNumber = reasonType == SQLITE_INTEGER || reasonType == SQLITE_FLOAT;
            row.Reason = row.ReasonIsNumber ? sqlite3_column_double(stmt, 0) : 0;
            row.DateIsText = sqlite3_column_type(stmt, 1) == SQLITE_TEXT;
            if (row.DateIsText)
                row.Date = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                                      sqlite3_column_bytes(stmt, 1));
            row.HoursNull = sqlite3_column_type(stmt, 2) == SQLITE_NULL;
            row.Hours = row.HoursNull ? 0 : sqlite3_column_double(stmt, 2);
            l.Leave << row;
        }
        if (rc != SQLITE_DONE) {
            l.Leave.clear();
            try {
                db::ThrowSqlite(handle, rc);
            } catch (...) {
                sqlite3_reset(stmt);
                throw;
            }
        }
        sqlite3_reset(stmt);
        l.LeaveRead = true;
        l.LeaveHandle = handle;
        l.LeaveStamp = sqlite3_total_changes64(handle);
    }
    return l.Leave;
}

float TAccrualEngine::SumTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    if (toDate < fromDate)
        return 0;
    const QList<TLeaveRow> &leave = Leave();

    // sum(Hours) over ReasonID = :ReasonID and WeekDate between :StartDate and :EndDate, added in
    // the same order and in double as the engine adds; no row with hours gives NULL, read as 0.
    const QByteArray from = DateText(fromDate);
    const QByteArray to = DateText(toDate);
    const double reason = ReasonID;
    double sum = 0;
    bool any = false;
    for (const TLeaveRow &row : leave) {
        if (!row.ReasonIsNumber || row.Reason != reason || !row.DateIsText || row.HoursNull)
            continue;
        if (row.Date < from || to < row.Date)
            continue;
        sum += row.Hours;
        any = true;
    }
    return any ? F(sum) : 0.0f;
}

bool TAccrualEngine::MonthTotals(int ReasonID, TDate SegStart, TDate SegEnd, int AccrualDay,
                                 QList<TMonthHours> &months)
{
    // The month query groups the leave of [SegStart, SegEnd] by (year, month), leave before the
    // accrual day going to the month before, and adds up each month in the order its rows were put
    // in: first those before the accrual day, then the others, each in key order. The same here; a
    // date the engine would read otherwise than as a plain valid date leaves the work to the queries.
    months.clear();
    if (SegEnd < SegStart)
        return false;
    const QList<TLeaveRow> &leave = Leave();
    const QByteArray from = DateText(SegStart);
    const QByteArray to = DateText(SegEnd);
    const double reason = ReasonID;
    struct TMonth {
        int YearNo;
        int MonthNo;
        bool Any = false;
        double Sum = 0;
    };
    QList<TMonth> found; // in (year, month) order
    auto monthOf = [&](int yearNo, int monthNo) -> TMonth & {
        auto it = std::lower_bound(found.begin(), found.end(), std::make_pair(yearNo, monthNo),
                                   [](const TMonth &m, const std::pair<int, int> &key) {
                                       return std::make_pair(m.YearNo, m.MonthNo) < key;
                                   });
        if (it == found.end() || it->YearNo != yearNo || it->MonthNo != monthNo)
            it = found.insert(it, TMonth{yearNo, monthNo});
        return *it;
    };
    for (const bool early : {true, false}) {
        for (const TLeaveRow &row : leave) {
            if (!row.ReasonIsNumber || row.Reason != reason)
                continue;
            if (!row.DateIsText)
                continue; // never between two texts
            if (row.Date < from || to < row.Date)
                continue;
            const QByteArray &text = row.Date;
            const QDate date = PlainDate(text);
            if (!date.isValid())
                return false;
            if ((date.day() < AccrualDay) != early)
                continue;
            int yearNo = date.year();
            int monthNo = date.month() - (early ? 1 : 0);
            if (monthNo == 0) {
                monthNo = 12;
                yearNo -= 1;
            }
            TMonth &month = monthOf(yearNo, monthNo);
            if (!row.HoursNull) {
                month.Sum += row.Hours;
                month.Any = true;
            }
        }
    }
    for (const TMonth &month : std::as_const(found))
        months << TMonthHours{month.YearNo, month.MonthNo, month.Any ? F(month.Sum) : 0.0f};
    return true;
}

int TAccrualEngine::PolicyIDFor(int ReasonID)
{
    TAccrualLookups &l = Lookups();
    const auto known = l.PolicyIDs.constFind(ReasonID);
    if (known != l.PolicyIDs.cend())
        return known.value();
    db::ReadScope scope(DaysawayDataMod->DaysawayDB);
    l.Assignment.SetParam(QStringLiteral("EmpID"), m_emp.EmpID);
    l.Assignment.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.Assignment.Open();
    if (!l.Assignment.IsEmpty()) {
        const int id = l.Assignment.AsInteger(QStringLiteral("PolicyID"));
        l.Assignment.Close();
        scope.End();
        l.PolicyIDs.insert(ReasonID, id);
        return id;
    }
    l.Assignment.Close();
    // The reason's default: the last policy, in id order, marked as default.
    int id = 0;
    l.DefaultPolicy.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.DefaultPolicy.Open();
    for (l.DefaultPolicy.First(); !l.DefaultPolicy.Eof(); l.DefaultPolicy.Next())
        if (l.DefaultPolicy.AsBoolean(QStringLiteral("DefaultPolicy")))
            id = l.DefaultPolicy.AsInteger(QStringLiteral("PolicyID"));
    l.DefaultPolicy.Close();
    scope.End();
    l.PolicyIDs.insert(ReasonID, id);
    return id;
}

bool TAccrualEngine::LoadPolicy(int PolicyID, TAccrualPolicy &policy)
{
    policy = TAccrualPolicy();
    if (PolicyID == 0)
        return false;
    TAccrualLookups &l = Lookups();
    const auto known = l.Policies.constFind(PolicyID);
    if (known != l.Policies.cend()) {
        if (!known.value())
            return false;
        policy = *known.value();
        return true;
    }
    db::ReadScope scope(DaysawayDataMod->DaysawayDB);
    l.Policy.SetParam(QStringLiteral("PolicyID"), PolicyID);
    l.Policy.Open();
    if (l.Policy.IsEmpty()) {
        l.Policy.Close();
        scope.End();
        l.Policies.insert(PolicyID, std::nullopt);
        return false;
    }
    policy.PolicyID = PolicyID;
    policy.ReasonID = l.Policy.AsInteger(QStringLiteral("ReasonID"));
    policy.AccrualCode = l.Policy.AsString(QStringLiteral("AccrualCode"));
    policy.ValidateCode = l.Policy.AsString(QStringLiteral("ValidateCode"));
    policy.RateIncrease = l.Policy.AsString(QStringLiteral("RateIncrease"));
    l.Policy.Close();

    l.Bands.SetParam(QStringLiteral("PolicyID"), PolicyID);
    l.Bands.Open();
    for (l.Bands.First(); !l.Bands.Eof(); l.Bands.Next()) {
        TAccrualBand band;
        band.StartMonths = l.Bands.AsInteger(QStringLiteral("StartMonths"));
        band.EndMonths = l.Bands.AsInteger(QStringLiteral("EndMonths"));
        band.EarnedHours = F(l.Bands.AsFloat(QStringLiteral("EarnedHours")));
        band.CarryOverHours = F(l.Bands.AsFloat(QStringLiteral("CarryOverHours")));
        band.MaximumHours = F(l.Bands.AsFloat(QStringLiteral("MaximumHours")));
        policy.Bands << band;
    }
    l.Bands.Close();
    scope.End();
    l.Policies.insert(PolicyID, policy);
    return true;
}

QString TAccrualEngine::GetPolicyYearBasis(int ReasonID)
{
    if (!m_emp.Eligible)
        return QStringLiteral("Cal");
    TAccrualPolicy policy;
    // A policy without bands is answered like no policy at all, on the calendar year.
    if (!LoadPolicy(PolicyIDFor(ReasonID), policy) || policy.Bands.isEmpty())
        return QStringLiteral("Cal");
    switch (YearBasisOf(policy.AccrualCode)) {
    case TYearBasis::Calendar: return QStringLiteral("Cal");
    case TYearBasis::Anniversary: return QStringLiteral("Anniv");
    case TYearBasis::User: break;
    }
    return QStringLiteral("User");
}

TDate TAccrualEngine::RangeEnd(const TAccrualPolicy &policy, bool ForReport, TDate end) const
{
    const int y = Year(end);
    const int m = Month(end);
    const bool yearly = policy.ValidateCode == QLatin1String("Y");
    const TDate hire = ServiceStart();
    switch (YearBasisOf(policy.AccrualCode)) {
    case TYearBasis::Calendar:
        if (yearly)
            return EncodeDate(y + 1, 1, 1);
        if (!ForReport)
            return NearestValidDate(y, m + 1, 1);
        {
            if (m_emp.EndDate > 0 && end == m_emp.EndDate)
                return end + 1;
            const TDate first = EncodeDate(y, m, 1);
            const TDate nextFirst = AddMonths(1, first);
            return end == nextFirst - 1 ? nextFirst : first + 1;
        }
    case TYearBasis::Anniversary: {
        const int hm = Month(hire);
        const int hd = Day(hire);
        if (yearly) {
            const TDate thisYear = NearestValidDate(y, hm, hd);
            return thisYear > end ? thisYear : NearestValidDate(y + 1, hm, hd);
        }
        if (!ForReport) {
            const TDate thisMonth = NearestValidDate(y, m, hd);
            return thisMonth > end ? thisMonth : NearestValidDate(y, m + 1, hd);
        }
        return end + 1;
    }
    case TYearBasis::User:
        break;
    }
    if (yearly) {
        const TDate thisYear = NearestValidDate(y, UserYearMonth, UserYearDay);
        return thisYear > end ? thisYear : NearestValidDate(y + 1, UserYearMonth, UserYearDay);
    }
    TDate start = NearestValidDate(y, m, UserYearDay);
    if (!ForReport)
        return start > end ? start : NearestValidDate(y, m + 1, UserYearDay);
    if (start > end)
        start = AddMonths(-1, start);
    if (m_emp.EndDate > 0 && end == m_emp.EndDate)
        return end + 1;
    const TDate nextStart = AddMonths(1, start);
    return end == nextStart - 1 ? nextStart : start + 1;
}

TAccrualEngine::TAccrualStart TAccrualEngine::AccrualStartFor(int ReasonID)
{
    TAccrualLookups &l = Lookups();
    const auto known = l.Starts.constFind(ReasonID);
    if (known != l.Starts.cend())
        return known.value();
    TAccrualStart start;
    l.AccrualStart.SetParam(QStringLiteral("EmpID"), m_emp.EmpID);
    l.AccrualStart.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.AccrualStart.Open();
    if (!l.AccrualStart.IsEmpty()) {
        start.Found = true;
        start.Hours = F(l.AccrualStart.AsFloat(QStringLiteral("AccruedHours")));
        start.Date = FromQDate(l.AccrualStart.AsDate(QStringLiteral("AccrualDate")));
    }
    l.AccrualStart.Close();
    l.Starts.insert(ReasonID, start);
    return start;
}

float TAccrualEngine::CalcAccrual(int ReasonID, bool ForReport, TDate AsOf)
{
    // Every lookup of the calculation under one lock of the data file.
    db::ReadScope scope(DaysawayDataMod->DaysawayDB);
    const float result = Calculate(ReasonID, ForReport, AsOf);
    scope.End();
    return result;
}

float TAccrualEngine::Calculate(int ReasonID, bool ForReport, TDate AsOf)
{
    CarriedHours = 0;
    TAccrualLookups &l = Lookups();

    // Opening values: the accrual start, else the hire date with nothing.
    TDate openingDate = m_emp.StartDate;
    float openingHours = 0;
    bool hasStart = false;
    const TAccrualStart start = AccrualStartFor(ReasonID);
    if (start.Found) {
        hasStart = true;
        openingHours = start.Hours;
        // A start without a date opens at the hire date.
        if (start.Date > 0)
            openingDate = start.Date;
    }
    const TDate accrualDate = openingDate;
    m_openingDate = openingDate;

    const TDate end = (m_emp.EndDate > 0 && m_emp.EndDate < AsOf) ? m_emp.EndDate : AsOf;
    // No date to start from at all: nothing can have been earned.
    if (openingDate == 0)
        return 0;
    if (end < openingDate)
        return 0;
    if (end <= m_emp.StartDate)
        return 0;
    if (m_emp.EndDate > 0 && m_emp.EndDate == openingDate)
        return openingHours;

    const bool sameYear = hasStart && Year(AsOf) == Year(accrualDate);

    if (!m_emp.Eligible) {
        const TReasonRow reason = ReadReason(l, ReasonID);
        if (!reason.Found)
            RaiseNoReason(ReasonID);
        if (!hasStart || AsOf < openingDate || !sameYear)
            RaiseNotEligible(reason.Description);
        return openingHours;
    }

    const int policyID = PolicyIDFor(ReasonID);

    const TReasonRow reason = ReadReason(l, ReasonID);
    if (!reason.Found)
        RaiseNoReason(ReasonID);
    if (!reason.PolicyFlag) {
        if (!hasStart)
            throw ENoAccrualRecError();
        return sameYear ? openingHours : 0.0f;
    }

    // No policy, and a policy without a single band, leave only the opening hours of their own year:
    // the walkers have no band to earn with.
    TAccrualPolicy policy;
    if (!LoadPolicy(policyID, policy) || policy.Bands.isEmpty())
        return sameYear ? openingHours : 0.0f;

    const TYearBasis basis = YearBasisOf(policy.AccrualCode);
    if (hasStart) {
        TDate yearStart;
        if (basis == TYearBasis::Calendar)
            yearStart = EncodeDate(Year(accrualDate), 1, 1);
        else if (basis == TYearBasis::Anniversary)
            yearStart = NearestValidDate(Year(accrualDate), Month(ServiceStart()), Day(ServiceStart()));
        else
            yearStart = NearestValidDate(Year(accrualDate), UserYearMonth, UserYearDay);
        if (accrualDate == yearStart)
            CarriedHours = openingHours;
    }

    const TDate rangeEnd = RangeEnd(policy, ForReport, end);
    return F(Walk(CodeChar(basis), policy, openingHours, openingDate, rangeEnd, AsOf));
}

float TAccrualEngine::AccrueCalendarYear(const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate,
                                         TDate RangeEnd, TDate AsOf)
{
    return Walk('C', Policy, OpeningHours, OpeningDate, RangeEnd, AsOf);
}

float TAccrualEngine::AccrueAnniversaryYear(const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate,
                                            TDate RangeEnd, TDate AsOf)
{
    return Walk('A', Policy, OpeningHours, OpeningDate, RangeEnd, AsOf);
}

float TAccrualEngine::AccrueUserYear(const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate,
                                     TDate RangeEnd, TDate AsOf)
{
    return Walk('U', Policy, OpeningHours, OpeningDate, RangeEnd, AsOf);
}

// ---------------------------------------------------------------------------------------------------
// Band accrual

float TAccrualEngine::PartialMonthFraction(char code, TDate a, TDate b) const
{
    const int da = Day(a);
    const int db = Day(b);
    if (code == 'C') {
        if (da != 1 && db == 1)
            return F((31.0 - da) / 30.0);
    } else {
        const int h = code == 'A' ? Day(ServiceStart()) : UserYearDay;
        if (da != h && db == h && da > h)
            return F((31.0 - da + h - 1) / 30.0);
    }
    return F(double(b - a) / 30.0);
}

void TAccrualEngine::AccrueBand(float &RunningTotal, float &Balance, const QString &Code, const TAccrualBand &Band,
                                int ReasonID, TDate SegStart, TDate SegEnd)
{
    if (SegEnd < SegStart)
        return;
    const char code = Code.isEmpty() ? 'U' : char(Code.at(0).toLatin1());
    const TDate endDate = m_emp.EndDate;
    if (endDate > 0 && SegEnd > endDate + 1)
        SegEnd = endDate + 1;
    // An empty segment adds nothing, whatever leave falls on its day.
    if (SegEnd <= SegStart)
        return;
    const double earned = Band.EarnedHours;
    const double maximum = Band.MaximumHours;

    if (Band.MaximumHours == 0) {
        const int m = MonthDiff(SegStart, SegEnd);
        if (m >= 1)
            RunningTotal = F(RunningTotal + m * earned / 12);
        else
            RunningTotal = F(RunningTotal + (double(SegEnd - SegStart) / DaysInMonth(SegStart)) * earned / 12);
        return;
    }

    const int d = AccrualDay(code);
    TDate yearStart;
    if (code == 'C') {
        yearStart = EncodeDate(Year(SegStart), 1, 1);
    } else {
        const int ym = code == 'A' ? Month(ServiceStart()) : UserYearMonth;
        const int yd = code == 'A' ? Day(ServiceStart()) : UserYearDay;
        yearStart = NearestValidDate(Year(SegStart), ym, yd);
        if (yearStart > SegStart)
            yearStart = NearestValidDate(Year(SegStart) - 1, ym, yd);
    }
    float taken = GetHoursTaken(ReasonID, yearStart, SegStart - 1);

    // The segment's leave by accrual month: leave before the accrual day belongs to the month before.
    QList<TMonthHours> monthRows;
    const bool summed = MonthTotals(ReasonID, SegStart, SegEnd, d, monthRows);

    db::Query &months = DaysawayDataMod->qryMemMonthHours;
    months.Close();
    // The month table is the engine's own scratch: filling it leaves MemDaysaway as it was, so the
    // reading of the leave stays good across it when it was good before. It is emptied also when the
    // months come from the reading, so that it never holds an earlier segment's months.
    TAccrualLookups &l = Lookups();
    sqlite3 *handle = DaysawayDataMod->DaysawayDB.GetSession().Handle();
    const bool leaveCurrent = l.LeaveRead && l.LeaveHandle == handle && l.LeaveStamp == sqlite3_total_changes64(handle);
    try {
        DaysawayDataMod->qryUnloadAccrual.ExecSQL();
        if (!summed) {
            for (db::Query *load : {&DaysawayDataMod->qryLoadAccrual1, &DaysawayDataMod->qryLoadAccrual2}) {
                load->SetParam(QStringLiteral("ReasonID"), ReasonID);
                load->SetParam(QStringLiteral("StartDate"), ToQDate(SegStart));
                load->SetParam(QStringLiteral("EndDate"), ToQDate(SegEnd));
                load->SetParam(QStringLiteral("TempDay"), d);
                load->ExecSQL();
            }
            DaysawayDataMod->qryLoadAccrual3.ExecSQL();
            months.Open();
            for (months.First(); !months.Eof(); months.Next())
                monthRows << TMonthHours{months.AsInteger(QStringLiteral("YearNo")),
                                       months.AsInteger(QStringLiteral("MonthNo")),
                                       F(months.AsFloat(QStringLiteral("TotalHours")))};
            months.Close();
        }
        if (leaveCurrent)
            l.LeaveStamp = sqlite3_total_changes64(handle);
    } catch (const db::EngineError &error) {
        AppMessageDlg(QStringLiteral("Accrual data error"),
                      QStringLiteral("The following error occurred obtaining the Daysaway records for Employee ") +
                          QString::number(m_emp.EmpID) + QStringLiteral(": ") + error.Message(),
                      mtWarning, mbOK);
        return;
    }

    auto monthStartOnOrBefore = [d](TDate x) {
        const TDate start = NearestValidDate(Year(x), Month(x), d);
        return start > x ? NearestValidDate(Year(x), Month(x) - 1, d) : start;
    };
    if (MonthDiff(SegStart, SegEnd) > 0 && !(endDate > 0 && SegEnd == endDate + 1))
        SegEnd = monthStartOnOrBefore(SegEnd);

    for (const TMonthHours &month : std::as_const(monthRows)) {
        const int yearNo = month.YearNo;
        const int monthNo = month.MonthNo;
        const float h = month.Hours;

        TDate g = NearestValidDate(yearNo, monthNo, d);
        if (g < SegStart)
            g = NearestValidDate(yearNo, monthNo + 1, d);
        // Leave late in a segment shorter than a month can name a month start past the segment's end;
        // earning up to it would pay for days outside the segment.
        if (g > SegEnd)
            g = SegEnd;
        const bool clamped = Day(g) != d;

        const int m = MonthDiff(SegStart, g);
        if (m >= 1)
            RunningTotal = F(RunningTotal + m * earned / 12);
        else
            RunningTotal = F(RunningTotal + earned / 12 * PartialMonthFraction(code, SegStart, g));
        if (double(RunningTotal) - taken > maximum)
            RunningTotal = F(maximum + taken);
        Balance = F(double(RunningTotal) - taken);
        taken = F(double(taken) + h);

        const bool wholeMonth = MonthDiff(g, SegEnd) >= 1;
        const float j = wholeMonth ? F(earned / 12) : F(earned / 12 * PartialMonthFraction(code, g, SegEnd));
        const float room = F(maximum - (double(Balance) - h));
        const float inc = room >= j ? j : room;
        RunningTotal = F(double(RunningTotal) + inc);
        Balance = F(double(Balance) - h + inc);

        if (wholeMonth) {
            TDate after = AddMonths(1, g);
            if (clamped)
                after = NearestValidDate(Year(after), Month(after), d);
            SegStart = after;
        } else {
            SegStart = SegEnd;
        }
    }

    if (SegStart < SegEnd) {
        const int m = MonthDiff(SegStart, SegEnd);
        const float j = m >= 1 ? F(m * earned / 12) : F(PartialMonthFraction(code, SegStart, SegEnd) * earned / 12);
        const float room = F(maximum - Balance);
        const float inc = room >= j ? j : room;
        RunningTotal = F(double(RunningTotal) + inc);
        Balance = F(double(Balance) + inc);
    }
}

// ---------------------------------------------------------------------------------------------------
// Benefit-year walkers: one shape for the three bases, the differences switched on `code`.

float TAccrualEngine::Walk(char code, const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate,
                           TDate rangeEnd, TDate AsOf)
{
    if (Policy.Bands.isEmpty() || OpeningDate == 0)
        return OpeningHours;
    if (m_openingDate == 0)
        m_openingDate = OpeningDate;

    const bool cu = code != 'A'; // calendar and user years share the band-change pieces
    const QString codeText = QString(QLatin1Char(code));
    const TDate hire = ServiceStart();
    const int hireMonth = Month(hire);
    const int hireDay = Day(hire);
    const int d = AccrualDay(code);
    const TDate endDate = m_emp.EndDate;
    const int reasonID = Policy.ReasonID;
    const int lastBand = int(Policy.Bands.size()) - 1;

    float total = OpeningHours;
    float balance = OpeningHours;
    TDate position = OpeningDate;
    bool firstYear = true;

    auto yearStartIn = [&](int y) -> TDate {
        if (code == 'C')
            return EncodeDate(y, 1, 1);
        if (code == 'A')
            return NearestValidDate(y, hireMonth, hireDay);
        return NearestValidDate(y, UserYearMonth, UserYearDay);
    };
    auto yearStartOnOrBefore = [&](TDate x) {
        const TDate start = yearStartIn(Year(x));
        return start > x ? yearStartIn(Year(x) - 1) : start;
    };
    auto monthStartOnOrBefore = [d](TDate x) {
        const TDate start = NearestValidDate(Year(x), Month(x), d);
        return start > x ? NearestValidDate(Year(x), Month(x) - 1, d) : start;
    };
    auto monthStartAfter = [d](TDate x) {
        const TDate start = NearestValidDate(Year(x), Month(x), d);
        return start > x ? start : NearestValidDate(Year(x), Month(x) + 1, d);
    };
    auto bandEndOf = [&](int band) {
        const TDate e = AddMonths(Policy.Bands[band].EndMonths, hire);
        return e > 0 ? e : FarEnd;
    };

    int band = lastBand;
    TDate bandEnd = FarEnd;
    // Months of service at x; an accrual start before the hire date has served none yet.
    auto serviceMonths = [&](TDate x) { return std::max(0, MonthDiff(hire, x)); };
    // The band at x; false when none covers.
    auto bandAt = [&](TDate x, int &foundBand, TDate &foundEnd) {
        const int i = Policy.FindBand(serviceMonths(x));
        if (i < 0)
            return false;
        foundBand = i;
        foundEnd = bandEndOf(i);
        return true;
    };
    auto bandChange = [&](TDate x) {
        if (!bandAt(x, band, bandEnd))
            bandEnd = FarEnd;
    };
    auto rateAdvance = [&](TDate nextYearStart) {
        if (Policy.RateIncrease == QLatin1String("B") && bandEnd < nextYearStart) {
            if (!bandAt(bandEnd, band, bandEnd)) {
                band = lastBand;
                bandEnd = FarEnd;
            }
        }
    };
    auto ab = [&](TDate a, TDate b) { AccrueBand(total, balance, codeText, Policy.Bands[band], reasonID, a, b); };
    // Accrues [a, b) across the end of the band in force: its rate up to the band end, the next band's
    // from there. Returns the date the band changed.
    auto abAcrossBandEnd = [&](TDate a, TDate b) {
        const TDate changeAt = bandEnd;
        ab(a, changeAt);
        bandChange(changeAt);
        ab(changeAt, b);
        return changeAt;
    };

    // Init
    TDate nextYearStart;
    if (code == 'C') {
        nextYearStart = EncodeDate(Year(OpeningDate) + 1, 1, 1);
    } else {
        nextYearStart = yearStartIn(Year(OpeningDate));
        if (nextYearStart <= OpeningDate)
            nextYearStart = yearStartIn(Year(OpeningDate) + 1);
    }
    TDate firstMonthStart = NearestValidDate(Year(OpeningDate), Month(OpeningDate), d);
    if (firstMonthStart < OpeningDate)
        firstMonthStart = NearestValidDate(Year(OpeningDate), Month(OpeningDate) + 1, d);

    TDate limit = rangeEnd;
    const bool leaver = endDate > 0 && endDate < limit;
    if (leaver) {
        limit = monthStartOnOrBefore(endDate);
        rangeEnd = endDate + 1;
    }

    if (!bandAt(OpeningDate, band, bandEnd)) {
        band = lastBand;
        bandEnd = FarEnd;
    }
    if (OpeningDate > bandEnd) {
        const int i = Policy.FindBand(serviceMonths(OpeningDate) + 1);
        band = i >= 0 ? i : lastBand;
        bandEnd = i >= 0 ? bandEndOf(i) : FarEnd;
    }
    if (cu)
        rateAdvance(nextYearStart);

    const bool endsEarly = endDate > 0 && endDate < rangeEnd;
    auto yearEndAllowed = [&]() { return !(limit == nextYearStart && !endsEarly); };

    auto yearEnd = [&]() {
        if (firstYear) {
            total = F(double(total) - GetHoursTaken(reasonID, AddMonths(-12, nextYearStart), nextYearStart - 1));
            firstYear = false;
        } else if (code == 'C') {
            const int y = Year(position);
            total = F(double(total) - GetHoursTaken(reasonID, EncodeDate(y, 1, 1), EncodeDate(y, 12, 31)));
        } else {
            const TDate ys = yearStartOnOrBefore(position);
            total = F(double(total) - GetHoursTaken(reasonID, ys, yearStartIn(Year(ys) + 1) - 1));
        }
        int closing = Policy.FindBand(serviceMonths(nextYearStart - 1));
        if (closing < 0)
            closing = lastBand;
        const float carryOver = Policy.Bands[closing].CarryOverHours;
        if (carryOver == 0) {
            CarriedHours = 0;
            total = 0;
        } else {
            if (total > carryOver)
                total = carryOver;
            CarriedHours = total;
        }
        balance = total;
    };

    // First partial month
    if (OpeningDate != firstMonthStart && rangeEnd >= firstMonthStart) {
        if (cu && bandEnd < firstMonthStart) {
            abAcrossBandEnd(OpeningDate, firstMonthStart);
        } else {
            ab(OpeningDate, firstMonthStart);
        }
        position = firstMonthStart;
        if (position == nextYearStart) {
            if (yearEndAllowed())
                yearEnd();
            nextYearStart = yearStartIn(Year(nextYearStart) + 1);
            if (cu)
                rateAdvance(nextYearStart);
        }
    }

    // The walk
    while (position < limit) {
        TDate next = std::min(nextYearStart, limit);
        if (next > bandEnd && (!cu || MonthDiff(bandEnd, limit) > 0))
            next = bandEnd;
        // Every step must move forward; a cut before the position would repeat it for ever. A band
        // ending right on the position is an empty step that changes the band, and the walk goes on.
        if (next < position || (next == position && next != bandEnd))
            break;
        if (MonthDiff(position, next) < 1 && next == limit)
            break;

        if (cu && bandEnd < next) {
            const int whole = MonthDiff(position, bandEnd);
            if (whole > 0) {
                ab(position, bandEnd);
                position = AddMonths(whole, position);
            }
            position = abAcrossBandEnd(position, std::min(next, monthStartAfter(bandEnd)));
        } else {
            ab(position, next);
        }

        if (next == bandEnd) {
            if (!cu) {
                bandChange(next);
            } else {
                // A band end off the accrual day is followed to the next accrual-month start with the
                // new band; never past the year start or the limit, which are month starts also when
                // their day is clamped to a short month's end.
                const bool toMonthStart = Day(next) != d && next != nextYearStart && next != limit;
                if (MonthDiff(bandEnd, limit) > 0) {
                    if (MonthDiff(position, next) >= 1 &&
                        Policy.Bands[band].EndMonths - Policy.Bands[band].StartMonths > 1)
                        ab(monthStartOnOrBefore(next), next);
                    bandChange(next);
                    if (toMonthStart)
                        ab(next, monthStartAfter(next));
                }
                if (toMonthStart)
                    next = monthStartAfter(next);
            }
        }

        if (next == nextYearStart) {
            if (yearEndAllowed())
                yearEnd();
            nextYearStart = yearStartIn(Year(next) + 1);
            if (cu)
                rateAdvance(nextYearStart);
        }
        position = next;
    }

    // A leaver's final piece and final year. The leave of the final year is subtracted also when the
    // walk ended right on the end date (an end date on an accrual-month start, or the day before one):
    // otherwise that year's leave would never come off.
    if (leaver) {
        if (nextYearStart < rangeEnd)
            throw EAccrualExpiredError(QStringLiteral("The final Period CutOff Date - ") + ShortDate(nextYearStart) +
                                       QStringLiteral(" is less than the End Range") + QStringLiteral(" Date - ") +
                                       ShortDate(rangeEnd));
        // Every leaver earns through the end date, the last day worked, also one on an accrual-month
        // start; a band ending by then gives that day on the new band's rate.
        if (endDate >= position) {
            if (cu && bandEnd <= endDate)
                abAcrossBandEnd(position, endDate + 1);
            else
                ab(position, endDate + 1);
        }
        if (nextYearStart <= AsOf) {
            const TDate ys = code == 'C' ? EncodeDate(Year(position), 1, 1) : yearStartOnOrBefore(position);
            total = F(double(total) - GetHoursTaken(reasonID, ys, endDate + 1));
            CarriedHours = total;
        }
    }
    return total;
}

// ---------------------------------------------------------------------------------------------------

float CalcAccrual(const AccrualEmployee &employee, int ReasonID, bool ForReport, TDate AsOf, float &carriedHours)
{
    TAccrualEngine engine(employee);
    carriedHours = 0;
    const float result = engine.CalcAccrual(ReasonID, ForReport, AsOf);
    carriedHours = engine.CarriedHours;
    return result;
}

float GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    // One question: the summing query answers it straight from the index.
    if (toDate < fromDate)
        return 0;
    return QueryHoursTaken(ReasonID, fromDate, toDate);
}

QString GetPolicyYearBasis(const AccrualEmployee &employee, int ReasonID)
{
    return TAccrualEngine(employee).GetPolicyYearBasis(ReasonID);
}
