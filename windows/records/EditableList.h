#pragma once

#include <QChar>
#include <QString>
#include <functional>

#include "core/records/RecordRows.h"
#include "windows/records/RecList.h"

class TSQLRecClass;

// Opens the window that restores deleted records of one kind ('R' reasons, 'D' departments, 'F' data
// items, 'U' users, 'T' leave entries of the employee `empID`, 0 for the global ones, ...) with `owner` as
// its owner, modally, and gives its modal result: the restore window (TfrmUnDelete) unless a test installs
// its own runner. A runner that needs no employee may leave the id out.
using TRestoreWindowRunner = std::function<int(TForm *owner, QChar kind, int empID)>;
TRestoreWindowRunner SetRestoreWindowRunner(TRestoreWindowRunner runner);
TRestoreWindowRunner SetRestoreWindowRunner(std::function<int(TForm *owner, QChar kind)> runner);
int RunRestoreWindow(TForm *owner, QChar kind, int empID = 0);

// A record-list window whose records are added, edited, deleted, restored and printed: the actions of the
// tool strip over one record object of the window's kind, which the window reuses for every action.
class TfrmEditableList : public TfrmRecList {
    Q_OBJECT
public:
    explicit TfrmEditableList(QWidget *owner = nullptr);
    ~TfrmEditableList() override;

    void RefreshList() override;
    void spdRecClick(QObject *sender) override;
    void spdDeleteClick() override;
    void spdUndoClick() override;
    void spdPrintClick() override;
    void spdHelpClick() override;
    void grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers) override;

protected:
    void FormActivate() override;

    // --- what a window of the family gives -------------------------------------------------------------
    virtual TSQLRecClass &Record() = 0;
    virtual int RecordID() const = 0;
    virtual void SetRecordID(int id) = 0;
    // Reads the record's row by its id; ERecNotFoundError when another user deleted it.
    virtual void LoadRecord() = 0;
    // Before a delete locks the row: reads what the record's own messages name. Default: nothing.
    virtual void LoadForDelete() {}
    // Creates the edit window on the record, shows it modally through ExecModal and gives its result.
    virtual int RunEditWindow() = 0;
    // Refills the grid; true when the deleted-records store holds records of the kind.
    virtual bool FillGrid() = 0;
    virtual void AfterRefill() {}
    virtual QString MissingTitle() const = 0;
    virtual QString MissingText() const = 0;
    virtual QString DeleteErrorTitle() const { return QStringLiteral("Delete error"); }
    // Whether a delete that found no row (another user deleted it) still refills the list.
    virtual bool RefreshAfterDeleteError() const { return false; }
    // A rule of the window that keeps a row from being deleted: false after its message. `block` tells
    // whether the row is one of several picked.
    virtual bool MayDelete(int row, bool block)
    {
        Q_UNUSED(row);
        Q_UNUSED(block);
        return true;
    }
    // A row whose record the delete has taken away (the grid still shows it).
    virtual void RowDeleted(int row) { Q_UNUSED(row); }
    virtual QChar RestoreKind() const = 0;
    virtual QString PrintKey() const = 0;
    // Prints the grid's rows (top down, hidden columns included) through the kind's list printout.
    virtual void PrintList(const TGridRows &rows);

    // The tool buttons' hints; Undo keeps its own.
    void SetHints(const QString &help, const QString &add, const QString &edit, const QString &print,
                  const QString &remove);

    // Texts compare by the user's locale, letter case ignored; equal texts in another column than 0 are
    // ordered by column 0.
    static int CompareByText(TStringAlignGrid *grid, int col, int row1, int row2);

private:
    enum class TDeleteOutcome { Deleted, Refused, Stopped };
    TDeleteOutcome DeleteRow(int row, bool block, bool &refreshAnyway);
    void Reselect(int rememberedRow, int id);
};
