#include "windows/records/EditableList.h"

#include <QDialog>
#include <QScopeGuard>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/records/TSQLRec.h"
#include "platform/text/NameOrder.h"
#include "reports/ListReports.h"
#include "widgets/help/HelpContext.h"
#include "windows/records/UnDelete.h"

namespace {

TRestoreWindowRunner &RestoreRunner()
{
    static TRestoreWindowRunner runner;
    return runner;
}

} // namespace

TRestoreWindowRunner SetRestoreWindowRunner(TRestoreWindowRunner runner)
{
    TRestoreWindowRunner previous = std::move(RestoreRunner());
    RestoreRunner() = std::move(runner);
    return previous;
}

TRestoreWindowRunner SetRestoreWindowRunner(std::function<int(TForm *owner, QChar kind)> runner)
{
    if (!runner)
        return SetRestoreWindowRunner(TRestoreWindowRunner());
    return SetRestoreWindowRunner(
        [runner = std::move(runner)](TForm *owner, QChar kind, int) { return runner(owner, kind); });
}

int RunRestoreWindow(TForm *owner, QChar kind, int empID)
{
    if (const TRestoreWindowRunner &runner = RestoreRunner())
        return runner(owner, kind, empID);
    return ExecRestoreWindow(owner, kind, empID) ? QDialog::Accepted : QDialog::Rejected;
}

TfrmEditableList::TfrmEditableList(QWidget *owner)
    : TfrmRecList(owner)
{
}

TfrmEditableList::~TfrmEditableList() = default;

void TfrmEditableList::FormActivate()
{
    // The list is filled once here; after the window's own dialogs the action that opened them refills.
    if (FirstActivation())
        RefreshList();
    TfrmRecList::FormActivate();
}

void TfrmEditableList::RefreshList()
{
    grdRecList->BeginUpdate();
    const bool deletedExist = FillGrid();
    TfrmRecList::RefreshList();
    spdUndo->setEnabled(deletedExist);
    AfterRefill();
    grdRecList->EndUpdate();
}

void TfrmEditableList::SetHints(const QString &help, const QString &add, const QString &edit, const QString &print,
                                const QString &remove)
{
    spdHelp->setToolTip(help);
    spdNewRec->setToolTip(add);
    spdEdit->setToolTip(edit);
    spdPrint->setToolTip(print);
    spdDelete->setToolTip(remove);
}

int TfrmEditableList::CompareByText(TStringAlignGrid *grid, int col, int row1, int row2)
{
    // The order the lists were filled in (platform/text/NameOrder.h), whatever the locale.
    const int result = CompareNames(grid->Cell(col, row1), grid->Cell(col, row2));
    if (result != 0 || col == 0)
        return result;
    return CompareNames(grid->Cell(0, row1), grid->Cell(0, row2));
}

// --- New, Edit and double-click -------------------------------------------------------------------------

void TfrmEditableList::spdRecClick(QObject *sender)
{
    TfrmRecList::spdRecClick(sender);
    if (CancelAction)
        return;
    const TWaitCursor wait;
    const int id = sender == spdNewRec || ListEmpty() ? 0 : RowID(CurrentRow());
    const int rememberedRow = CurrentRow();
    Record().Clear();
    SetRecordID(id);
    if (id != 0) {
        try {
            LoadRecord();
        } catch (const ERecNotFoundError &) {
            Record().Clear();
            AppMessageDlg(MissingTitle(), MissingText(), mtWarning, mbOK);
            return;
        }
    }
    // Let go on every way out: the lock below first, then the record's fields.
    const auto clearRecord = qScopeGuard([this] { Record().Clear(); });
    // A row another user holds opens read-only; the refusal has been shown.
    const TRecordLock lock(Record(), CurrentUserName);
    RunEditWindow();
    RefreshList();
    Reselect(rememberedRow, RecordID());
}

void TfrmEditableList::Reselect(int rememberedRow, int id)
{
    const int rows = grdRecList->RowCount();
    int row = -1;
    if (id != 0 && rows >= 2)
        row = RowOfID(id); // a new record is found under the id its save gave it
    if (row < 0)
        row = rememberedRow >= 0 && rememberedRow < rows ? rememberedRow : rows - 1;
    MakeCurrent(row);
}

// --- Delete ---------------------------------------------------------------------------------------------

TfrmEditableList::TDeleteOutcome TfrmEditableList::DeleteRow(int row, bool block, bool &refreshAnyway)
{
    refreshAnyway = false;
    if (!MayDelete(row, block))
        return TDeleteOutcome::Refused;
    Record().Clear();
    SetRecordID(RowID(row));
    LoadForDelete();
    TRecordLock lock(Record(), CurrentUserName);
    if (!lock.Held())
        return TDeleteOutcome::Stopped; // the record class has told who holds it
    try {
        if (Record().Delete(CurrentUserName)) {
            lock.Dismiss(); // the deleted row took its lock mark with it
            RowDeleted(row);
            return TDeleteOutcome::Deleted;
        }
        return TDeleteOutcome::Stopped;
    } catch (const ERecDeleteFailedError &error) {
        lock.Release();
        AppMessageDlg(DeleteErrorTitle(), error.Message(), mtWarning, mbOK);
        refreshAnyway = RefreshAfterDeleteError();
        return TDeleteOutcome::Stopped;
    }
}

void TfrmEditableList::spdDeleteClick()
{
    TfrmRecList::spdDeleteClick();
    if (CancelAction)
        return;
    const TWaitCursor wait;
    const QList<int> rows = PickedRows();
    int lastHandled = rows.isEmpty() ? CurrentRow() : rows.first();
    for (int row : rows) {
        bool refreshAnyway = false;
        const TDeleteOutcome outcome = DeleteRow(row, MultiPick, refreshAnyway);
        Record().Clear();
        if (outcome == TDeleteOutcome::Stopped) {
            // A block stops at its first failure and leaves the list as it is, picks included, so the
            // user sees where it stopped; a single delete refills only where the window says so.
            if (MultiPick || !refreshAnyway)
                return;
            break;
        }
        if (outcome == TDeleteOutcome::Refused && !MultiPick)
            break;
        lastHandled = row;
    }
    MultiPick = false;
    RefreshList();
    const int rowCount = grdRecList->RowCount();
    // the deleted row's place now holds the next record; the last row when the list got shorter
    MakeCurrent(lastHandled < rowCount ? lastHandled : rowCount - 1);
}

void TfrmEditableList::grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (key == Qt::Key_Delete)
        spdDeleteClick();
}

// --- Undo, Print, Help ----------------------------------------------------------------------------------

void TfrmEditableList::spdUndoClick()
{
    const TWaitCursor wait;
    const int rememberedRow = CurrentRow();
    const int result = RunRestoreWindow(this, RestoreKind());
    RefreshList();
    if (result == QDialog::Accepted)
        MakeCurrent(qMin(rememberedRow, grdRecList->RowCount() - 1));
}

void TfrmEditableList::spdPrintClick()
{
    const TWaitCursor wait;
    PrintList(GridRowsForPrint(*grdRecList));
}

void TfrmEditableList::PrintList(const TGridRows &rows)
{
    PrintListRows(this, PrintKey(), rows);
}

void TfrmEditableList::spdHelpClick()
{
    TWaitCursor wait;
    ShowHelpContext(HelpContext());
}
