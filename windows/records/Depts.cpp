/*
 * Supplies the department-specific steps of the editable list: columns, hints, grid fill, edit
 * dialog and printout. The base class drives them: for an edit it loads m_record by id, calls
 * RunEditWindow, refills through FillGrid and looks the row up again by the record's id.
 */
#include "windows/records/Depts.h"

#include <memory>

#include "reports/ListReports.h"
#include "widgets/RecordFillers.h"
#include "windows/records/DeptRec.h"

TfrmDepts::TfrmDepts(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmDepts"));
    setWindowTitle(QStringLiteral("Departments"));
    ListName = QStringLiteral("Depts");
    // Columns count from 0: the four added below are 0 to 3, so 4 is the hidden one after them.
    IdColumn = 4;
    AddColumn(QStringLiteral("Department"), 204);
    AddColumn(QStringLiteral("Dept ID"), 70);
    AddColumn(QStringLiteral("Active"), 50);
    AddColumn(QStringLiteral("Manager"), 119);
    SetHiddenColumns(1);
    SetHints(QStringLiteral("Departments Help"), QStringLiteral("New Department"), QStringLiteral("Edit Department"),
             QStringLiteral("Print Departments"), QStringLiteral("Delete Department"));
    grdRecList->OnCompareCol = &TfrmEditableList::CompareByText;
    FinishCreate();
}

TfrmDepts::~TfrmDepts()
{
    RunFormDestroy();
}

int TfrmDepts::RunEditWindow()
{
    auto dialog = std::make_unique<TfrmDeptRec>(this);
    // The dialog works on the list's own record, so an id given by a save is still there for the
    // reselection.
    dialog->SetRecord(&m_record);
    return ExecModal(dialog.get());
}

bool TfrmDepts::FillGrid()
{
    bool deletedExist = false;
    FillDeptGrid(grdRecList, deletedExist);
    return deletedExist;
}

QString TfrmDepts::MissingTitle() const { return QStringLiteral("Missing Department record"); }

QString TfrmDepts::MissingText() const
{
    return QStringLiteral("This Department has been deleted by another user and is no longer available.");
}

void TfrmDepts::PrintList(const TGridRows &rows)
{
    // The department report of the listed departments, in the grid's order.
    PrintDepartmentRows(this, rows);
}
