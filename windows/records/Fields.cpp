/*
 * Lists the custom employee data items and opens the dialog for one of them. The base list drives
 * it through the overrides; RunEditWindow passes the list's own record to the dialog by pointer,
 * so both work on the same object.
 */
#include "windows/records/Fields.h"

#include <memory>

#include "widgets/RecordFillers.h"
#include "windows/records/FieldRec.h"

TfrmFields::TfrmFields(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmFields"));
    setWindowTitle(QStringLiteral("Custom Employee Data Items"));
    ListName = QStringLiteral("UserFields");
    // Name and Active are columns 0 and 1, which puts the hidden column at 2.
    IdColumn = 2;
    AddColumn(QStringLiteral("Data Item Name"), 212);
    AddColumn(QStringLiteral("Active"), 55);
    SetHiddenColumns(1);
    SetHints(QStringLiteral("Data Items Help"), QStringLiteral("New Data Item"), QStringLiteral("Edit Data Item"),
             QStringLiteral("Print Data Items"), QStringLiteral("Delete Data Item"));
    // sorted like the other lists, so a click on a header does what its arrow shows
    grdRecList->OnCompareCol = &TfrmEditableList::CompareByText;
    FinishCreate();
}

TfrmFields::~TfrmFields()
{
    RunFormDestroy();
}

int TfrmFields::RunEditWindow()
{
    auto dialog = std::make_unique<TfrmFieldRec>(this);
    dialog->SetRecord(&m_record);
    return ExecModal(dialog.get());
}

bool TfrmFields::FillGrid()
{
    // The filler reports through this reference, and its answer becomes FillGrid's result.
    bool deletedExist = false;
    FillFieldGrid(grdRecList, deletedExist);
    return deletedExist;
}

QString TfrmFields::MissingTitle() const { return QStringLiteral("Missing record error"); }

QString TfrmFields::MissingText() const
{
    return QStringLiteral("This User Defined Field has been deleted by another user and is no longer available.");
}
