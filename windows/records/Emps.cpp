/*
 * Shows the employees in a sortable grid and opens the editor on one of them. The constructor sets
 * up the columns and the label in the tool strip; the base list then works through the overrides
 * below. One record object serves both sides: LoadRecord fills it and RunEditWindow lends it to
 * the dialog. Sorting goes through CompareEmployees, which handles the two date columns apart from
 * the text ones.
 */
#include "windows/records/Emps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <memory>

#include "core/AppGlobals.h"
#include "core/SharedServices.h"
#include "core/WaitCursor.h"
#include "widgets/RecordFillers.h"
#include "windows/records/EmpRec.h"

namespace {

constexpr int StartColumn = 2;
constexpr int TermColumn = 3;

// A date cell as a day number; an empty (or unreadable) cell is the last day there is, so employees
// still employed sort after every dated one.
TDate CellDate(TStringAlignGrid *grid, int col, int row)
{
    const QString text = grid->Cell(col, row).trimmed();
    const TDate date = text.isEmpty() ? 0 : ParseUserDate(text);
    return date ? date : EncodeDate(9999, 12, 31);
}

QString ShownEmployees()
{
    switch (EmpDisplayMode) {
    case 0:
        return QStringLiteral("All Employees");
    case 1:
        return QStringLiteral("Current Employees Only");
    default:
        return QStringLiteral("Former Employees Only");
    }
}

} // namespace

TfrmEmps::TfrmEmps(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmEmps"));
    setWindowTitle(QStringLiteral("Employees"));
    ListName = QStringLiteral("Emps");
    // The six visible columns take 0 to 5, so the hidden one is 6; adding a column means moving
    // this number, and StartColumn and TermColumn if it goes before them.
    IdColumn = 6;
    AddColumn(QStringLiteral("Name"), 162);
    AddColumn(QStringLiteral("Employee ID"), 84);
    AddColumn(QStringLiteral("Start Date"), 74);
    AddColumn(QStringLiteral("Term Date"), 74);
    AddColumn(QStringLiteral("Benefits"), 58);
    AddColumn(QStringLiteral("Department"), 135);
    SetHiddenColumns(1);
    SetHints(QStringLiteral("Employees Help"), QStringLiteral("New Employee"), QStringLiteral("Edit Employee"),
             QStringLiteral("Print Employees"), QStringLiteral("Delete Employee"));
    lblEmpDisplay = new QLabel(pnlTools);
    lblEmpDisplay->setObjectName(QStringLiteral("lblEmpDisplay"));
    lblEmpDisplay->setAlignment(Qt::AlignCenter);
    QFont bold = lblEmpDisplay->font();
    bold.setBold(true);
    lblEmpDisplay->setFont(bold);
    // Goes in before the layout's last item, with stretch 1 so that the label takes the spare
    // width.
    if (auto *layout = qobject_cast<QBoxLayout *>(pnlTools->layout()))
        layout->insertWidget(layout->count() - 1, lblEmpDisplay, 1);
    grdRecList->OnCompareCol = &TfrmEmps::CompareEmployees;
    FinishCreate();
}

TfrmEmps::~TfrmEmps()
{
    RunFormDestroy();
}

void TfrmEmps::FormActivate()
{
    const TWaitCursor wait;
    TfrmEditableList::FormActivate();
    // EmpDisplayMode is read again at each activation, so the label follows a changed preference.
    lblEmpDisplay->setText(ShownEmployees());
}

// With 3 March 2020 in row1 and an empty cell in row2, the empty one counts as 31 December 9999
// and the result is -1. Equal dates, such as two empty term dates, fall back to the name in column
// 0.
int TfrmEmps::CompareEmployees(TStringAlignGrid *grid, int col, int row1, int row2)
{
    if (col != StartColumn && col != TermColumn)
        return CompareByText(grid, col, row1, row2);
    const TDate first = CellDate(grid, col, row1);
    const TDate second = CellDate(grid, col, row2);
    if (first != second)
        return first < second ? -1 : 1;
    return CompareByText(grid, 0, row1, row2);
}

void TfrmEmps::LoadRecord()
{
    m_record.Load();
}

int TfrmEmps::RunEditWindow()
{
    auto dialog = std::make_unique<TfrmEmpRec>(this);
    dialog->setWindowTitle(m_record.EmpID == 0 ? QStringLiteral("New Employee") : QStringLiteral("Edit Employee"));
    // The dialog gets a pointer to the list's own record, which outlives it, so edits land in
    // m_record directly.
    dialog->SetEmployee(&m_record);
    return ExecModal(dialog.get());
}

bool TfrmEmps::FillGrid()
{
    const TWaitCursor wait;
    return FillEmployeeGrid(*grdRecList);
}

QString TfrmEmps::MissingTitle() const { return QStringLiteral("Missing Employee record"); }

QString TfrmEmps::MissingText() const
{
    return QStringLiteral("This Employee has been deleted by another user and is no longer available.");
}
