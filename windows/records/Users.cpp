/*
 * Lists the program users in a grid and keeps at least one administrator among them. AfterRefill
 * counts the administrators from the grid's text; MayDelete tests that count before a delete and
 * RowDeleted lowers it afterwards. Loading, editing and deleting share the single m_record, which
 * RunEditWindow lends to the edit dialog together with the count.
 */
#include "windows/records/Users.h"

#include <memory>

#include "core/AppMessage.h"
#include "widgets/RecordFillers.h"
#include "windows/records/UserRec.h"

namespace {
// Compared with the text in grid column 1, so it must match what FillUserGrid writes there
// exactly; otherwise no administrator would be counted or protected.
const QString AdministratorText = QStringLiteral("Administrator");
}

TfrmUsers::TfrmUsers(QWidget *owner)
    : TfrmEditableList(owner)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Daysaway Users"));
    ListName = QStringLiteral("Users");
    // Column 2 is the hidden one, after the two visible columns 0 and 1.
    IdColumn = 2;
    AddColumn(QStringLiteral("User ID"), 172);
    AddColumn(QStringLiteral("Access Group"), 95);
    SetHiddenColumns(1);
    SetHints(QStringLiteral("Daysaway Users Help"), QStringLiteral("New Daysaway User"),
             QStringLiteral("Edit Daysaway User"), QStringLiteral("Print Daysaway Users"),
             QStringLiteral("Delete Daysaway User"));
    grdRecList->OnCompareCol = &TfrmEditableList::CompareByText;
    FinishCreate();
}

TfrmUsers::~TfrmUsers()
{
    RunFormDestroy();
}

void TfrmUsers::LoadRecord()
{
    // A failed load becomes an exception here, whereas LoadForDelete ignores the result.
    if (!m_record.Load())
        throw ERecNotFoundError(QString());
}

void TfrmUsers::LoadForDelete()
{
    // the record's own messages name the user
    m_record.Load();
}

int TfrmUsers::RunEditWindow()
{
    // The dialog only borrows m_record, and is destroyed on return, also when ExecModal throws.
    auto dialog = std::make_unique<TfrmUserRec>(this);
    dialog->SetRecord(&m_record);
    dialog->AdminCount = AdminCount;
    return ExecModal(dialog.get());
}

bool TfrmUsers::FillGrid()
{
    return FillUserGrid(*grdRecList);
}

void TfrmUsers::AfterRefill()
{
    // Reset before the early return, so an emptied list does not keep its old count.
    AdminCount = 0;
    if (ListEmpty())
        return;
    for (int r = 0; r < grdRecList->RowCount(); ++r)
        if (grdRecList->Cell(1, r) == AdministratorText)
            ++AdminCount;
}

QString TfrmUsers::MissingTitle() const { return QStringLiteral("Missing User record"); }

QString TfrmUsers::MissingText() const
{
    return QStringLiteral("This Daysaway User has been deleted by another user and is no longer available.");
}

// Users outside the administrator group may always go. The block flag only changes the message,
// which then names the user from column 0.
bool TfrmUsers::MayDelete(int row, bool block)
{
    if (grdRecList->Cell(1, row) != AdministratorText)
        return true;
    if (AdminCount < 2) {
        if (block)
            AppMessageDlg(QStringLiteral("Administrator user required"),
                          QStringLiteral("Daysaway User ") + grdRecList->Cell(0, row) + QStringLiteral(" cannot")
                              + QStringLiteral(" be deleted at this time.  You must have at least 1")
                              + QStringLiteral(" Administrator user."),
                          mtInformation, mbOK);
        else
            AppMessageDlg(QStringLiteral("Administrator user required"),
                          QStringLiteral("This Daysaway User cannot be deleted at this time.  You must have at least 1 "
                                         "Administrator user."),
                          mtInformation, mbOK);
        return false;
    }
    return true;
}

// The row must still hold the deleted user's cells when this runs. With two administrators, one
// delete brings the count to 1, and MayDelete then refuses the other.
void TfrmUsers::RowDeleted(int row)
{
    // counted down only for a delete that happened: a refused lock or delete leaves the count as it was
    if (grdRecList->Cell(1, row) == AdministratorText)
        --AdminCount;
}
