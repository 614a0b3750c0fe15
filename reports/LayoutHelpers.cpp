/*
 * Holds the steps that report bodies share: drawing on the page writer, turning values into texts,
 * and reading employees. The drawing steps work by changing the writer's current font, tabs and
 * position, so their order matters and callers continue from the state they leave. For balances, a
 * TEmployeeReading spans the employee's row and leave, warnings are gathered meanwhile, and they
 * are shown once the reading has ended. Group titles live in the job, where the page headers pick
 * them up.
 */
#include "reports/LayoutHelpers.h"

#include <bit>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/FormatFloat.h"
#include "core/accrual/MemDaysaway.h"
#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "reports/ReportJob.h"

namespace layout {

void SetTabs(rpt::TPageWriter &w, const QList<TTabSpec> &tabs)
{
    w.ClearTabs();
    for (const TTabSpec &tab : tabs)
        w.SetTab(tab.Pos, tab.Justify, tab.Width, TabMargin);
}

// The size is set before the feed because the feed's height follows the current font; the body
// font comes back only afterwards.
void FeedIn(rpt::TPageWriter &w, double size)
{
    w.SetFontSize(size);
    w.NewLine();
    w.SetFont(FontName, 11);
}

void GroupHeading(rpt::TPageWriter &w, const QString &text, bool underline)
{
    w.SetFont(FontName, 12);
    w.SetBold(true);
    w.SetUnderline(underline);
    w.PrintTab(text);
    FeedIn(w, 14);
}

void BoldLine(rpt::TPageWriter &w, const QString &text)
{
    w.SetBold(true);
    w.PrintTab(text);
    w.NewLine();
    w.SetBold(false);
}

void PrintInColor(rpt::TPageWriter &w, const QString &text, const QColor &color, bool useColor)
{
    if (!useColor) {
        w.PrintTab(text);
        return;
    }
    const QColor previous = w.FontColor();
    w.SetFontColor(color);
    w.PrintTab(text);
    w.SetFontColor(previous);
}

QString Amount(double value)
{
    return FormatFloat(HourDisplayFormat, value);
}

QString DateText(TDate date)
{
    return FormatDate(date, DateDisplayFormat);
}

// The key is the value's exact bit pattern, so 0.0 and -0.0 get separate entries. The returned
// reference points into the hash, and a later call that inserts may move the entries: use or copy
// the text before asking for the next one.
const QString &TAmountTexts::Text(double value)
{
    const quint64 key = std::bit_cast<quint64>(value);
    const auto found = m_texts.constFind(key);
    if (found != m_texts.cend())
        return *found;
    return *m_texts.insert(key, Amount(value));
}

QString EmployeeFilterLine(int filter)
{
    return filter == 0   ? QStringLiteral("Includes All Employees")
           : filter == 1 ? QStringLiteral("Current Employees Only")
                         : QStringLiteral("Former Employees Only");
}

// The caller owns the record. If Load() throws, the record is freed on the way out.
std::unique_ptr<TEmployeeRecClass> LoadEmployee(int empID)
{
    auto emp = std::make_unique<TEmployeeRecClass>();
    emp->EmpID = empID;
    emp->Load();
    return emp;
}

QString FullName(const TEmployeeRecClass &emp)
{
    return emp.FirstName() + QLatin1Char(' ') + emp.LastName();
}

QString TReportEmployee::GetSortName() const
{
    return EmpSortName(Last, First);
}

void SetFirstGroupTitle(TReportJob &job, const std::function<bool(int deptID)> &hasAnyone)
{
    // The item count is tested first because the lines below take the first id or name without
    // checking again.
    if (!job.NewPage || job.ItemCount() == 0)
        return;
    if (job.ByEmployee) {
        job.GroupTitle = FullName(LoadReportEmployee(job.SelectedItems->IDs.first()));
        return;
    }
    // The first department is the fallback; the loop replaces it with the first one that has
    // someone to print. If only the second and third have people, the second gives the title and
    // the third is not asked.
    job.GroupTitle = job.SelectedItems->Strings.first();
    for (int d = 0; d < job.ItemCount(); ++d)
        if (hasAnyone(job.SelectedItems->IDs.at(d))) {
            job.GroupTitle = job.SelectedItems->Strings.at(d);
            return;
        }
}

// Only engine errors are turned into a report error that names the employee; other exceptions pass
// through unchanged.
void ReadBalancesLeave(const TReportEmployee &emp)
{
    try {
        LoadEmployeeLeave(emp.EmpID, emp.StartDate(), emp.EndDate());
    } catch (const db::EngineError &error) {
        throw EReportException(MemDaysawayErrorText(emp.EmpID, error.Message()));
    }
}

// Without a data module no transaction is opened, and End() then has nothing to close.
TEmployeeReading::TEmployeeReading()
{
    if (DaysawayDataMod)
        m_scope = std::make_unique<db::ReadScope>(DaysawayDataMod->DaysawayDB);
}

// Defined here because the header only declares db::ReadScope, and the unique_ptr needs the full
// type to delete it.
TEmployeeReading::~TEmployeeReading() = default;

// The scope is dropped after it ends, so a second call does nothing. If ending it throws, the
// scope stays held and the destructor releases it.
void TEmployeeReading::End()
{
    if (m_scope)
        m_scope->End();
    m_scope.reset();
}

TReportEmployee LoadReportEmployee(int empID)
{
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select FirstName, LastName, StartDate, EndDate, EligibleFlag from Employee where EmpID = :EmpID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    TReportEmployee emp;
    emp.EmpID = empID;
    // With no row, the employee record gets its turn: its Load() raises the usual error for a
    // missing id, and if it does find the employee its fields are used instead.
    if (query.Eof()) {
        query.Close();
        TEmployeeRecClass record;
        record.EmpID = empID;
        record.Load();
        emp.First = record.FirstName();
        emp.Last = record.LastName();
        emp.Start = record.StartDate();
        emp.End = record.EndDate();
        emp.Eligible = record.EligibleFlag();
        return emp;
    }
    emp.First = query.AsString(QStringLiteral("FirstName"));
    emp.Last = query.AsString(QStringLiteral("LastName"));
    emp.Start = FromQDate(query.AsDate(QStringLiteral("StartDate")));
    emp.End = FromQDate(query.AsDate(QStringLiteral("EndDate")));
    emp.Eligible = query.AsBoolean(QStringLiteral("EligibleFlag"));
    query.Close();
    return emp;
}

QString FullName(const TReportEmployee &emp)
{
    return emp.First + QLatin1Char(' ') + emp.Last;
}

// `index` counts from 0, so with three items index 2 returns at once and no empty page follows the
// last item. The title is changed before the page, because the new page's header has to carry the
// next item's name.
void AfterItem(rpt::TPageWriter &w, TReportJob &job, int index, const std::function<QString(int next)> &nextTitle)
{
    if (index >= job.ItemCount() - 1)
        return;
    if (job.NewPage) {
        job.GroupTitle = nextTitle(index + 1);
        w.NewPage();
    } else {
        w.NewLine();
    }
}

void BeforeGroup(rpt::TPageWriter &w, int lines, bool earlierPrinted)
{
    // A new page needs no spacing, so `earlierPrinted` counts only when the group stays on this
    // page. With `lines` at 5, four lines left start a new page and five do not.
    if (w.LinesLeft() < lines) {
        w.NewPage();
    } else if (earlierPrinted) {
        w.NewLine();
        w.NewLine();
    }
}

// `anniversaryShown` belongs to the caller and must be false at the start of each employee. The
// date goes out with Print, not PrintTab, so it follows the basis directly and uses up no tab.
void PrintYearBasis(rpt::TPageWriter &w, const QString &basis, TDate hireDate, bool &anniversaryShown)
{
    w.PrintTab(basis);
    if (basis != QLatin1String("Anniv") || anniversaryShown)
        return;
    anniversaryShown = true;
    w.SetFontSize(9);
    w.Print(QStringLiteral(" (") + DateText(hireDate) + QLatin1Char(')'));
    w.SetFontSize(11);
}

void ShowAccrualWarnings(TAccrualWarnings &warnings)
{
    if (warnings.m_warnings.isEmpty())
        return;
    ResetCursor();
    // The list is emptied before the first box opens, so no warning can be shown twice, even if
    // this is reached again while a box is up.
    for (const QString &warning : std::exchange(warnings.m_warnings, {}))
        AppMessageDlg(QStringLiteral("Accrual calculation error"), warning, mtWarning, mbOK);
    // The first round creates the wait cursor and later rounds resume that same one. It lives in
    // `warnings`, so the hourglass lasts as long as that object does.
    if (warnings.m_wait)
        warnings.m_wait->Resume();
    else
        warnings.m_wait.emplace();
}

} // namespace layout
