#pragma once

#include <QPixmap>

#include "core/DateLib.h"
#include "core/records/TDaysaway.h"
#include "windows/records/RecList.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class TQMComboBox;

// The kinds of year the list can show; the year-kind box carries them as item data.
enum TYearKind : int { ykCalendar = 0, ykAnniversary = 1, ykUserDefined = 2 };

// The first and last day of year `year` of a kind, before the employee's dates clip it. The anniversary
// year counts from the hire day (`hireDate`), the user-defined one from `userMonth`/`userDay`. A hire or
// user day that a year lacks (29 February) moves to the nearest valid day, and each year ends the day
// before the next one starts, so that consecutive years neither overlap nor leave a day out. Gives false
// when the range falls outside the dates the program can hold.
bool YearRange(TYearKind kind, int year, TDate hireDate, int userMonth, int userDay, TDate &start, TDate &end);

// The year list of leave entries: one employee's entries (with the global entries that apply to them) or,
// with employee id 0, the global entries, for one calendar, anniversary or user-defined year.
class TfrmTimeList : public TfrmRecList {
    Q_OBJECT
public:
    explicit TfrmTimeList(QWidget *owner = nullptr);
    ~TfrmTimeList() override;

    TQMComboBox *cboYear = nullptr;
    QLabel *lblYear = nullptr;
    QLineEdit *txtYear = nullptr;
    QSpinBox *spnYear = nullptr;

    // Set by the caller before the window is shown; 0 lists the global entries.
    int EmpID = 0;
    int HelpContextID = 0;

    void SetYear(int year);
    int ShownYear() const;
    // The days the list covers after the last successful refresh.
    TDate RangeStart() const { return m_start; }
    TDate RangeEnd() const { return m_end; }

    void RefreshList() override;
    void spdRecClick(QObject *sender) override;
    void spdDeleteClick() override;
    void spdUndoClick() override;
    void spdPrintClick() override;
    void spdHelpClick() override;
    void grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers) override;
    void cboYearClick();
    void spnYearClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted) override;
    int HelpContext() const override { return HelpContextID; }

private:
    bool GlobalMode() const { return EmpID == 0; }
    void SetHintsForMode();
    // Whether the user may add and delete entries in this list: editing entries at all, and for the
    // global list the global right, for an employee's list no view-only right.
    bool MayChange() const;
    TYearKind Kind() const;
    // The date range of the shown year, clipped to the employee's employment; false after its message.
    bool ComputeRange(TDate &start, TDate &end, QString &label);
    void ApplyButtonStates(bool hasRows, bool deletedExist);
    // The entry a row names: its employee (0 for a global one), reason and day.
    void LoadRowKey(int row);
    bool RowIsGlobal(int row) const;
    // Deletes the loaded entry under its lock; false when the lock or the delete was refused (after
    // the record's message).
    bool DeleteLoadedEntry();
    void ReselectAfterEdit(int rememberedRow);
    static int CompareRows(TStringAlignGrid *grid, int col, int row1, int row2);

    TDaysawayRecClass m_entry;
    QPixmap m_global;
    QPixmap m_note;
    int m_openedKind = 0;
    bool m_reasonsExist = true;
    bool m_refreshFailed = false;
    TDate m_start = 0;
    TDate m_end = 0;
    TDate m_hireDate = 0;
    TDate m_termDate = 0;
};

// Opens the year list modally for `year` and the employee (0: the global entries); gives the modal result.
int ShowYearList(QWidget *owner, int year, int empID, const QString &caption, int helpContext);
