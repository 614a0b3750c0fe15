#include "core/accrual/Accrual.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "core/AppGlobals.h"
#include "core/accrual/AccrualComputation.h"
#include "core/accrual/MemDaysaway.h"
#include "core/data/DADataMod.h"
#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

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

} // namespace

TYearBasis YearBasisOf(const QString &accrualCode)
{
    if (accrualCode == QLatin1String("C"))
        return TYearBasis::Calendar;
    if (accrualCode == QLatin1String("A"))
        return TYearBasis::Anniversary;
    return TYearBasis::User;
}

QString YearBasisName(TYearBasis basis)
{
    switch (basis) {
    case TYearBasis::Calendar: return QStringLiteral("Cal");
    case TYearBasis::Anniversary: return QStringLiteral("Anniv");
    case TYearBasis::User: break;
    }
    return QStringLiteral("User");
}

TDate YearStartIn(TYearBasis basis, int year, TDate anniversary)
{
    switch (basis) {
    case TYearBasis::Calendar: return EncodeDate(year, 1, 1);
    case TYearBasis::Anniversary: return NearestValidDate(year, Month(anniversary), Day(anniversary));
    case TYearBasis::User: break;
    }
    return NearestValidDate(year, UserYearMonth, UserYearDay);
}

TBenefitYear BenefitYearHolding(TYearBasis basis, TDate asOf, TDate anniversary)
{
    TBenefitYear year;
    year.Basis = basis;
    // Without a hire date there is no anniversary: the calendar year stands in.
    if (basis == TYearBasis::Anniversary && anniversary == 0)
        basis = TYearBasis::Calendar;
    // Each year starts on its own configured start (a 29 February start is 28 February in common
    // years and 29 February again in leap years) and ends the day before the next one.
    int startYear = Year(asOf);
    year.Start = YearStartIn(basis, startYear, anniversary);
    if (year.Start > asOf)
        year.Start = YearStartIn(basis, --startYear, anniversary);
    year.End = YearStartIn(basis, startYear + 1, anniversary) - 1;
    return year;
}

TBenefitYear BenefitYearOf(TYearBasis basis, TDate asOf, TDate empStart, TDate empEnd)
{
    TBenefitYear year = BenefitYearHolding(basis, asOf, empStart);
    if (empStart != 0 && year.Start < empStart)
        year.Start = empStart;
    if (empEnd != 0 && empEnd < year.End)
        year.End = empEnd;
    return year;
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
    QByteArray Date; // the text as stored; left empty for a plain date read straight into memory
    bool HoursNull = true;
    double Hours = 0;
    // A plain date ("yyyy-mm-dd" naming a real day of the years 1 to 9999) as a day number and its parts.
    bool Plain = false;
    TDate Day = 0;
    int DayYear = 0;
    int DayMonth = 0;
    int DayOfMonth = 0;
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

// Marks a row whose date text is plain, with its day number and parts.
void MarkPlain(TAccrualEngine::TLeaveRow &row, const char *text, qsizetype size)
{
    row.Plain = PlainDateParts(text, size, row.DayYear, row.DayMonth, row.DayOfMonth);
    if (row.Plain)
        row.Day = EncodeDate(row.DayYear, row.DayMonth, row.DayOfMonth);
}

// The row's date text as stored (a plain date read into memory keeps only its day).
QByteArray RowDateText(const TAccrualEngine::TLeaveRow &row)
{
    return row.Plain && row.Date.isEmpty() ? DateText(row.Day) : row.Date;
}

// A bound date whose text is plain compares with plain date texts as its day number does.
bool PlainBound(TDate date)
{
    const int year = Year(date);
    return year >= 1 && year <= 9999;
}

// The rows of `reason` from `from` to `to` in leave held in (reason, date) order with every reason a
// number and every date plain.
std::pair<qsizetype, qsizetype> PlainRange(const QList<TAccrualEngine::TLeaveRow> &leave, double reason, TDate from,
                                           TDate to)
{
    using Row = TAccrualEngine::TLeaveRow;
    const auto first = std::lower_bound(leave.cbegin(), leave.cend(), std::make_pair(reason, from),
                                        [](const Row &row, const std::pair<double, TDate> &key) {
                                            return row.Reason < key.first ||
                                                   (row.Reason == key.first && row.Day < key.second);
                                        });
    const auto last = std::upper_bound(first, leave.cend(), std::make_pair(reason, to),
                                       [](const std::pair<double, TDate> &key, const Row &row) {
                                           return key.first < row.Reason ||
                                                  (key.first == row.Reason && key.second < row.Day);
                                       });
    return {first - leave.cbegin(), last - leave.cbegin()};
}

} // namespace

// The data file as the file system shows it: a file put in its place (a restore) or written by any
// copy of the program differs.
struct TDataFileState {
    bool Found = false;
    unsigned long long Inode = 0;
    long long Size = 0;
    long long Seconds = 0;
    long long Nanoseconds = 0;
    bool operator==(const TDataFileState &other) const = default;
};

TDataFileState DataFileState(const db::Database &database)
{
    TDataFileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(database.DataFilePath()).constData(), &info) == 0) {
        state.Found = true;
        state.Inode = info.st_ino;
        state.Size = info.st_size;
        state.Seconds = info.st_mtim.tv_sec;
        state.Nanoseconds = info.st_mtim.tv_nsec;
    }
    return state;
}

// The organisation's reasons and policies with their bands, as every employee's figures read them: read
// once and kept for as long as the data file is unchanged (OrganisationLookups).
struct TOrganisationLookups {
    bool Read = false;
    const TDaysawayDataMod *DataMod = nullptr;
    db::WriteStamp Stamp;
    long long DataVersion = 0;
    TDataFileState File;
    QHash<int, TReasonRow> Reasons;                     // by reason
    QHash<int, std::optional<TAccrualPolicy>> Policies; // by policy
    QHash<int, int> DefaultPolicies;                    // reason -> its default policy
};
const TOrganisationLookups &OrganisationLookups(db::Database &database);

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

    // Everything one employee's figures can ask for, read at once (Preload): then a reason, start or
    // policy missing from the hashes is missing from the tables, and nothing is asked one by one.
    bool Preloaded = false;
    int PreloadedEmpID = 0;
    QHash<int, int> Assignments;     // reason -> the employee's policy
    QHash<int, int> DefaultPolicies; // reason -> its default policy

    void Preload(db::Database &database, int empID);

    // MemDaysaway in the order of its primary key, which is the order the summing query adds in,
    // so every sum comes out to the same bit. Read again once anything on the connection wrote.
    bool LeaveRead = false;
    db::WriteStamp LeaveStamp;
    QList<TAccrualEngine::TLeaveRow> Leave;
    // Every reason a number and every date plain: a range is found by binary search.
    bool LeavePlain = false;
    // The leave was read straight from the entries (LoadEmployeeLeave), not from MemDaysaway; the
    // computation holding it reads it again once anything is written.
    bool LeaveInMemory = false;

    bool LeaveCurrent(const db::Session &session) const
    {
        return LeaveRead && LeaveStamp == db::CurrentWriteStamp(session);
    }
};

namespace {

// The rows as both the one-by-one lookups and the reading at once take them, so that both give the
// same values to the bit.
TAccrualEngine::TAccrualStart StartRow(const db::Query &query)
{
    TAccrualEngine::TAccrualStart start;
    start.Found = true;
    start.Hours = F(query.AsFloat(QStringLiteral("AccruedHours")));
    start.Date = FromQDate(query.AsDate(QStringLiteral("AccrualDate")));
    return start;
}

TReasonRow ReasonRow(const db::Query &query)
{
    TReasonRow row;
    row.Found = true;
    row.Description = query.AsString(QStringLiteral("Reason"));
    row.PolicyFlag = query.AsBoolean(QStringLiteral("PolicyFlag"));
    return row;
}

// A policy without its bands.
TAccrualPolicy PolicyRow(const db::Query &query)
{
    TAccrualPolicy policy;
    policy.PolicyID = query.AsInteger(QStringLiteral("PolicyID"));
    policy.ReasonID = query.AsInteger(QStringLiteral("ReasonID"));
    policy.AccrualCode = query.AsString(QStringLiteral("AccrualCode"));
    policy.ValidateCode = query.AsString(QStringLiteral("ValidateCode"));
    policy.RateIncrease = query.AsString(QStringLiteral("RateIncrease"));
    return policy;
}

TAccrualBand BandRow(const db::Query &query)
{
    TAccrualBand band;
    band.StartMonths = query.AsInteger(QStringLiteral("StartMonths"));
    band.EndMonths = query.AsInteger(QStringLiteral("EndMonths"));
    band.EarnedHours = F(query.AsFloat(QStringLiteral("EarnedHours")));
    band.CarryOverHours = F(query.AsFloat(QStringLiteral("CarryOverHours")));
    band.MaximumHours = F(query.AsFloat(QStringLiteral("MaximumHours")));
    return band;
}

} // namespace

void TAccrualLookups::Preload(db::Database &database, int empID)
{
    // The same values the one-by-one lookups read, in the same order: a policy's bands by StartMonths,
    // and of the policies marked as default the last in id order.
    db::Query starts(database);
    starts.AddLine(QStringLiteral("select ReasonID, AccrualDate, AccruedHours from EmpAccrual where EmpID = :EmpID"));
    starts.SetParam(QStringLiteral("EmpID"), empID);
    starts.Open();
    for (starts.First(); !starts.Eof(); starts.Next())
        Starts.insert(starts.AsInteger(QStringLiteral("ReasonID")), StartRow(starts));
    starts.Close();

    db::Query assigned(database);
    assigned.AddLine(QStringLiteral("select ReasonID, PolicyID from EmpBenefit where EmpID = :EmpID"));
    assigned.SetParam(QStringLiteral("EmpID"), empID);
    assigned.Open();
    for (assigned.First(); !assigned.Eof(); assigned.Next())
        Assignments.insert(assigned.AsInteger(QStringLiteral("ReasonID")),
                           assigned.AsInteger(QStringLiteral("PolicyID")));
    assigned.Close();

    const TOrganisationLookups &organisation = OrganisationLookups(database);
    Reasons = organisation.Reasons;
    Policies = organisation.Policies;
    DefaultPolicies = organisation.DefaultPolicies;

    Preloaded = true;
    PreloadedEmpID = empID;
}

namespace {

TOrganisationLookups ReadOrganisationLookups(db::Database &database)
{
    TOrganisationLookups read;
    db::Query reasons(database);
    reasons.AddLine(QStringLiteral("select ReasonID, Reason, PolicyFlag from Reason"));
    reasons.Open();
    for (reasons.First(); !reasons.Eof(); reasons.Next())
        read.Reasons.insert(reasons.AsInteger(QStringLiteral("ReasonID")), ReasonRow(reasons));
    reasons.Close();

    db::Query policies(database);
    policies.AddLine(QStringLiteral("select PolicyID, ReasonID, AccrualCode, ValidateCode, RateIncrease, DefaultPolicy "
                                    "from BenefitPolicy order by PolicyID"));
    policies.Open();
    for (policies.First(); !policies.Eof(); policies.Next()) {
        const TAccrualPolicy policy = PolicyRow(policies);
        if (policies.AsBoolean(QStringLiteral("DefaultPolicy")))
            read.DefaultPolicies.insert(policy.ReasonID, policy.PolicyID);
        read.Policies.insert(policy.PolicyID, policy);
    }
    policies.Close();

    db::Query bands(database);
    bands.AddLine(QStringLiteral("select PolicyID, StartMonths, EndMonths, EarnedHours, CarryOverHours, MaximumHours "
                                 "from BenefitDetail order by PolicyID, StartMonths"));
    bands.Open();
    for (bands.First(); !bands.Eof(); bands.Next()) {
        const auto policy = read.Policies.find(bands.AsInteger(QStringLiteral("PolicyID")));
        if (policy == read.Policies.end())
            continue; // bands of a policy that is gone are never read
        (*policy)->Bands << BandRow(bands);
    }
    bands.Close();
    return read;
}

} // namespace

const TOrganisationLookups &OrganisationLookups(db::Database &database)
{
    // What was read stays good while nothing was written on this connection, no other connection
    // committed a change to the data file, and the file is the same file, unchanged, since.
    static TOrganisationLookups kept;
    db::Session &session = database.GetSession();
    const db::WriteStamp stamp = db::CurrentWriteStamp(session);
    const TDataFileState file = DataFileState(database);
    long long version = 0;
    {
        db::Cursor cursor(session, QStringLiteral("PRAGMA %1.data_version").arg(database.QuotedSchema()));
        if (cursor.Next())
            version = cursor.AsInt64(0);
    }
    if (kept.Read && file.Found && kept.DataMod == DaysawayDataMod && kept.Stamp == stamp &&
        kept.DataVersion == version && kept.File == file)
        return kept;
    kept = ReadOrganisationLookups(database);
    kept.Read = true;
    kept.File = file;
    kept.DataMod = DaysawayDataMod;
    kept.Stamp = stamp;
    kept.DataVersion = version;
    return kept;
}

namespace {

TReasonRow QueryReason(db::Query &query, int reasonID)
{
    TReasonRow row;
    query.SetParam(QStringLiteral("ReasonID"), reasonID);
    query.Open();
    if (!query.IsEmpty())
        row = ReasonRow(query);
    query.Close();
    return row;
}

TReasonRow ReadReason(TAccrualLookups &lookups, int reasonID)
{
    const auto found = lookups.Reasons.constFind(reasonID);
    if (found != lookups.Reasons.cend())
        return found.value();
    if (lookups.Preloaded)
        return TReasonRow();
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

TAccrualEngine::TAccrualEngine(const AccrualEmployee &employee, std::shared_ptr<TAccrualLookups> lookups)
    : m_emp(employee), m_lookups(std::move(lookups))
{
}

TAccrualEngine::~TAccrualEngine() = default;

TAccrualLookups &TAccrualEngine::Lookups()
{
    if (!m_lookups)
        m_lookups = std::make_shared<TAccrualLookups>(DaysawayDataMod->DaysawayDB);
    return *m_lookups;
}

TDate TAccrualEngine::ServiceStart() const
{
    // Without a hire date the service is counted from the opening date.
    return m_emp.StartDate > 0 ? m_emp.StartDate : m_openingDate;
}

int TAccrualEngine::AccrualDay(TYearBasis basis) const
{
    switch (basis) {
    case TYearBasis::Calendar: return 1;
    case TYearBasis::Anniversary: return Day(ServiceStart());
    case TYearBasis::User: break;
    }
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
    if (l.LeaveInMemory || l.LeaveCurrent(session))
        return l.Leave;
    l.LeaveRead = false;
    l.LeavePlain = false;
    l.Leave.clear();
    try {
        db::Cursor cursor(session, QStringLiteral("select ReasonID, WeekDate, Hours from Memory.MemDaysaway "
                                                  "order by ReasonID, WeekDate, EmpID"));
        while (cursor.Next()) {
            TLeaveRow row;
            row.ReasonIsNumber = cursor.IsNumber(0);
            row.Reason = row.ReasonIsNumber ? cursor.AsDouble(0) : 0;
            row.DateIsText = cursor.KindOf(1) == db::Cursor::Kind::Text;
            if (row.DateIsText) {
                row.Date = cursor.AsText(1);
                MarkPlain(row, row.Date.constData(), row.Date.size());
            }
            row.HoursNull = cursor.KindOf(2) == db::Cursor::Kind::Null;
            row.Hours = row.HoursNull ? 0 : cursor.AsDouble(2);
            l.Leave << row;
        }
    } catch (...) {
        l.Leave.clear();
        throw;
    }
    l.LeavePlain = std::all_of(l.Leave.cbegin(), l.Leave.cend(),
                               [](const TLeaveRow &row) { return row.ReasonIsNumber && row.Plain; });
    l.LeaveRead = true;
    l.LeaveStamp = db::CurrentWriteStamp(session);
    return l.Leave;
}

float TAccrualEngine::SumTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    if (toDate < fromDate)
        return 0;
    const QList<TLeaveRow> &leave = Leave();

    // sum(Hours) over ReasonID = :ReasonID and WeekDate between :StartDate and :EndDate, added in
    // the same order and in double as the engine adds; no row with hours gives NULL, read as 0.
    const double reason = ReasonID;
    double sum = 0;
    bool any = false;
    const auto add = [&](const TLeaveRow &row) {
        if (!row.HoursNull) {
            sum += row.Hours;
            any = true;
        }
    };
    if (Lookups().LeavePlain && PlainBound(fromDate) && PlainBound(toDate)) {
        const auto [first, last] = PlainRange(leave, reason, fromDate, toDate);
        for (qsizetype i = first; i < last; ++i)
            add(leave[i]);
        return any ? F(sum) : 0.0f;
    }
    const QByteArray from = DateText(fromDate);
    const QByteArray to = DateText(toDate);
    for (const TLeaveRow &row : leave) {
        if (!row.ReasonIsNumber || row.Reason != reason || !row.DateIsText)
            continue;
        const QByteArray date = RowDateText(row);
        if (date < from || to < date)
            continue;
        add(row);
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
    const double reason = ReasonID;
    // The rows of the reason within the segment, in key order.
    QVarLengthArray<const TLeaveRow *, 64> rows;
    if (Lookups().LeavePlain && PlainBound(SegStart) && PlainBound(SegEnd)) {
        const auto [first, last] = PlainRange(leave, reason, SegStart, SegEnd);
        for (qsizetype i = first; i < last; ++i)
            rows.append(&leave[i]);
    } else {
        const QByteArray from = DateText(SegStart);
        const QByteArray to = DateText(SegEnd);
        for (const TLeaveRow &row : leave) {
            if (!row.ReasonIsNumber || row.Reason != reason)
                continue;
            if (!row.DateIsText)
                continue; // never between two texts
            const QByteArray date = RowDateText(row);
            if (date < from || to < date)
                continue;
            if (!row.Plain)
                return false;
            rows.append(&row);
        }
    }
    struct TMonth {
        int YearNo;
        int MonthNo;
        bool Any = false;
        double Sum = 0;
    };
    QVarLengthArray<TMonth, 32> found; // in (year, month) order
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
        for (const TLeaveRow *row : rows) {
            if ((row->DayOfMonth < AccrualDay) != early)
                continue;
            int yearNo = row->DayYear;
            int monthNo = row->DayMonth - (early ? 1 : 0);
            if (monthNo == 0) {
                monthNo = 12;
                yearNo -= 1;
            }
            TMonth &month = monthOf(yearNo, monthNo);
            if (!row->HoursNull) {
                month.Sum += row->Hours;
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
    if (l.Preloaded && l.PreloadedEmpID == m_emp.EmpID) {
        const auto assigned = l.Assignments.constFind(ReasonID);
        const int id = assigned != l.Assignments.cend() ? assigned.value() : l.DefaultPolicies.value(ReasonID, 0);
        l.PolicyIDs.insert(ReasonID, id);
        return id;
    }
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
    if (l.Preloaded)
        return false;
    db::ReadScope scope(DaysawayDataMod->DaysawayDB);
    l.Policy.SetParam(QStringLiteral("PolicyID"), PolicyID);
    l.Policy.Open();
    if (l.Policy.IsEmpty()) {
        l.Policy.Close();
        scope.End();
        l.Policies.insert(PolicyID, std::nullopt);
        return false;
    }
    policy = PolicyRow(l.Policy);
    policy.PolicyID = PolicyID;
    l.Policy.Close();

    l.Bands.SetParam(QStringLiteral("PolicyID"), PolicyID);
    l.Bands.Open();
    for (l.Bands.First(); !l.Bands.Eof(); l.Bands.Next())
        policy.Bands << BandRow(l.Bands);
    l.Bands.Close();
    scope.End();
    l.Policies.insert(PolicyID, policy);
    return true;
}

TYearBasis TAccrualEngine::GetPolicyYearBasis(int ReasonID)
{
    if (!m_emp.Eligible)
        return TYearBasis::Calendar;
    TAccrualPolicy policy;
    // A policy without bands is answered like no policy at all, on the calendar year.
    if (!LoadPolicy(PolicyIDFor(ReasonID), policy) || policy.Bands.isEmpty())
        return TYearBasis::Calendar;
    return YearBasisOf(policy.AccrualCode);
}

TBenefitYear TAccrualEngine::BenefitYear(int ReasonID, TDate AsOf)
{
    return BenefitYearOf(GetPolicyYearBasis(ReasonID), AsOf, m_emp.StartDate, m_emp.EndDate);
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
    if (l.Preloaded && l.PreloadedEmpID == m_emp.EmpID)
        return start;
    l.AccrualStart.SetParam(QStringLiteral("EmpID"), m_emp.EmpID);
    l.AccrualStart.SetParam(QStringLiteral("ReasonID"), ReasonID);
    l.AccrualStart.Open();
    if (!l.AccrualStart.IsEmpty())
        start = StartRow(l.AccrualStart);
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
    if (hasStart && accrualDate == YearStartIn(basis, Year(accrualDate), ServiceStart()))
        CarriedHours = openingHours;

    const TDate rangeEnd = RangeEnd(policy, ForReport, end);
    return F(Walk(basis, policy, openingHours, openingDate, rangeEnd, AsOf));
}

// ---------------------------------------------------------------------------------------------------
// Band accrual

float TAccrualEngine::PartialMonthFraction(TYearBasis basis, TDate a, TDate b) const
{
    const int da = Day(a);
    const int db = Day(b);
    if (basis == TYearBasis::Calendar) {
        if (da != 1 && db == 1)
            return F((31.0 - da) / 30.0);
    } else {
        const int h = AccrualDay(basis);
        if (da != h && db == h && da > h)
            return F((31.0 - da + h - 1) / 30.0);
    }
    return F(double(b - a) / 30.0);
}

void TAccrualEngine::AccrueBand(float &RunningTotal, float &Balance, TYearBasis basis, const TAccrualBand &Band,
                                int ReasonID, TDate SegStart, TDate SegEnd)
{
    if (SegEnd < SegStart)
        return;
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

    const int d = AccrualDay(basis);
    TDate yearStart = YearStartIn(basis, Year(SegStart), ServiceStart());
    if (yearStart > SegStart)
        yearStart = YearStartIn(basis, Year(SegStart) - 1, ServiceStart());
    float taken = GetHoursTaken(ReasonID, yearStart, SegStart - 1);

    // The segment's leave by accrual month: leave before the accrual day belongs to the month before.
    QList<TMonthHours> monthRows;
    const bool summed = MonthTotals(ReasonID, SegStart, SegEnd, d, monthRows);

    // Leave held in memory never needs the scratch table: its dates are all plain.
    if (!summed || (!m_scratchEmptied && !Lookups().LeaveInMemory)) {
        // The month table is the engine's own scratch, read only here and emptied before each use;
        // with the months summed from the leave in hand it is only emptied once per engine, so that
        // a scratch table that cannot be used fails the first capped band whatever the dates.
        // Filling it leaves MemDaysaway as it was, so the reading of the leave stays good across it
        // when it was good before. An engine error passes to the caller: a total without some
        // months' leave would be wrong.
        db::Query &months = DaysawayDataMod->qryMemMonthHours;
        months.Close();
        TAccrualLookups &l = Lookups();
        const db::Session &session = DaysawayDataMod->DaysawayDB.GetSession();
        const bool leaveCurrent = l.LeaveCurrent(session);
        DaysawayDataMod->qryUnloadAccrual.ExecSQL();
        m_scratchEmptied = true;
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
            l.LeaveStamp = db::CurrentWriteStamp(session);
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
            RunningTotal = F(RunningTotal + earned / 12 * PartialMonthFraction(basis, SegStart, g));
        if (double(RunningTotal) - taken > maximum)
            RunningTotal = F(maximum + taken);
        Balance = F(double(RunningTotal) - taken);
        taken = F(double(taken) + h);

        const bool wholeMonth = MonthDiff(g, SegEnd) >= 1;
        const float j = wholeMonth ? F(earned / 12) : F(earned / 12 * PartialMonthFraction(basis, g, SegEnd));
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
        const float j = m >= 1 ? F(m * earned / 12) : F(PartialMonthFraction(basis, SegStart, SegEnd) * earned / 12);
        const float room = F(maximum - Balance);
        const float inc = room >= j ? j : room;
        RunningTotal = F(double(RunningTotal) + inc);
        Balance = F(double(Balance) + inc);
    }
}

// ---------------------------------------------------------------------------------------------------
// The benefit-year walk

namespace {

// One walk over an employee's service for one policy, from the opening date to the range end: cut into
// segments at benefit-year starts, band ends and accrual-month starts, each earned by AccrueBand, and at
// each benefit-year end the year's leave subtracted and the total cut to the carry-over. The three bases
// share the walk; where they differ is switched on the basis.
class TBenefitYearWalk {
public:
    TBenefitYearWalk(TAccrualEngine &engine, TYearBasis basis, const TAccrualPolicy &policy, TDate serviceStart,
                     int accrualDay, float openingHours, TDate openingDate, TDate rangeEnd, TDate asOf)
        : m_engine(engine), m_policy(policy), m_basis(basis),
          m_cu(m_basis != TYearBasis::Anniversary), m_hire(serviceStart),
          m_d(accrualDay), m_endDate(engine.Employee().EndDate), m_lastBand(int(policy.Bands.size()) - 1),
          m_openingDate(openingDate), m_asOf(asOf), m_rangeEnd(rangeEnd), m_total(openingHours),
          m_balance(openingHours), m_position(openingDate), m_band(m_lastBand)
    {
    }

    float Run()
    {
        Init();
        FirstPartialMonth();
        while (m_position < m_limit && Step()) {
        }
        if (m_leaver)
            LeaversLastPiece();
        return m_total;
    }

private:
    void Init();
    void FirstPartialMonth();
    bool Step();
    TDate PassBandEnd(TDate next);
    void CrossYearStart();
    void YearEnd();
    void LeaversLastPiece();

    bool BandAt(TDate x, int &foundBand, TDate &foundEnd) const;
    void BandChange(TDate x);
    void RateAdvance();
    void Accrue(TDate a, TDate b)
    {
        m_engine.AccrueBand(m_total, m_balance, m_basis, m_policy.Bands[m_band], m_policy.ReasonID, a, b);
    }
    TDate AccrueAcrossBandEnd(TDate a, TDate b);
    float HoursTaken(TDate from, TDate to) { return m_engine.GetHoursTaken(m_policy.ReasonID, from, to); }

    TDate YearStartIn(int y) const { return ::YearStartIn(m_basis, y, m_hire); }
    TDate YearStartOnOrBefore(TDate x) const
    {
        const TDate start = YearStartIn(Year(x));
        return start > x ? YearStartIn(Year(x) - 1) : start;
    }
    TDate MonthStartOnOrBefore(TDate x) const
    {
        const TDate start = NearestValidDate(Year(x), Month(x), m_d);
        return start > x ? NearestValidDate(Year(x), Month(x) - 1, m_d) : start;
    }
    // Whole months from the position pass the last accrual-month start before x.
    bool WholeMonthsPassMonthStart(TDate x) const
    {
        const int whole = MonthDiff(m_position, x);
        return whole >= 1 && AddMonths(whole, m_position) > MonthStartOnOrBefore(x);
    }
    TDate MonthStartAfter(TDate x) const
    {
        const TDate start = NearestValidDate(Year(x), Month(x), m_d);
        return start > x ? start : NearestValidDate(Year(x), Month(x) + 1, m_d);
    }
    TDate BandEndOf(int band) const
    {
        const TDate e = AddMonths(m_policy.Bands[band].EndMonths, m_hire);
        return e > 0 ? e : FarEnd;
    }
    // Months of service at x; an accrual start before the hire date has served none yet.
    int ServiceMonths(TDate x) const { return std::max(0, MonthDiff(m_hire, x)); }

    TAccrualEngine &m_engine;
    const TAccrualPolicy &m_policy;
    const TYearBasis m_basis;
    const bool m_cu; // calendar and user years share the band-change pieces
    const TDate m_hire;
    const int m_d; // the accrual day
    const TDate m_endDate;
    const int m_lastBand;
    const TDate m_openingDate;
    const TDate m_asOf;
    TDate m_rangeEnd;
    TDate m_limit = 0;     // where the month-by-month walk stops
    bool m_leaver = false; // the end date falls before the range end

    float m_total;
    float m_balance;
    TDate m_position;
    bool m_firstYear = true;
    int m_band;
    TDate m_bandEnd = FarEnd;
    TDate m_nextYearStart = 0;
};

void TBenefitYearWalk::Init()
{
    const TDate opening = m_openingDate;
    if (m_basis == TYearBasis::Calendar) {
        m_nextYearStart = EncodeDate(Year(opening) + 1, 1, 1);
    } else {
        m_nextYearStart = YearStartIn(Year(opening));
        if (m_nextYearStart <= opening)
            m_nextYearStart = YearStartIn(Year(opening) + 1);
    }

    m_limit = m_rangeEnd;
    m_leaver = m_endDate > 0 && m_endDate < m_limit;
    if (m_leaver) {
        m_limit = MonthStartOnOrBefore(m_endDate);
        m_rangeEnd = m_endDate + 1;
    }

    if (!BandAt(opening, m_band, m_bandEnd)) {
        m_band = m_lastBand;
        m_bandEnd = FarEnd;
    }
    if (opening > m_bandEnd) {
        const int i = m_policy.FindBand(ServiceMonths(opening) + 1);
        m_band = i >= 0 ? i : m_lastBand;
        m_bandEnd = i >= 0 ? BandEndOf(i) : FarEnd;
    }
    if (m_cu)
        RateAdvance();
}

// From the opening date to the first accrual-month start after it.
void TBenefitYearWalk::FirstPartialMonth()
{
    TDate firstMonthStart = NearestValidDate(Year(m_openingDate), Month(m_openingDate), m_d);
    if (firstMonthStart < m_openingDate)
        firstMonthStart = NearestValidDate(Year(m_openingDate), Month(m_openingDate) + 1, m_d);
    if (m_openingDate == firstMonthStart || m_rangeEnd < firstMonthStart)
        return;
    if (m_cu && m_bandEnd < firstMonthStart)
        AccrueAcrossBandEnd(m_openingDate, firstMonthStart);
    else
        Accrue(m_openingDate, firstMonthStart);
    m_position = firstMonthStart;
    if (m_position == m_nextYearStart)
        CrossYearStart();
}

// One segment: from the position to the next year start, band end or the limit, whichever comes first.
// False when the walk is over.
bool TBenefitYearWalk::Step()
{
    TDate next = std::min(m_nextYearStart, m_limit);
    if (next > m_bandEnd && (!m_cu || MonthDiff(m_bandEnd, m_limit) > 0))
        next = m_bandEnd;
    // Every step must move forward; a cut before the position would repeat it for ever. A band
    // ending right on the position, or behind it (a one-month band from a clamped month start ends
    // before the month start its first piece ran to), is an empty step: the band changes at its end,
    // the new band pays from there up to the position, and the walk goes on.
    if ((next < m_position || next == m_position) && next != m_bandEnd)
        return false;
    if (MonthDiff(m_position, next) < 1 && next == m_limit)
        return false;

    if (m_cu && m_bandEnd < next) {
        const int whole = MonthDiff(m_position, m_bandEnd);
        if (whole > 0) {
            Accrue(m_position, m_bandEnd);
            m_position = AddMonths(whole, m_position);
        }
        m_position = AccrueAcrossBandEnd(m_position, std::min(next, MonthStartAfter(m_bandEnd)));
    } else if (m_cu && next == m_bandEnd && MonthDiff(m_bandEnd, m_limit) > 0 && WholeMonthsPassMonthStart(next)) {
        // From a clamped month start (the 28th of February for an accrual day of 31, say) whole months
        // reach past the last month start before the band end; the piece from that month start to the
        // band end is earned when the band changes, so the whole months stop at that month start.
        Accrue(m_position, MonthStartOnOrBefore(next));
    } else {
        Accrue(m_position, next);
    }

    if (next == m_bandEnd)
        next = PassBandEnd(next);
    if (next == m_nextYearStart)
        CrossYearStart();
    m_position = std::max(m_position, next);
    return true;
}

// The segment ended on the band end: the next band takes over. Returns where the walk goes on.
TDate TBenefitYearWalk::PassBandEnd(TDate next)
{
    if (!m_cu) {
        BandChange(next);
        return next;
    }
    // A band end off the accrual day is followed to the next accrual-month start with the new band;
    // never past the year start or the limit, which are month starts also when their day is clamped
    // to a short month's end.
    const bool toMonthStart = Day(next) != m_d && next != m_nextYearStart && next != m_limit;
    if (MonthDiff(m_bandEnd, m_limit) > 0) {
        const TAccrualBand &band = m_policy.Bands[m_band];
        // The piece of the last month before the band end, at the old rate: the segment up to the band
        // end earned whole months only, or stopped at that month start. A one-month band held for a
        // month or more (the band of an accrual start before the hire date, or one from a clamped month
        // start) has that piece as well.
        const TDate lastMonthStart = MonthStartOnOrBefore(next);
        const bool heldOverAMonth = band.EndMonths - band.StartMonths > 1
                                    || (lastMonthStart > m_position && lastMonthStart < next)
                                    || WholeMonthsPassMonthStart(next);
        if (MonthDiff(m_position, next) >= 1 && heldOverAMonth)
            Accrue(lastMonthStart, next);
        BandChange(next);
        if (toMonthStart)
            Accrue(next, MonthStartAfter(next));
    }
    return toMonthStart ? MonthStartAfter(next) : next;
}

// The walk reached the next benefit-year start: the year closes, unless the walk ends right there
// for someone still employed, and the next year begins.
void TBenefitYearWalk::CrossYearStart()
{
    if (!(m_limit == m_nextYearStart && !m_leaver))
        YearEnd();
    m_nextYearStart = YearStartIn(Year(m_nextYearStart) + 1);
    if (m_cu)
        RateAdvance();
}

// The year's leave comes off, and what is left is cut to the closing band's carry-over.
void TBenefitYearWalk::YearEnd()
{
    if (m_firstYear) {
        m_total = F(double(m_total) - HoursTaken(YearStartIn(Year(m_nextYearStart) - 1), m_nextYearStart - 1));
        m_firstYear = false;
    } else if (m_basis == TYearBasis::Calendar) {
        const int y = Year(m_position);
        m_total = F(double(m_total) - HoursTaken(EncodeDate(y, 1, 1), EncodeDate(y, 12, 31)));
    } else {
        const TDate ys = YearStartOnOrBefore(m_position);
        m_total = F(double(m_total) - HoursTaken(ys, YearStartIn(Year(ys) + 1) - 1));
    }
    int closing = m_policy.FindBand(ServiceMonths(m_nextYearStart - 1));
    if (closing < 0)
        closing = m_lastBand;
    const float carryOver = m_policy.Bands[closing].CarryOverHours;
    if (carryOver == 0) {
        m_engine.CarriedHours = 0;
        m_total = 0;
    } else {
        if (m_total > carryOver)
            m_total = carryOver;
        m_engine.CarriedHours = m_total;
    }
    m_balance = m_total;
}

// A leaver's final piece and final year. The leave of the final year is subtracted also when the
// walk ended right on the end date (an end date on an accrual-month start, or the day before one):
// otherwise that year's leave would never come off.
void TBenefitYearWalk::LeaversLastPiece()
{
    if (m_nextYearStart < m_rangeEnd)
        throw EAccrualExpiredError(QStringLiteral("The final Period CutOff Date - ") + ShortDate(m_nextYearStart) +
                                   QStringLiteral(" is less than the End Range") + QStringLiteral(" Date - ") +
                                   ShortDate(m_rangeEnd));
    // Every leaver earns through the end date, the last day worked, also one on an accrual-month
    // start; a band ending by then gives that day on the new band's rate.
    if (m_endDate >= m_position) {
        if (m_cu && m_bandEnd <= m_endDate)
            AccrueAcrossBandEnd(m_position, m_endDate + 1);
        else
            Accrue(m_position, m_endDate + 1);
    }
    if (m_nextYearStart <= m_asOf) {
        const TDate ys = m_basis == TYearBasis::Calendar ? EncodeDate(Year(m_position), 1, 1)
                                                         : YearStartOnOrBefore(m_position);
        m_total = F(double(m_total) - HoursTaken(ys, m_endDate + 1));
        m_engine.CarriedHours = m_total;
    }
}

// The band at x; false when none covers.
bool TBenefitYearWalk::BandAt(TDate x, int &foundBand, TDate &foundEnd) const
{
    const int i = m_policy.FindBand(ServiceMonths(x));
    if (i < 0)
        return false;
    foundBand = i;
    foundEnd = BandEndOf(i);
    return true;
}

void TBenefitYearWalk::BandChange(TDate x)
{
    if (!BandAt(x, m_band, m_bandEnd))
        m_bandEnd = FarEnd;
}

// With rates rising at the band end ("B"), a band ending before the next year start gives way now.
void TBenefitYearWalk::RateAdvance()
{
    if (m_policy.RateIncrease == QLatin1String("B") && m_bandEnd < m_nextYearStart) {
        if (!BandAt(m_bandEnd, m_band, m_bandEnd)) {
            m_band = m_lastBand;
            m_bandEnd = FarEnd;
        }
    }
}

// Accrues [a, b) across the end of the band in force: its rate up to the band end, the next band's from
// there. Returns the date the band changed.
TDate TBenefitYearWalk::AccrueAcrossBandEnd(TDate a, TDate b)
{
    const TDate changeAt = m_bandEnd;
    Accrue(a, changeAt);
    BandChange(changeAt);
    Accrue(changeAt, b);
    return changeAt;
}

} // namespace

float TAccrualEngine::Walk(TYearBasis basis, const TAccrualPolicy &Policy, float OpeningHours, TDate OpeningDate,
                           TDate rangeEnd, TDate AsOf)
{
    if (Policy.Bands.isEmpty() || OpeningDate == 0)
        return OpeningHours;
    if (m_openingDate == 0)
        m_openingDate = OpeningDate;
    return TBenefitYearWalk(*this, basis, Policy, ServiceStart(), AccrualDay(basis), OpeningHours, OpeningDate, rangeEnd,
                            AsOf)
        .Run();
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The computation LoadMemDaysaway began: the employee's lookups read with the leave, the one engine that
// answers from them, and the write stamp after the last thing it did.
struct TComputation {
    const TDaysawayDataMod *DataMod = nullptr;
    int EmpID = 0;
    db::WriteStamp Stamp;
    std::shared_ptr<TAccrualLookups> Lookups;
    std::unique_ptr<TAccrualEngine> Engine;
    // Leave held in memory (LoadEmployeeLeave) is read again for the same employment after a write.
    TDate LeaveStart = 0;
    TDate LeaveEnd = 0;
};

TComputation &Computation()
{
    static TComputation computation;
    return computation;
}

db::Session *ConnectedSession()
{
    db::Database &database = DaysawayDataMod->DaysawayDB;
    return database.IsConnected() ? &database.GetSession() : nullptr;
}

// The computation when it still stands for what is on the connection.
TComputation *CurrentComputation()
{
    TComputation &c = Computation();
    if (!c.Lookups || c.DataMod != DaysawayDataMod)
        return nullptr;
    const db::Session *session = ConnectedSession();
    if (session && c.Stamp != db::CurrentWriteStamp(*session) && c.Lookups->LeaveInMemory) {
        // Nothing else holds that leave: read it again as it now stands.
        LoadEmployeeLeave(c.EmpID, c.LeaveStart, c.LeaveEnd);
        return c.Lookups ? &c : nullptr;
    }
    if (!session || c.Stamp != db::CurrentWriteStamp(*session)) {
        EndAccrualComputation();
        return nullptr;
    }
    return &c;
}

// Runs `work` on the computation's engine for the employee, or on a fresh engine when there is none for
// them. The engine writes only its own scratch table, so what it did leaves the computation standing;
// an engine error ends it.
template <typename Work>
auto WithEngine(const AccrualEmployee &employee, Work work)
{
    TComputation *c = CurrentComputation();
    if (!c || c->EmpID != employee.EmpID) {
        TAccrualEngine engine(employee);
        return work(engine);
    }
    if (!c->Engine || !(c->Engine->Employee() == employee))
        c->Engine = std::make_unique<TAccrualEngine>(employee, c->Lookups);
    const auto restamp = [c] {
        if (const db::Session *session = ConnectedSession())
            c->Stamp = db::CurrentWriteStamp(*session);
        else
            EndAccrualComputation();
    };
    try {
        auto result = work(*c->Engine);
        restamp();
        return result;
    } catch (const db::EngineError &) {
        EndAccrualComputation();
        throw;
    } catch (...) {
        restamp(); // the refusals (not eligible, no accrual, expired) are answers, not failures
        throw;
    }
}

} // namespace

namespace {

// Begins the computation for the employee; `lookups` may hold the leave already.
void BeginComputation(int EmpID, std::shared_ptr<TAccrualLookups> lookups)
{
    db::Database &database = DaysawayDataMod->DaysawayDB;
    db::ReadScope scope(database);
    lookups->Preload(database, EmpID);
    scope.End();
    TComputation &c = Computation();
    c.DataMod = DaysawayDataMod;
    c.EmpID = EmpID;
    c.Stamp = db::CurrentWriteStamp(database.GetSession());
    c.Lookups = std::move(lookups);
}

// The employee's leave as MemDaysaway would hold it, read straight from the entries in MemDaysaway's
// key order: the own entries and the global entries from `from` to `to` (bound as the filling query
// binds them) less those an exemption of the employee names. False when a row is not plain (a reason
// that is not a whole number, a date that is not a plain date, hours that are not a number): such rows
// are compared the way the engine compares them, through MemDaysaway.
bool ReadPlainLeave(db::Session &session, int EmpID, const QDate &from, const QDate &to,
                    QList<TAccrualEngine::TLeaveRow> &leave)
{
    using Row = TAccrualEngine::TLeaveRow;
    db::Cursor cursor(session, QStringLiteral(
                                   "select EmpID, ReasonID, WeekDate, Hours from Daysaway where EmpID = :EmpID "
                                   "union all "
                                   "select EmpID, ReasonID, WeekDate, Hours from Daysaway "
                                   " where EmpID = 0 and WeekDate >= :EmpStartDate and WeekDate <= :EmpEndDate "
                                   "union all "
                                   "select EmpID, ReasonID, WeekDate, Hours from Daysaway where EmpID = :Exempted"));
    cursor.Bind(QStringLiteral(":EmpID"), EmpID);
    cursor.Bind(QStringLiteral(":EmpStartDate"), from);
    cursor.Bind(QStringLiteral(":EmpEndDate"), to);
    cursor.Bind(QStringLiteral(":Exempted"), -EmpID);
    struct TKeyed {
        long long EmpID;
        Row Leave;
    };
    QVarLengthArray<TKeyed, 512> rows;
    QVarLengthArray<std::pair<double, TDate>, 16> exemptions;
    while (cursor.Next()) {
        if (cursor.KindOf(0) != db::Cursor::Kind::Integer || cursor.KindOf(1) != db::Cursor::Kind::Integer ||
            cursor.KindOf(2) != db::Cursor::Kind::Text)
            return false;
        TKeyed keyed;
        keyed.EmpID = cursor.AsInt64(0);
        Row &row = keyed.Leave;
        row.ReasonIsNumber = true;
        row.Reason = double(cursor.AsInt64(1));
        row.DateIsText = true;
        int size = 0;
        const char *text = cursor.TextData(2, size);
        MarkPlain(row, text, size);
        const db::Cursor::Kind hours = cursor.KindOf(3);
        if (keyed.EmpID < 0) {
            // An exemption with a date that is not plain matches no plain global entry.
            if (row.Plain)
                exemptions.append({row.Reason, row.Day});
            continue;
        }
        if (!row.Plain || (hours != db::Cursor::Kind::Null && hours != db::Cursor::Kind::Float &&
                           hours != db::Cursor::Kind::Integer))
            return false;
        row.HoursNull = hours == db::Cursor::Kind::Null;
        row.Hours = row.HoursNull ? 0 : cursor.AsDouble(3);
        rows.append(keyed);
    }
    std::sort(rows.begin(), rows.end(), [](const TKeyed &a, const TKeyed &b) {
        if (a.Leave.Reason != b.Leave.Reason)
            return a.Leave.Reason < b.Leave.Reason;
        if (a.Leave.Day != b.Leave.Day)
            return a.Leave.Day < b.Leave.Day;
        return a.EmpID < b.EmpID;
    });
    leave.clear();
    leave.reserve(rows.size());
    for (const TKeyed &keyed : rows) {
        if (keyed.EmpID == 0 &&
            std::find(exemptions.cbegin(), exemptions.cend(), std::make_pair(keyed.Leave.Reason, keyed.Leave.Day)) !=
                exemptions.cend())
            continue;
        leave << keyed.Leave;
    }
    return true;
}

} // namespace

void BeginAccrualComputation(int EmpID)
{
    EndAccrualComputation();
    BeginComputation(EmpID, std::make_shared<TAccrualLookups>(DaysawayDataMod->DaysawayDB));
}

void LoadEmployeeLeave(int EmpID, TDate StartDate, TDate EndDate)
{
    EndAccrualComputation();
    db::Database &database = DaysawayDataMod->DaysawayDB;
    // The leave and everything the employee's balances look up, under one lock of the data file.
    db::ReadScope scope(database);
    // Without a hire date every global entry up to the end date counts.
    const QDate from = StartDate > 0 ? ToQDate(StartDate) : QDate(1, 1, 1);
    const QDate to = EndDate > 0 ? ToQDate(EndDate) : QDate(2999, 12, 31);
    auto lookups = std::make_shared<TAccrualLookups>(database);
    if (!ReadPlainLeave(database.GetSession(), EmpID, from, to, lookups->Leave)) {
        LoadMemDaysaway(EmpID, StartDate, EndDate);
        scope.End();
        return;
    }
    lookups->LeaveInMemory = true;
    lookups->LeavePlain = true;
    lookups->LeaveRead = true;
    BeginComputation(EmpID, std::move(lookups));
    TComputation &c = Computation();
    c.LeaveStart = StartDate;
    c.LeaveEnd = EndDate;
    scope.End();
}

void EndAccrualComputation()
{
    TComputation &c = Computation();
    c.Engine.reset();
    c.Lookups.reset();
    c.DataMod = nullptr;
    c.EmpID = 0;
}

float CalcAccrual(const AccrualEmployee &employee, int ReasonID, bool ForReport, TDate AsOf, float &carriedHours)
{
    carriedHours = 0;
    return WithEngine(employee, [&](TAccrualEngine &engine) {
        engine.CarriedHours = 0;
        const float result = engine.CalcAccrual(ReasonID, ForReport, AsOf);
        carriedHours = engine.CarriedHours;
        return result;
    });
}

float GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate)
{
    if (toDate < fromDate)
        return 0;
    // Within a computation the leave as read sums in the order the query adds; otherwise one question
    // to the summing query.
    if (TComputation *c = CurrentComputation()) {
        if (!c->Engine)
            c->Engine = std::make_unique<TAccrualEngine>(AccrualEmployee{c->EmpID}, c->Lookups);
        const AccrualEmployee employee = c->Engine->Employee();
        return WithEngine(employee, [&](TAccrualEngine &engine) {
            return engine.GetHoursTaken(ReasonID, fromDate, toDate);
        });
    }
    return QueryHoursTaken(ReasonID, fromDate, toDate);
}

TYearBasis GetPolicyYearBasis(const AccrualEmployee &employee, int ReasonID)
{
    return WithEngine(employee, [&](TAccrualEngine &engine) { return engine.GetPolicyYearBasis(ReasonID); });
}

TBenefitYear BenefitYear(const AccrualEmployee &employee, int ReasonID, TDate AsOf)
{
    return WithEngine(employee, [&](TAccrualEngine &engine) { return engine.BenefitYear(ReasonID, AsOf); });
}
