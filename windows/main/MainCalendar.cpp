// The main window's four-week calendar: its days and markers, picking days, the three drops (a reason
// on days, an entry on another day, an entry on the trash), week scrolling and the chosen employee.
#include "windows/main/Main.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/records/DaysawayViews.h"
#include "core/SharedServices.h"
#include "core/records/DaysawayReportList.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "core/records/TUser.h"
#include "windows/main/CalendarDraw.h"
#include "widgets/PickDate.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/QMCombo.h"
#include "core/WaitCursor.h"

namespace {

// Milliseconds from pressing a week-scroll button to the timer's first tick. The press itself
// scrolls one week at once, so this is the pause before a held button goes on.
constexpr int ScrollFirstRepeat = 300;

// Shown alone while the can is empty; ShowTrash appends the restore hint only when there is
// something to restore.
const QString TrashHint = QStringLiteral(" Drag a Daysaway entry to the trash can to remove it");
const QString TrashRestoreHint = QStringLiteral(", or double-click to Restore an entry");

// A day's place in reading order, for Shift-click ranges.
int ReadingPosition(int column, int row)
{
    // Ten is more than the seven columns, so no two days share a position and every day of a later
    // week ranks higher: Saturday of the first week is 6, Sunday of the second is 10.
    return row * 10 + column;
}

} // namespace

// The grid, the trash can, the reason box and both scroll buttons must exist before this runs,
// because each is used here without a check.
void TfrmMain::BuildCalendarHooks()
{
    m_calendar->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int column, int row) {
        grdCalendarMouseDown(button, modifiers, column, row);
    };
    m_calendar->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { grdCalendarKeyDown(key, modifiers); };
    m_calendar->OnDblClick = [this]() { grdCalendarDblClick(); };
    m_calendar->OnMouseMove = [this](int column, int row) { grdCalendarMouseMove(column, row); };
    m_calendar->OnDragOver = [this](TDragSource source, int column, int row) {
        return grdCalendarDragOver(source, column, row);
    };
    m_calendar->OnDragDrop = [this](TDragSource source, int column, int row) {
        grdCalendarDragDrop(source, column, row);
    };
    // The signal follows the current cell however it changes, so arrow keys reach grdCalendarClick
    // as well as the mouse. SetCalendarStart has to block it when it moves the cell itself.
    connect(m_calendar, &QTableWidget::currentCellChanged, this, [this]() { grdCalendarClick(); });
    m_calendar->OnResize = [this]() { ArrangeCalendar(); };

    m_trash->OnDragOver = [this](TDragSource source) { return imgTrashDragOver(source); };
    m_trash->OnDragDrop = [this](TDragSource source) { imgTrashDragDrop(source); };
    ShowTrash(false);

    m_reasonDrag = new TReasonDragStarter(m_reasonBox);

    // Pressed and released are used rather than clicked, so that a button can act for as long as
    // it is held. The object name carries the direction.
    for (QToolButton *button : {m_spdCalendarUp, m_spdCalendarDown}) {
        connect(button, &QToolButton::pressed, this,
                [this, button]() { spdCalendarScrollMouseDown(button->objectName()); });
        connect(button, &QToolButton::released, this, [this]() { spdCalendarScrollMouseUp(); });
    }
}

TCalendarCells &TfrmMain::CalendarCells()
{
    return m_calendar->Cells();
}

QString TfrmMain::MonthCaption() const
{
    return m_lblMonth->text();
}

bool TfrmMain::EmployeeChosen() const
{
    // All three tests are needed: the record can still hold the number of an earlier employee
    // while the box has no selection, and that does not count as chosen.
    return m_employee && m_employee->EmpID > 0 && m_empBox->currentIndex() >= 0;
}

// --- layout, start, loading -------------------------------------------------------------------------

void TfrmMain::ArrangeCalendar()
{
    if (!m_calendar)
        return;
    // The grid's sections share its width and height; the weekday captions stand one column wide each.
    const int columnWidth = m_calendar->viewport()->width() / TCalendarCells::Columns;
    // The division drops the remainder, so a 705 pixel viewport gives 100 pixel captions. A
    // viewport narrower than seven pixels would give 0, which is raised to 1.
    for (QLabel *label : m_dayLabels)
        label->setFixedWidth(std::max(columnWidth, 1));
}

// Moves the dates, the caption, the current day and the as-of date, but loads no entries.
// ScrollCalendar and spdDateClick follow it with LoadCalendarEntries when an employee is chosen.
void TfrmMain::SetCalendarStart(TDate date)
{
    // DayOfWeek counts from 1 for Sunday: a Wednesday is 4 and goes back three days, a Sunday is 1
    // and stays.
    const TDate sunday = date - (DayOfWeek(date) - 1);
    TCalendarCells &cells = CalendarCells();
    cells.SetStart(sunday);

    QString caption = FormatDate(sunday, QStringLiteral("mmmm yyyy"));
    // The last day shown is 27 days after the first. A start on the 25th of a 31-day month ends on
    // the 21st of the next, so the caption names both months; four weeks inside one month name it
    // once.
    const TDate last = sunday + TCalendarCells::Count - 1;
    if (Month(last) != Month(sunday) || Year(last) != Year(sunday))
        caption += QStringLiteral(" - ") + FormatDate(last, QStringLiteral("mmmm yyyy"));
    m_lblMonth->setText(caption);

    // The given day becomes the current one; the callers refresh the day list themselves.
    {
        // Without the blocker the cell change would run grdCalendarClick, which picks the day and
        // refreshes the day list before the new weeks' entries are loaded. The row is 0 because
        // the given date always falls in the first week shown.
        const QSignalBlocker quiet(m_calendar);
        m_calendar->setCurrentCell(0, DayOfWeek(date) - 1);
    }
    // Set by hand because the blocked signal would otherwise have done it.
    m_currentDay = date;
    // The balances are as of the Saturday of the third week.
    SetAsOfDate(cells.At(6, 2).Date);
    m_calendar->viewport()->update();
}

// Reads the entries of all four weeks in one go and deals them out to the days in a single pass.
// Picks, trash can and balances are brought up to date at the end, so callers need only refresh
// the day list.
void TfrmMain::LoadCalendarEntries()
{
    if (!EmployeeChosen()) {
        ClearCalendar();
        return;
    }
    m_calendar->setUpdatesEnabled(false);
    TCalendarCells &cells = CalendarCells();
    const TDate start = cells.Start();
    const TEmployeeRecClass &employee = *m_employee;

    TDaysawayReportListClass list;
    list.Selector = employee.EmpID;
    list.StartDate = start;
    list.EndDate = start + TCalendarCells::Count - 1;
    // After the message the load goes on with whatever the list holds, so the dates, day markers
    // and trash can are still renewed.
    try {
        list.LoadEntries();
    } catch (const ERecNotFoundError &error) {
        AppMessageDlg(QStringLiteral("Missing records"), error.Message(), mtInformation, mbOK);
    }

    // Index of the first entry not yet placed. It never goes back, so the pass relies on the list
    // being in date order. With entries on Monday, Monday and Wednesday, Sunday takes none, Monday
    // takes two and Wednesday takes the third.
    int next = 0;
    for (int row = 0; row < TCalendarCells::Rows; ++row)
        for (int column = 0; column < TCalendarCells::Columns; ++column) {
            TCalendarCell &cell = cells.At(column, row);
            cell.Entries.clear();
            cell.Text = FormatDate(cell.Date, DateDisplayFormat)
                        + DayMarker(cell.Date, employee.StartDate(), employee.EndDate(), UserYearMonth, UserYearDay);
            // Steps over entries dated before this day; a single one left in place would keep
            // every later day from matching.
            while (next < list.Count() && list.Items(next)->WeekDate() < cell.Date)
                ++next;
            // Each cell gets its own copy, because the list ends with this method while the cells
            // live on.
            for (; next < list.Count() && list.Items(next)->WeekDate() == cell.Date; ++next)
                cell.Entries.push_back(std::make_unique<TDisplayRecType>(*list.Items(next)));
        }
    ClearDayPicks();
    // Asked for the employee as a whole, not for the weeks shown: the can may be full although
    // nothing was deleted in this view.
    ShowTrash(HasDeletedEntries(employee.EmpID));
    m_calendar->setUpdatesEnabled(true);
    RefreshBalances();
}

// The state with nobody chosen, which LoadCalendarEntries also falls back to. Painting is held off
// so that the half-cleared grid is not drawn.
void TfrmMain::ClearCalendar()
{
    m_calendar->setUpdatesEnabled(false);
    CalendarCells().ClearEntries();
    ClearDayPicks();
    ShowTrash(false);
    ClearBalances();
    m_calendar->setUpdatesEnabled(true);
}

void TfrmMain::ClearDayPicks()
{
    CalendarCells().ClearPicks();
    // The flag has to go with the marks. If it stayed set, grdCalendarClick would not pick the
    // next clicked day and grdCalendarDblClick would ignore a double-click.
    m_calendar->MultiPick = false;
    m_calendar->viewport()->update();
}

void TfrmMain::ShowTrash(bool full)
{
    m_trashFull = full;
    m_trash->setPixmap(CalendarGlyph(full ? TCalendarGlyph::TrashFull : TCalendarGlyph::TrashEmpty));
    m_trash->setToolTip(QStringLiteral("Delete Daysaway"));
    m_trash->setStatusTip(full ? TrashHint + TrashRestoreHint : TrashHint);
    // The handler exists only while the can is full, so a double-click on an empty can opens
    // nothing.
    if (full)
        m_trash->OnDblClick = [this]() { imgTrashDblClick(); };
    else
        m_trash->OnDblClick = nullptr;
}

// --- picking ----------------------------------------------------------------------------------------

void TfrmMain::grdCalendarMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int column, int row)
{
    TCalendarCells &cells = CalendarCells();
    // Shift picks the run from the current day to the clicked one, in either direction. From
    // Friday of the first week (5) to Tuesday of the second (12) it picks positions 5, 6, 10, 11
    // and 12.
    if (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier)) {
        const int from = ReadingPosition(m_calendar->currentColumn(), m_calendar->currentRow());
        const int to = ReadingPosition(column, row);
        for (int r = 0; r < TCalendarCells::Rows; ++r)
            for (int c = 0; c < TCalendarCells::Columns; ++c) {
                const int position = ReadingPosition(c, r);
                // This assigns rather than adds, so earlier picks outside the new range are
                // dropped.
                cells.At(c, r).Pick.Picked = position >= std::min(from, to) && position <= std::max(from, to);
            }
        m_calendar->MultiPick = true;
        m_calendar->viewport()->update();
        return;
    }
    // Ctrl turns just this day on or off and leaves the other picks alone, which allows days that
    // do not adjoin.
    if (button == Qt::LeftButton && (modifiers & Qt::ControlModifier)) {
        TBlockPickClass &pick = cells.At(column, row).Pick;
        pick.Picked = !pick.Picked;
        m_calendar->MultiPick = true;
        m_calendar->viewport()->update();
        return;
    }
    // A press without Shift or Ctrl, with whatever button, ends the picking. A drag is armed only
    // for the left button and only once the day's top entry has really been read.
    ClearDayPicks();
    if (button == Qt::LeftButton && PickUpEntry(column, row))
        m_calendar->ArmEntryDrag(QPoint());
}

// Adjusts the picks for the move an arrow key is about to make; it does not move the current cell.
// The newly current day is picked by grdCalendarClick when the cell changes.
void TfrmMain::grdCalendarKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const int column = m_calendar->currentColumn();
    const int row = m_calendar->currentRow();
    int targetColumn = column;
    int targetRow = row;
    switch (key) {
    case Qt::Key_Left:
        // The target stops at the grid's edge instead of wrapping into the next week: from column
        // 0, Left gives 0 again.
        targetColumn = std::max(column - 1, 0);
        break;
    case Qt::Key_Right:
        targetColumn = std::min(column + 1, TCalendarCells::Columns - 1);
        break;
    case Qt::Key_Up:
        targetRow = std::max(row - 1, 0);
        break;
    case Qt::Key_Down:
        targetRow = std::min(row + 1, TCalendarCells::Rows - 1);
        break;
    default:
        return;
    }
    TCalendarCells &cells = CalendarCells();
    // True at an edge, where the key leads nowhere and no cell change will follow.
    const bool stays = targetColumn == column && targetRow == row;
    if (modifiers & Qt::ShiftModifier) {
        // Shift against an edge does not start a multiple pick by itself, though the day is still
        // marked.
        if (!stays)
            m_calendar->MultiPick = true;
        cells.At(targetColumn, targetRow).Pick.Picked = true;
    } else {
        // The day being left loses its pick. At an edge it is picked here instead, since no cell
        // change will come to do it.
        cells.At(column, row).Pick.Picked = stays;
        m_calendar->MultiPick = false;
    }
    m_calendar->viewport()->update();
}

void TfrmMain::grdCalendarClick()
{
    const int column = m_calendar->currentColumn();
    const int row = m_calendar->currentRow();
    // The grid has no current cell at times, reported as -1, which must not reach the cells.
    if (column < 0 || row < 0)
        return;
    const TWaitCursor wait;
    TCalendarCell &cell = CalendarCells().At(column, row);
    // During a multiple pick the mouse and key handlers have already set the marks; picking here
    // would undo a Ctrl-click that had just turned the day off.
    if (!m_calendar->MultiPick)
        cell.Pick.Picked = true;
    // A cell without a date leaves the day list on the day it showed before.
    if (cell.Date != 0)
        m_currentDay = cell.Date;
    RefreshDayView();
}

void TfrmMain::grdCalendarMouseMove(int column, int row)
{
    // Stays empty off the grid or on a day without comments. In that case the status bar is
    // cleared only if its text starts with the comment prefix, so other hints survive the mouse
    // passing by.
    QStringList comments;
    if (column >= 0 && row >= 0)
        for (const auto &entry : CalendarCells().At(column, row).Entries)
            if (!entry->Comment.isEmpty())
                comments << entry->Comment;
    // The comments show on the status bar only, never as a tooltip.
    if (!comments.isEmpty())
        m_statusBar->showMessage(QStringLiteral("COMMENT: ") + comments.join(QStringLiteral(" / ")));
    else if (m_statusBar->currentMessage().startsWith(QLatin1String("COMMENT: ")))
        m_statusBar->clearMessage();
}

void TfrmMain::grdCalendarDblClick()
{
    // The clicks of a Ctrl or Shift double-click are for picking and must not open the entry
    // window.
    if (m_calendar->MultiPick)
        return;
    ClearDayPicks();
    const int column = m_calendar->currentColumn();
    const int row = m_calendar->currentRow();
    if (column < 0 || row < 0 || !EmployeeChosen() || CalendarCells().At(column, row).Entries.empty())
        return;
    TWaitCursor wait;
    const TDate day = CalendarCells().At(column, row).Date;
    // The day is read afresh instead of being taken from the cell, whose entries may be out of
    // date when other users work on the same data.
    TDaysawayListClass list;
    list.EmpID = m_employee->EmpID;
    list.StartDate = day;
    list.EndDate = day;
    bool found = false;
    try {
        list.LoadEntries();
        found = list.Count() > 0;
    } catch (const ERecNotFoundError &) {
        // Another copy deleted an entry between the day's list and its reading: the day has changed
        // under us just as when nothing is left.
    }
    if (!found) {
        AppMessageDlg(QStringLiteral("Missing Daysaway entry"),
                      QStringLiteral("This Daysaway entry has been deleted by another user."), mtInformation, mbOK);
        LoadCalendarEntries();
        RefreshDayView();
    } else {
        // The day's entries are locked before the window opens and let go below, whether it ends
        // with OK or Cancel.
        list.LockAll(CurrentUserName);
        TfrmDaysawayRec dialog(this);
        dialog.EmpID = m_employee->EmpID;
        dialog.StartDate = m_employee->StartDate();
        dialog.TermDate = m_employee->EndDate();
        dialog.SetEntries(&list);
        if (ExecModal(&dialog) == QDialog::Accepted) {
            wait.Resume();
            LoadCalendarEntries();
            RefreshDayView();
        }
    }
    list.UnlockAll(CurrentUserName);
    // The first press of the double-click picked up an entry, which the window may since have
    // changed or deleted. Emptying the record and the index keeps MoveEntry and TrashEntry from
    // acting on it.
    if (TDaysawayRecClass *picked = PickedEntry())
        picked->Clear();
    m_dragIndex = -1;
}

bool TfrmMain::PickUpEntry(int column, int row)
{
    // Reset first, so that every early return leaves nothing for a later drop to act on.
    m_dragIndex = -1;
    TCalendarCell &cell = CalendarCells().At(column, row);
    TDaysawayRecClass *picked = PickedEntry();
    if (!picked || cell.Entries.empty() || !EmployeeChosen() || !(UserRights & (urDeptEntries | urAllEntries)))
        return false;
    // The last entry in the cell counts as the top one; new and moved entries are appended there.
    const TDisplayRecType &top = *cell.Entries.back();
    picked->Clear();
    // Employee, reason and day must be set before Load, which finds the row by them. A global
    // entry ("G") is looked up under employee number 0, not under the chosen employee.
    picked->EmpID = top.RecType == QLatin1String("G") ? 0 : m_employee->EmpID;
    picked->SetReasonID(top.ReasonID);
    picked->SetWeekDate(cell.Date);
    try {
        picked->Load();
    } catch (const ERecNotFoundError &) {
        // Another copy deleted it since the calendar was loaded: show what is there now.
        picked->Clear();
        AppMessageDlg(QStringLiteral("Missing Daysaway entry"),
                      QStringLiteral("This Daysaway entry has been deleted by another user."), mtInformation, mbOK);
        LoadCalendarEntries();
        RefreshDayView();
        return false;
    }
    m_dragColumn = column;
    m_dragRow = row;
    // With three entries in the cell this is 2. MoveEntry and TrashEntry use the index to take the
    // same entry off the screen.
    m_dragIndex = int(cell.Entries.size()) - 1;
    return true;
}

// --- drops ------------------------------------------------------------------------------------------

bool TfrmMain::grdCalendarDragOver(TDragSource source, int column, int row)
{
    // Asked while something is dragged over the grid; the range test comes first because the cell
    // is read further down.
    if (column < 0 || row < 0 || column >= TCalendarCells::Columns || row >= TCalendarCells::Rows)
        return false;
    if (!EmployeeChosen() || !(UserRights & urEditEntries))
        return false;
    if (!m_employee->IsEmployedOn(CalendarCells().At(column, row).Date))
        return false;
    switch (source) {
    case TDragSource::ReasonBox:
        return m_reasonBox->currentIndex() >= 0;
    case TDragSource::Calendar:
        // A global entry cannot be moved to another day, but imgTrashDragOver does accept it.
        return m_dragIndex >= 0 && PickedEntry() && PickedEntry()->RecType() != QLatin1String("G");
    case TDragSource::None:
        break;
    }
    return false;
}

void TfrmMain::grdCalendarDragDrop(TDragSource source, int column, int row)
{
    if (source == TDragSource::ReasonBox)
        DropReason(column, row);
    else if (source == TDragSource::Calendar)
        MoveEntry(column, row);
}

// Saves a new entry on one day and shows it there. A duplicate is told and leaves the day as it was.
TfrmMain::DropOutcome TfrmMain::SaveDroppedEntry(TDaysawayRecClass &entry, int column, int row, TWaitCursor &wait)
{
    TCalendarCell &cell = CalendarCells().At(column, row);
    entry.SetWeekDate(cell.Date);
    try {
        // A save that returns false leaves the cell unchanged, and no message is given here.
        if (!entry.Save(CurrentUserName))
            return DropOutcome::Failed;
    } catch (const EDuplicateDAKeyError &error) {
        AppMessageDlg(QStringLiteral("Duplicate entry error"), error.Message(), mtInformation, mbOK);
        wait.Resume();
        // Kept apart from Failed because DropReason leaves a day picked only after a duplicate.
        return DropOutcome::Duplicate;
    }
    // The cell is extended in place instead of reloading the calendar, which would clear the picks
    // DropReason is still working through.
    cell.Entries.push_back(std::make_unique<TDisplayRecType>(entry));
    m_calendar->RepaintCell(column, row);
    return DropOutcome::Saved;
}

void TfrmMain::DropReason(int column, int row)
{
    const int reasonIndex = m_reasonBox->currentIndex();
    if (!EmployeeChosen() || reasonIndex < 0 || !(UserRights & urEditEntries))
        return;
    TWaitCursor wait;
    // One record for every day: never loaded, each save adds a row of its own.
    TDaysawayRecClass entry;
    entry.EmpID = m_employee->EmpID;
    entry.SetReasonID(m_reasonBox->GetItemData(reasonIndex));
    entry.SetHours(DefaultAmount);

    TCalendarCells &cells = CalendarCells();
    // The day under the mouse decides: if it is picked, every picked day gets the reason; if not,
    // only that day does and the picks elsewhere stay.
    if (cells.At(column, row).Pick.Picked) {
        m_calendar->MultiPick = false;
        QStringList outside;
        // Column by column: Sunday's four weeks first, each column top to bottom.
        for (int c = 0; c < TCalendarCells::Columns; ++c)
            for (int r = 0; r < TCalendarCells::Rows; ++r) {
                TCalendarCell &cell = cells.At(c, r);
                if (!cell.Pick.Picked)
                    continue;
                // A day outside the employment gets no entry and stays picked, and the user hears why.
                if (!m_employee->IsEmployedOn(cell.Date)) {
                    outside << FormatDate(cell.Date, DateDisplayFormat);
                    continue;
                }
                // The pick goes after a save or a failure and stays on a duplicate. With three
                // days picked and a duplicate on the second, only the second is still marked
                // afterwards.
                cell.Pick.Picked = SaveDroppedEntry(entry, c, r, wait) == DropOutcome::Duplicate;
                m_calendar->RepaintCell(c, r);
            }
        // The days are collected so that the user gets one message after the loop, not one for
        // each day.
        if (!outside.isEmpty()) {
            AppMessageDlg(QStringLiteral("Date outside employment"),
                          QStringLiteral("No entry was added on the following days because the employee was not "
                                         "employed on them: ")
                              + outside.join(QStringLiteral(", ")) + QStringLiteral("."),
                          mtInformation, mbOK);
        }
    } else if (m_employee->IsEmployedOn(cells.At(column, row).Date)) {
        SaveDroppedEntry(entry, column, row, wait);
    }
    RefreshBalances();
    RefreshDayView();
}

void TfrmMain::MoveEntry(int column, int row)
{
    TDaysawayRecClass *picked = PickedEntry();
    if (!picked || m_dragIndex < 0 || !EmployeeChosen() || !(UserRights & urEditEntries))
        return;
    // Dropping an entry back on its own day changes nothing, so no lock is taken and nothing is
    // saved.
    if (column == m_dragColumn && row == m_dragRow)
        return;
    TCalendarCells &cells = CalendarCells();
    TCalendarCell &target = cells.At(column, row);
    // grdCalendarDragOver tests the same, but this step can also be called without a drag and so
    // checks for itself.
    if (picked->RecType() == QLatin1String("G") || !m_employee->IsEmployedOn(target.Date))
        return;
    const TWaitCursor wait;
    TRecordLock lock(*picked, CurrentUserName);
    if (!lock.Held())
        return; // the record class has told who holds it
    // Taken before the date changes, so that a refused save can put the record back exactly.
    const TDaysawayRecClass::SavedState before = picked->State();
    const TDate from = picked->WeekDate();
    picked->SetWeekDate(target.Date);
    bool saved = false;
    try {
        saved = picked->Save(CurrentUserName);
    } catch (const EDuplicateDAKeyError &error) {
        AppMessageDlg(QStringLiteral("Duplicate entry error"), error.Message(), mtInformation, mbOK);
    }
    // Covers both a save that returned false and a duplicate, which left the flag false.
    if (!saved) {
        // The entry stays where it was, and the record keeps addressing it there.
        picked->SetWeekDate(from);
        picked->SetState(before);
    }
    // Released only once the record holds its final date, the new one or the restored one.
    lock.Release();
    if (saved) {
        TCalendarCell &origin = cells.At(m_dragColumn, m_dragRow);
        if (m_dragIndex < int(origin.Entries.size())) {
            // Moving the pointer out leaves a null slot in the old day, so the erase must follow;
            // grdCalendarMouseMove, for one, reads each entry without a null test.
            target.Entries.push_back(std::move(origin.Entries[size_t(m_dragIndex)]));
            origin.Entries.erase(origin.Entries.begin() + m_dragIndex);
        }
        m_calendar->RepaintCell(m_dragColumn, m_dragRow);
        m_calendar->RepaintCell(column, row);
        // The picked-up entry now belongs to its new place, so it can be moved again or trashed
        // without being picked up anew. Dropped on a day that had one entry, its index becomes 1.
        m_dragColumn = column;
        m_dragRow = row;
        m_dragIndex = int(target.Entries.size()) - 1;
    }
    RefreshBalances();
    RefreshDayView();
}

// --- the trash can ----------------------------------------------------------------------------------

bool TfrmMain::imgTrashDragOver(TDragSource source)
{
    return source == TDragSource::Calendar && (UserRights & urEditEntries) && m_dragIndex >= 0;
}

void TfrmMain::imgTrashDragDrop(TDragSource source)
{
    if (imgTrashDragOver(source))
        TrashEntry();
}

void TfrmMain::TrashEntry()
{
    TDaysawayRecClass *picked = PickedEntry();
    if (!picked || m_dragIndex < 0 || !EmployeeChosen() || !(UserRights & urEditEntries))
        return;
    const TWaitCursor wait;
    TRecordLock lock(*picked, CurrentUserName);
    if (!lock.Held())
        return;
    const bool global = picked->RecType() == QLatin1String("G");
    bool done = false;
    // Either call may throw or return false; the entry leaves the screen only after a true result.
    try {
        // A global entry is taken off this employee only; everybody else keeps it.
        done = global ? picked->ExemptFromGlobal(CurrentUserName, m_employee->EmpID) : picked->Delete(CurrentUserName);
    } catch (const ERecDeleteFailedError &error) {
        // Released before the message, so the entry is not locked for others while the box waits
        // for an answer.
        lock.Release();
        AppMessageDlg(QStringLiteral("Delete error"), error.Message(), mtWarning, mbOK);
        return;
    }
    if (!done)
        return;
    // A deleted row takes its lock mark with it; the global entry stays and is let go.
    if (global)
        lock.Release();
    else
        lock.Dismiss();
    TCalendarCell &origin = CalendarCells().At(m_dragColumn, m_dragRow);
    if (m_dragIndex < int(origin.Entries.size()))
        origin.Entries.erase(origin.Entries.begin() + m_dragIndex);
    m_calendar->RepaintCell(m_dragColumn, m_dragRow);
    // Nothing is picked up any more, so a second drop cannot repeat the deletion.
    m_dragIndex = -1;
    ShowTrash(true);
    RefreshBalances();
    RefreshDayView();
}

void TfrmMain::imgTrashDblClick()
{
    ClearDayPicks();
    if (!EmployeeChosen())
        return;
    const TWaitCursor wait;
    // The callback is tested first because calling an empty std::function throws. Only a restore
    // that ended with OK needs the reload, which also decides anew whether the can is full.
    const bool restored = ShowEntryRestore && ShowEntryRestore(this, m_employee->EmpID);
    if (restored) {
        LoadCalendarEntries();
        RefreshDayView();
    }
}

// --- scrolling, dates, the employee ----------------------------------------------------------------

void TfrmMain::ScrollCalendar(int days)
{
    // The start is a Sunday, so a step of seven days lands on another Sunday. That Sunday becomes
    // the current day, whichever day was current before.
    SetCalendarStart(CalendarCells().Start() + days);
    // LoadCalendarEntries clears the picks itself; with nobody chosen they must be cleared here,
    // or they would stay on cells that now show other dates.
    if (EmployeeChosen())
        LoadCalendarEntries();
    else
        ClearDayPicks();
    RefreshDayView();
}

void TfrmMain::spdCalendarScrollMouseDown(const QString &buttonName)
{
    m_scrollButton = buttonName;
    // This is the window's one timer, which the deferred start also uses, so its interval is set
    // again at each press.
    m_timer1->setInterval(ScrollFirstRepeat);
    m_timer1->start();
    const TWaitCursor wait;
    ScrollCalendar(buttonName == QLatin1String("spdCalendarUp") ? -7 : 7);
}

void TfrmMain::spdCalendarScrollMouseUp()
{
    // The timer stops and the name is emptied together, since an empty name means that no button
    // is held.
    m_timer1->stop();
    m_scrollButton.clear();
}

void TfrmMain::spdDateClick()
{
    const TWaitCursor wait;
    ClearDayPicks();
    TfrmPickDate picker(this);
    // With no current day yet, the picker opens on today.
    picker.DateText = FormatDate(m_currentDay != 0 ? m_currentDay : Today(), DateDisplayFormat);
    if (ExecModal(&picker) != QDialog::Accepted)
        return;
    TDate chosen = 0;
    try {
        chosen = ParseUserDate(picker.DateText);
    } catch (const EConvertError &) {
        chosen = 0;
    }
    // Text that cannot be read as a date ends up as 0 like an empty result, and the calendar stays
    // where it is.
    if (chosen == 0)
        return;
    SetCalendarStart(chosen);
    if (EmployeeChosen())
        LoadCalendarEntries();
    RefreshDayView();
}

void TfrmMain::ReportMissingEmployee(const ERecNotFoundError &error)
{
    AppMessageDlg(QStringLiteral("Missing Employee"),
                  error.Message() + QStringLiteral(" This employee may have been deleted by")
                      + QStringLiteral(" another Daysaway user since you started the program."),
                  mtInformation, mbOK);
    // The refill takes the missing employee out of the choice; cboEmpBoxClick returns right after
    // it and loads nothing.
    FillEmployeeBox();
}

void TfrmMain::cboEmpBoxClick()
{
    const int index = m_empBox->currentIndex();
    if (index < 0)
        return;
    const TWaitCursor wait;
    // The number must be set before Load, which reads the row it names.
    m_employee->EmpID = m_empBox->GetItemData(index);
    try {
        m_employee->Load();
    } catch (const ERecNotFoundError &error) {
        ReportMissingEmployee(error);
        return;
    }
    LoadCalendarEntries();
    // An entry needs a reason, so without reasons the entry commands are not enabled even for a
    // chosen employee.
    if (m_reasonsExist) {
        m_spdDaysawayView->setEnabled(true);
        if (QAction *entries = MenuItem(QStringLiteral("mnuEditDaysaway")))
            entries->setEnabled(true);
    }
    // The employee right is required in every case. Beyond it, one of three is enough: the user
    // has no employee number of their own (0), the chosen employee is in the user's department, or
    // the user may handle all entries.
    m_spdEmp->setEnabled((UserRights & urEmployees)
                         && (CurrentEmpID == 0 || CurrentDeptID == m_employee->DeptID() || (UserRights & urAllEntries)));
    if (m_reasonsExist) {
        // The reason can now be dragged onto the calendar.
        m_reasonBox->setCursor(Qt::PointingHandCursor);
        m_reasonDrag->Enabled = true;
    }
}
