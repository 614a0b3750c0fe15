#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <stdexcept>

#include "core/DateLib.h"
#include "core/records/RecordRows.h"

class QTableWidget;

// A report routine could not read what it needs; the job ends and the message reaches the caller.
class EReportException : public std::runtime_error {
public:
    explicit EReportException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The parameters of one report job, which the caller fills before starting it, and the state the layouts
// keep for the length of that job (so that two jobs never share it).
struct TReportJob {
    QString ReportKey;
    bool NewPage = false;
    bool Detail = false;
    bool ByEmployee = false;
    bool ByPolicy = false;
    bool OncePerDay = false;
    bool UseReasonColors = false;
    // Set by the report host: whether its printer shows more than 256 colours. Asked only by the layouts
    // that need it, since finding the printer takes the print system a while.
    std::function<bool()> PrinterShowsColors;
    int EntryListYear = 0;
    int EntryListEmpID = 0;
    TDate StartDate = 0;
    TDate EndDate = 0;
    TDate AsOfDate = 0;
    int ReasonID = 0;
    bool PrintEmployeeInfo = false;
    bool PrintAccrualStarts = false;
    bool PrintComments = false;
    bool PrintPolicies = false;
    bool IncludeBalances = false;
    bool PrintPolicyDetails = false;
    bool PrintAssignedEmployees = false;
    bool IncludeEmployees = false;
    bool IncludeAllReasons = false;
    bool IncludeDeptName = false;
    bool IncludeTotals = false;
    bool NewMonth = false;
    QString EntryListOrder;
    QString GroupTitle;
    QString MonthTitle;
    int EmployeeFilter = 0;
    QString ColumnMode;
    // The items to report on, in order, each with its record id; borrowed from the caller.
    const TIDStringList *SelectedItems = nullptr;
    // The month-at-a-glance window's grid for "Glance" (cell texts and column widths); borrowed from the host.
    const QTableWidget *GlanceGrid = nullptr;
    // The rows of a list window's grid in the order it shows them, every cell from column 0 on, hidden
    // columns included; borrowed from the caller. What the list printouts print.
    const TGridRows *ListRows = nullptr;

    // Layout state of the job.
    bool TakenTotalsPage = false;    // the leave-taken report is printing its report totals
    bool BalancesTotalsPage = false; // the reason-balances report is printing its totals

    // Set by the host while the status window is up: shows the text there and holds the job until the
    // user presses "Ok". Empty otherwise, when there is nobody to wait for.
    std::function<void(const QString &)> WaitForAcknowledgement;

    int ItemCount() const { return SelectedItems ? SelectedItems->Count() : 0; }
};

// A stored reason colour (a colour value with red in the low byte; negative values are system colours,
// which print black).
QColor ReportColor(int storedColor);

// "File busy error" for a report file that could not be written, with the system's reason after the
// program's own words.
void ShowFileBusy(const QString &fileName, const QString &reason);
// A report file that could not be saved: "File busy error" when the file itself cannot be taken (it or
// its folder is missing or refuses writing), else "File write error" naming the system's reason (a full
// disk, too many open files), which has nothing to do with another program.
void ShowSaveFailure(const QString &fileName, const QString &reason);
