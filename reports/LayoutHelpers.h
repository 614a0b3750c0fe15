#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/DateLib.h"
#include "core/WaitCursor.h"
#include "core/accrual/Accrual.h"
#include "platform/report/PageWriter.h"

class TEmployeeRecClass;
struct TReportJob;
namespace db {
class ReadScope;
}

// Small drawing steps the report layouts share: the report font, tab layouts, headings and the
// amount and date texts.
namespace layout {

inline const QString FontName = QStringLiteral("Times New Roman");
inline constexpr double TabMargin = 0.02;

struct TTabSpec {
    double Pos;
    rpt::TJustify Justify;
    double Width;
};

// Clears the tabs and sets `tabs`, each with the common inner margin.
void SetTabs(rpt::TPageWriter &w, const QList<TTabSpec> &tabs);
// A line feed in `size` points, then the body's 11 pt regular.
void FeedIn(rpt::TPageWriter &w, double size);
// `text` at the next tab in 12 pt bold (underlined when asked), then a 14 pt line feed and 11 pt.
void GroupHeading(rpt::TPageWriter &w, const QString &text, bool underline);
// `text` at the next tab in bold on a line of its own.
void BoldLine(rpt::TPageWriter &w, const QString &text);
// `text` at the next tab, in `color` when `useColor`; the colour before it comes back afterwards.
void PrintInColor(rpt::TPageWriter &w, const QString &text, const QColor &color, bool useColor);
// HourDisplayFormat and DateDisplayFormat.
QString Amount(double value);
QString DateText(TDate date);

// Amount texts for one report run: the same amounts come back for many employees (nothing used, the
// same yearly grant), so each is formatted once.
class TAmountTexts {
public:
    const QString &Text(double value);

private:
    QHash<quint64, QString> m_texts;
};

// The centred line naming an employee filter (0 all, 1 current, 2 former).
QString EmployeeFilterLine(int filter);

// The employee by id (ERecNotFoundError when missing) and the "First Last" that titles its pages.
std::unique_ptr<TEmployeeRecClass> LoadEmployee(int empID);
QString FullName(const TEmployeeRecClass &emp);

// What the balance columns need of an employee: names, employment and eligibility.
class TReportEmployee {
public:
    int EmpID = 0;
    QString First;
    QString Last;
    TDate Start = 0;
    TDate End = 0;
    bool Eligible = true;

    TDate StartDate() const { return Start; }
    TDate EndDate() const { return End; }
    QString GetSortName() const;
    AccrualEmployee AsAccrualEmployee() const { return AccrualEmployee{EmpID, Start, End, Eligible}; }
};
// The employee by id, read with one cached query (a report reads thousands of them); a missing one
// raises ERecNotFoundError through the employee record.
TReportEmployee LoadReportEmployee(int empID);
QString FullName(const TReportEmployee &emp);

// The employee's leave for the balances, read once straight into memory as the balances panel reads it
// (rows that need the in-memory table's comparisons go through it), with everything the balances look
// up: the accrual entry points answer every reason from that reading, and nothing is written on the
// connection, so the employee's reading stays one read. An engine error raises EReportException with
// the common text.
void ReadBalancesLeave(const TReportEmployee &emp);

// One employee's reading in a report, from the employee's row to the balances, as one read transaction
// of the data module's connection: the file locks are taken once per employee. End() closes it before
// anything is shown; leaving without End() (an error on its way out) closes it quietly.
class TEmployeeReading {
public:
    TEmployeeReading();
    ~TEmployeeReading();
    TEmployeeReading(const TEmployeeReading &) = delete;
    TEmployeeReading &operator=(const TEmployeeReading &) = delete;
    void End();

private:
    std::unique_ptr<db::ReadScope> m_scope;
};

// The first page's group title of a report with a page per item: the first employee's name, or the first
// department for which `hasAnyone` says there is someone to print (the first department when none has).
// Leaves the title alone without a page per item or without items.
void SetFirstGroupTitle(TReportJob &job, const std::function<bool(int deptID)> &hasAnyone);

// After one selected item of a body: with a page per item, the next item's title becomes the group title
// and a new page starts; without, an empty line. Nothing after the last item.
void AfterItem(rpt::TPageWriter &w, TReportJob &job, int index, const std::function<QString(int next)> &nextTitle);

// Before a group heading printed in the body: a new page when fewer than `lines` are left, else two
// empty lines when an earlier group printed anything.
void BeforeGroup(rpt::TPageWriter &w, int lines, bool earlierPrinted);

// The year basis at the next tab; after the first "Anniv" of an employee its hire date follows in
// 9 pt, so the reader sees which anniversary the year runs from.
void PrintYearBasis(rpt::TPageWriter &w, const QString &basis, TDate hireDate, bool &anniversaryShown);

// The accrual warnings gathered while an employee is read, kept for the end of the reading: no other
// copy then waits on a message box.
class TAccrualWarnings {
public:
    TAccrualWarnings &operator<<(const QString &warning)
    {
        m_warnings << warning;
        return *this;
    }

private:
    friend void ShowAccrualWarnings(TAccrualWarnings &warnings);
    QStringList m_warnings;
    // The hourglass given back after the messages, for the rest of the report's work.
    std::optional<TWaitCursor> m_wait;
};

// Shows the gathered warnings with the hourglass taken away for them, empties the list and shows the
// hourglass again until the report's work ends.
void ShowAccrualWarnings(TAccrualWarnings &warnings);

} // namespace layout
