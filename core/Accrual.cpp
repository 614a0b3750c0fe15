#include "core/Accrual.h"

#include <QLocale>
#include <algorithm>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/DADataMod.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"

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

// The lookups of one engine, prepared once and reused for every reason asked about.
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
};

namespace {

struct TReasonRow {
    bool Found = false;
    QString Description;
    bool PolicyFlag = false;
};

TReasonRow ReadReason(db::Query &query, int reasonID)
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
    if (toDate < fromDate)
        return 0;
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

int TAccrualEngine::PolicyIDFor(int ReasonID)
{
    TAccrualLookups &l = Lookups();
    l.Assignment.SetParam(QStringLiteral("EmpID"), m_emp.EmpID);
    l.Assignment.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.Assignment.Open();
    if (!l.Assignment.IsEmpty()) {
        const int id = l.Assignment.AsInteger(QStringLiteral("PolicyID"));
        l.Assignment.Close();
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
    return id;
}

bool TAccrualEngine::LoadPolicy(int PolicyID, TAccrualPolicy &policy)
{
    policy = TAccrualPolicy();
    if (PolicyID == 0)
        return false;
    TAccrualLookups &l = Lookups();
    l.Policy.SetParam(QStringLiteral("PolicyID"), PolicyID);
    l.Policy.Open();
    if (l.Policy.IsEmpty()) {
        l.Policy.Close();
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

float TAccrualEngine::CalcAccrual(int ReasonID, bool ForReport, TDate AsOf)
{
    CarriedHours = 0;
    TAccrualLookups &l = Lookups();

    // Opening values: the accrual start, else the hire date with nothing.
    TDate openingDate = m_emp.StartDate;
    float openingHours = 0;
    bool hasStart = false;
    l.AccrualStart.SetParam(QStringLiteral("EmpID"), m_emp.EmpID);
    l.AccrualStart.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.AccrualStart.Open();
    if (!l.AccrualStart.IsEmpty()) {
        hasStart = true;
        openingHours = F(l.AccrualStart.AsFloat(QStringLiteral("AccruedHours")));
        const TDate startDate = FromQDate(l.AccrualStart.AsDate(QStringLiteral("AccrualDate")));
        // A start without a date opens at the hire date.
        if (startDate > 0)
            openingDate = startDate;
    }
    l.AccrualStart.Close();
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
        const TReasonRow reason = ReadReason(l.Reason, ReasonID);
        if (!reason.Found)
            RaiseNoReason(ReasonID);
        if (!hasStart || AsOf < openingDate || !sameYear)
            RaiseNotEligible(reason.Description);
        return openingHours;
    }

    const int policyID = PolicyIDFor(ReasonID);

    const TReasonRow reason = ReadReason(l.Reason, ReasonID);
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
            yearStart = AddYears(-1, yearStart);
    }
    float taken = GetHoursTaken(ReasonID, yearStart, SegStart - 1);

    DaysawayDataMod->qryMemMonthHours.Close();
    try {
        DaysawayDataMod->qryUnloadAccrual.ExecSQL();
        for (db::Query *load : {&DaysawayDataMod->qryLoadAccrual1, &DaysawayDataMod->qryLoadAccrual2}) {
            load->SetParam(QStringLiteral("ReasonID"), ReasonID);
            load->SetParam(QStringLiteral("StartDate"), ToQDate(SegStart));
            load->SetParam(QStringLiteral("EndDate"), ToQDate(SegEnd));
            load->SetParam(QStringLiteral("TempDay"), d);
            load->ExecSQL();
        }
        DaysawayDataMod->qryLoadAccrual3.ExecSQL();
        DaysawayDataMod->qryMemMonthHours.Open();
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

    db::Query &months = DaysawayDataMod->qryMemMonthHours;
    for (months.First(); !months.Eof(); months.Next()) {
        const int yearNo = months.AsInteger(QStringLiteral("YearNo"));
        const int monthNo = months.AsInteger(QStringLiteral("MonthNo"));
        const float h = F(months.AsFloat(QStringLiteral("TotalHours")));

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
    months.Close();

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
    // The band at x; false when none covers.
    auto bandAt = [&](TDate x, int &foundBand, TDate &foundEnd) {
        const int i = Policy.FindBand(MonthDiff(hire, x));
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
        const int i = Policy.FindBand(MonthDiff(hire, OpeningDate) + 1);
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
            total = F(double(total) - GetHoursTaken(reasonID, ys, AddYears(1, ys) - 1));
        }
        int closing = Policy.FindBand(MonthDiff(hire, nextYearStart - 1));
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
            ab(OpeningDate, bandEnd);
            bandChange(bandEnd);
            ab(bandEnd, firstMonthStart);
        } else {
            ab(OpeningDate, firstMonthStart);
        }
        position = firstMonthStart;
        if (position == nextYearStart) {
            if (yearEndAllowed())
                yearEnd();
            nextYearStart = AddMonths(12, nextYearStart);
            if (cu)
                rateAdvance(nextYearStart);
        }
    }

    // The walk
    while (position < limit) {
        TDate next = std::min(nextYearStart, limit);
        if (next > bandEnd && (!cu || MonthDiff(bandEnd, limit) > 0))
            next = bandEnd;
        // Every step must move forward; a cut at or before the position would repeat it for ever.
        if (next <= position)
            break;
        if (MonthDiff(position, next) < 1 && next == limit)
            break;

        if (cu && bandEnd < next) {
            const int whole = MonthDiff(position, bandEnd);
            if (whole > 0) {
                ab(position, bandEnd);
                position = AddMonths(whole, position);
            }
            ab(position, bandEnd);
            position = bandEnd;
            bandChange(bandEnd);
            ab(position, std::min(next, monthStartAfter(position)));
        } else {
            ab(position, next);
        }

        if (next == bandEnd) {
            if (!cu) {
                bandChange(next);
            } else {
                const int dayOfNext = Day(next);
                if (MonthDiff(bandEnd, limit) > 0) {
                    if (MonthDiff(position, next) >= 1 &&
                        Policy.Bands[band].EndMonths - Policy.Bands[band].StartMonths > 1)
                        ab(monthStartOnOrBefore(next), next);
                    bandChange(next);
                    if (dayOfNext != d)
                        ab(next, monthStartAfter(next));
                }
                if (dayOfNext != d)
                    next = monthStartAfter(next);
            }
        }

        if (next == nextYearStart) {
            if (yearEndAllowed())
                yearEnd();
            if (cu)
                nextYearStart = NearestValidDate(Year(next) + 1, Month(next), Day(next));
            else
                nextYearStart = NearestValidDate(Year(next) + 1, hireMonth, hireDay);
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
        if (endDate > position && Day(endDate) != d) {
            if (cu && bandEnd < endDate) {
                const TDate from = code == 'C' ? EncodeDate(Year(bandEnd), Month(bandEnd), 1) : position;
                ab(from, bandEnd);
                bandChange(bandEnd);
                ab(bandEnd, endDate + 1);
            } else {
                ab(position, endDate + 1);
            }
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
    return TAccrualEngine(AccrualEmployee()).GetHoursTaken(ReasonID, fromDate, toDate);
}

QString GetPolicyYearBasis(const AccrualEmployee &employee, int ReasonID)
{
    return TAccrualEngine(employee).GetPolicyYearBasis(ReasonID);
}
