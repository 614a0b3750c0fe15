/*
 * Lists the daysaway entries of one employee, or the global ones, for a chosen year and kind of
 * year. RefreshList is the centre: it turns the year box and the kind box into a date range, fills
 * and sorts the grid, and sets the buttons; a year or kind change, an edit, a delete and an undo
 * end in it. Hidden grid columns carry each row's reason id, type marks and colour. The editing
 * and deleting handlers rebuild an entry's key from the row's cells and load it into the shared
 * m_entry, which they clear again when done. A caller must set the year and employee before the
 * window is first activated, since that activation does the first fill.
 */
#include "windows/records/TimeList.h"
#include "platform/text/NameOrder.h"
#include "platform/text/TextCut.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <QScopeGuard>

#include <memory>
#include <optional>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/WaitCursor.h"
#include "core/records/RecErrors.h"
#include "core/records/TEmp.h"
#include "core/records/TSQLRec.h"
#include "core/records/UserRights.h"
#include "core/settings/TPrefer.h"
#include "reports/ListReports.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/help/HelpContext.h"
#include "widgets/EntryPictures.h"
#include "windows/records/EditableList.h"

namespace {

// Grid column numbers. The first three must follow the order of the AddColumn calls in the
// constructor, the last three are the ones hidden by SetHiddenColumns(3), and FillDaysawayGrid has
// to write its cells in the same order.
constexpr int DateColumn = 0;
constexpr int ReasonColumn = 1;
constexpr int AmountColumn = 2;
constexpr int TypeColumn = 3;
constexpr int ReasonIDColumn = 4;
constexpr int ColorColumn = 5;

const QString YearKindKey = QStringLiteral("TimeListYear");

// A spin box whose own edit is the window's read-only year field.
class TYearUpDown : public QSpinBox {
public:
    explicit TYearUpDown(QWidget *parent) : QSpinBox(parent) {}
    // QSpinBox keeps lineEdit() protected, so a subclass is needed to hand the edit out.
    QLineEdit *Edit() const { return lineEdit(); }
};

// Gives the stored combo box index as text, or an empty string when nothing is stored. The type
// and key must match those in SaveYearKind.
QString SavedYearKind()
{
    try {
        TPreferenceRecClass preference;
        preference.SetPreferType(0);
        preference.SetKey(YearKindKey);
        return preference.Load() ? preference.PreferValue().trimmed() : QString();
    } catch (const std::exception &) {
        return {}; // an unreadable setting opens on the default kind
    }
}

// Stores the position in the combo box, not the TYearKind value, so reordering the items would
// change the meaning of settings already saved. Errors pass to the caller, which has to catch
// them.
void SaveYearKind(int index)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(YearKindKey);
    preference.SetPreferValue(QString::number(index));
    preference.Save(CurrentUserName);
}

// Turns a shown amount back into a number: in an English locale "1,234.50" loses its comma and
// gives 1234.5. Text that is not a number, such as an empty cell, counts as 0.
double AmountOf(const QString &text)
{
    // The amounts are shown with the hour format's group separators.
    QString plain = text;
    plain.remove(QLocale().groupSeparator());
    bool ok = false;
    const double value = QLocale().toDouble(plain, &ok);
    return ok ? value : 0.0;
}

// Gives 0, which this code also uses for "no date", when the text cannot be parsed, so sorting and
// row lookups need not handle the exception.
TDate DateOf(const QString &text)
{
    try {
        return ParseUserDate(text);
    } catch (const EConvertError &) {
        return 0;
    }
}

} // namespace

// Works out the first and last day, both inclusive, of a year of the given kind. The results count
// only when it returns true. A kind outside the three cases leaves both dates at 0 and so fails
// the final check.
bool YearRange(TYearKind kind, int year, TDate hireDate, int userMonth, int userDay, TDate &start, TDate &end)
{
    start = end = 0;
    if (year < 1 || year > 9999)
        return false;
    switch (kind) {
    case ykCalendar:
        start = EncodeDate(year, 1, 1);
        end = EncodeDate(year, 12, 31);
        break;
    case ykAnniversary:
        // An anniversary year is named after the year it ends in. Hired on 15 March 2010, year
        // 2024 runs from 15 March 2023 to 14 March 2024. Year 1 is refused because it would start
        // in year 0. A hire day of 29 February does not exist in most years, hence
        // NearestValidDate instead of EncodeDate.
        if (hireDate == 0 || year < 2)
            return false;
        start = NearestValidDate(year - 1, Month(hireDate), Day(hireDate));
        end = NearestValidDate(year, Month(hireDate), Day(hireDate)) - 1;
        break;
    case ykUserDefined: {
        // A year starting in January begins in the year itself, a later start begins in the year
        // before. With 1 July, 2024 runs from 1 July 2023 to 30 June 2024; with 15 January, from
        // 15 January 2024 to 14 January 2025.
        const int first = userMonth == 1 ? year : year - 1;
        if (first < 1 || userMonth < 1 || userMonth > 12 || userDay < 1)
            return false;
        start = NearestValidDate(first, userMonth, userDay);
        // A January start in 9999 would end in year 10000, which is out of range, so the end is
        // held at 31 December 9999.
        end = first + 1 > 9999 ? EncodeDate(9999, 12, 31) : NearestValidDate(first + 1, userMonth, userDay) - 1;
        break;
    }
    }
    return start > 0 && end >= start;
}

TfrmTimeList::TfrmTimeList(QWidget *owner)
    : TfrmRecList(owner)
{
    setObjectName(QStringLiteral("frmTimeList"));
    setWindowTitle(QStringLiteral("Employee Daysaway"));
    ListName = QStringLiteral("Daysaway");

    auto *yearRow = new QWidget(this);
    yearRow->setObjectName(QStringLiteral("pnlYear"));
    cboYear = new TQMComboBox(yearRow);
    cboYear->setObjectName(QStringLiteral("cboYear"));
    // Each item carries its kind as data, because positions shift when FormActivate removes the
    // anniversary item.
    cboYear->AddItem(QStringLiteral("Calendar Year"), ykCalendar);
    cboYear->AddItem(QStringLiteral("Anniversary Year"), ykAnniversary);
    cboYear->AddItem(QStringLiteral("User Defined Year"), ykUserDefined);
    cboYear->setCurrentIndex(0);
    lblYear = new QLabel(yearRow);
    lblYear->setObjectName(QStringLiteral("lblYear"));
    lblYear->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblYear->font();
    bold.setBold(true);
    lblYear->setFont(bold);
    auto *upDown = new TYearUpDown(yearRow);
    spnYear = upDown;
    spnYear->setObjectName(QStringLiteral("spnYear"));
    // An anniversary or user-defined year starts in the year before, which must still be a real date.
    spnYear->setRange(2, 9999);
    spnYear->setGroupSeparatorShown(false);
    spnYear->setValue(Year(Today()));
    txtYear = upDown->Edit();
    txtYear->setObjectName(QStringLiteral("txtYear"));
    // The year changes through the spin box's steps, not by typing, so half-typed years do not
    // trigger a refill.
    txtYear->setReadOnly(true);
    auto *row = new QHBoxLayout(yearRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(cboYear);
    row->addWidget(lblYear, 1);
    row->addWidget(spnYear);
    // Position 2 counts the items the base constructor has already put in its column, so a change
    // to that layout moves this row too.
    if (auto *main = qobject_cast<QVBoxLayout *>(layout()))
        main->insertWidget(2, yearRow);

    AddColumn(QStringLiteral("Date"), 78);
    AddColumn(QStringLiteral("Reason"), 150);
    AddColumn(QStringLiteral("Hours"), 55);
    SetHiddenColumns(3);
    grdRecList->OnCompareCol = &TfrmTimeList::CompareRows;

    // activated reports the user's choices only, while valueChanged also fires when code sets the
    // value. That is why SetYear blocks the spin box's signals.
    connect(cboYear, &QComboBox::activated, this, [this] { cboYearClick(); });
    connect(spnYear, &QSpinBox::valueChanged, this, [this] { spnYearClick(); });
    FinishCreate();
}

TfrmTimeList::~TfrmTimeList()
{
    RunFormDestroy();
}

// A year outside the spin box's range of 2 to 9999 is brought to the nearest end by setValue.
void TfrmTimeList::SetYear(int year)
{
    const QSignalBlocker block(spnYear); // the first activation fills the list
    spnYear->setValue(year);
}

int TfrmTimeList::ShownYear() const
{
    return spnYear->value();
}

TYearKind TfrmTimeList::Kind() const
{
    // Read from the item's data, not its position. qMax covers the index of -1 that a combo box
    // without a selection reports.
    return TYearKind(cboYear->GetItemData(qMax(0, cboYear->currentIndex())));
}

// Changing needs the edit right in either mode. Global mode asks for the global right as well; an
// employee's list is instead refused to users holding one of the two view rights tested last.
bool TfrmTimeList::MayChange() const
{
    if (!(UserRights & urEditEntries))
        return false;
    if (GlobalMode())
        return (UserRights & urGlobalEntries) != 0;
    return (UserRights & (urDeptEntriesView | urAllEntriesView)) == 0;
}

// --- lifecycle ----------------------------------------------------------------------------------------

void TfrmTimeList::FormCreate()
{
    TfrmRecList::FormCreate();
    m_global = QPixmap(QStringLiteral(":/%1/Global16.png").arg(GlyphLibrary));
    // Magenta pixels in the picture become transparent.
    if (!m_global.isNull())
        m_global.setMask(m_global.createMaskFromColor(Qt::magenta));
    m_note = QPixmap(QStringLiteral(":/%1/Note16.png").arg(GlyphLibrary));
    // New entries need a reason to choose.
    TQMComboBox reasons;
    // This combo box is never shown; it is filled just to learn whether there is a reason to
    // choose. The answer is kept in m_reasonsExist for later button updates.
    FillReasonCombo(&reasons, false, true, 0);
    m_reasonsExist = reasons.count() > 0;
    spdNewRec->setEnabled(m_reasonsExist);
    if (RecordInDays)
        hdrRecList->Sections()[AmountColumn]->SetText(QStringLiteral("Days"));
    SetHintsForMode();
}

// Runs at creation and again at the first activation, because callers set EmpID after the
// constructor has finished. ApplyButtonStates later rewrites the hint of the Edit button.
void TfrmTimeList::SetHintsForMode()
{
    const bool global = GlobalMode();
    spdHelp->setToolTip(global ? QStringLiteral("Global Daysaway Help") : QStringLiteral("Daysaway Entry Help"));
    spdNewRec->setToolTip(global ? QStringLiteral("New Global Daysaway Entry") : QStringLiteral("New Daysaway Entry"));
    spdEdit->setToolTip(global ? QStringLiteral("Edit Global Daysaway Entry") : QStringLiteral("Edit Daysaway Entry"));
    spdPrint->setToolTip(QStringLiteral("Print Daysaway"));
    spdDelete->setToolTip(global ? QStringLiteral("Delete Global Daysaway Entry")
                                 : QStringLiteral("Delete Daysaway Entry"));
}

void TfrmTimeList::FormActivate()
{
    if (FirstActivation()) {
        const QSignalBlocker block(cboYear);
        if (GlobalMode()) {
            // Global entries belong to no one's hire day.
            const int anniversary = cboYear->IndexOfData(ykAnniversary);
            if (anniversary >= 0)
                cboYear->removeItem(anniversary);
        } else {
            bool ok = false;
            // The saved position is applied only if it is a number within the list; otherwise the
            // Calendar Year chosen in the constructor stays.
            const int saved = SavedYearKind().toInt(&ok);
            if (ok && saved >= 0 && saved < cboYear->count())
                cboYear->setCurrentIndex(saved);
        }
        // Remembered so that closing writes the setting only after a real change.
        m_openedKind = cboYear->currentIndex();
        SetHintsForMode();
    }
    m_entry.EmpID = EmpID;
    // The box that reported a failed refresh activates the window again when it closes; refreshing there
    // would show the same box again and again. A year or kind change, or any action, tries again.
    if (FirstActivation() || !m_refreshFailed)
        RefreshList();
    // Runs after the fill, so the base's activation work meets a grid that already has its rows.
    TfrmRecList::FormActivate();
}

bool TfrmTimeList::FormCloseQuery()
{
    const bool result = TfrmRecList::FormCloseQuery();
    // Global mode must not save its position: without the anniversary item, User Defined Year sits
    // at 1, which an employee's list would read back as Anniversary Year. The save does not depend
    // on whether the base agreed to close, and updating m_openedKind keeps a second close attempt
    // from writing again.
    if (!GlobalMode() && cboYear->currentIndex() != m_openedKind) {
        try {
            SaveYearKind(cboYear->currentIndex());
            m_openedKind = cboYear->currentIndex();
        } catch (const std::exception &) {
            // the remembered kind is a convenience; closing never fails over it
        }
    }
    return result;
}

// --- refreshing ---------------------------------------------------------------------------------------

bool TfrmTimeList::ComputeRange(TDate &start, TDate &end, QString &label)
{
    const int year = ShownYear();
    const TYearKind kind = Kind();
    std::unique_ptr<TEmployeeRecClass> employee;
    // The employee is loaded anew at every refresh, so changed hire and termination dates take
    // effect. The two dates are also kept in members, from which spdRecClick hands them to the
    // entry dialog.
    if (!GlobalMode()) {
        employee = std::make_unique<TEmployeeRecClass>();
        employee->EmpID = EmpID;
        try {
            employee->Load();
        } catch (const ERecError &error) {
            AppMessageDlg(kind == ykAnniversary ? QStringLiteral("Data fetch error")
                                                : QStringLiteral("Missing record error"),
                          error.Message(), mtWarning, mbOK);
            return false;
        }
        m_hireDate = employee->StartDate();
        m_termDate = employee->EndDate();
    }
    if (!YearRange(kind, year, m_hireDate, UserYearMonth, UserYearDay, start, end)) {
        AppMessageDlg(QStringLiteral("Data fetch error"),
                      QStringLiteral("The dates of year %1 cannot be worked out.").arg(year), mtWarning, mbOK);
        return false;
    }
    // The label describes the whole year, so it is built before the range is cut to the
    // employment. A calendar year reads "Jan 2024 - Dec", an anniversary year from 15 March 2023
    // reads "Mar 2023 - Mar".
    if (kind == ykCalendar)
        label = FormatDate(start, QStringLiteral("mmm")) + QLatin1Char(' ') + txtYear->text() + QStringLiteral(" - ")
                + FormatDate(end, QStringLiteral("mmm"));
    else
        label = FormatDate(start, QStringLiteral("mmm yyyy")) + QStringLiteral(" - ") + FormatDate(end, QStringLiteral("mmm"));
    // Days outside the employment are cut off: hired on 10 June 2024, calendar year 2024 starts on
    // 10 June. Someone hired after the year's end gets a start later than the end, which
    // RefreshList has to expect.
    if (employee) {
        if (m_hireDate != 0 && start < m_hireDate)
            start = m_hireDate;
        if (m_termDate != 0 && m_termDate < end)
            end = m_termDate;
    }
    return true;
}

// Replaces the base's refresh instead of extending it, so sorting, the last column's width and the
// buttons are handled here.
void TfrmTimeList::RefreshList()
{
    grdRecList->BeginUpdate();
    // Ends the update on every way out, including the early return and an exception from the fill;
    // otherwise the grid would be left inside BeginUpdate.
    struct TUpdateEnd {
        TStringAlignGrid *grid;
        ~TUpdateEnd() { grid->EndUpdate(); }
    } updateEnd{grdRecList};

    // Worked out in locals first, so a failure leaves m_start, m_end and the label matching the
    // rows still on screen.
    TDate start = 0, end = 0;
    QString label;
    m_refreshFailed = !ComputeRange(start, end, label);
    if (m_refreshFailed)
        return; // the previous rows and buttons stay
    lblYear->setText(label);
    m_start = start;
    m_end = end;
    // Employed after the year ended, or gone before it began: nothing to list.
    const bool deletedExist = start <= end ? FillDaysawayGrid(*grdRecList, EmpID, start, end)
                                           : FillDaysawayGrid(*grdRecList, EmpID, end + 1, end);
    grdRecList->SortByColumn(SortColumn, SortAscending);
    // The amount column takes what the other two leave. With a grid 300 wide and columns of 78 and
    // 150, 72 remain, and 69 after the margin of 3. From 13 rows on, room for the scroll bar is
    // taken off instead. Columns dragged wider than the grid would make this negative, hence the
    // minimum of 1.
    int width = grdRecList->width() - grdRecList->ColWidths(DateColumn) - grdRecList->ColWidths(ReasonColumn);
    width -= grdRecList->RowCount() >= 13 ? ScrollWidth() + 4 : 3;
    grdRecList->SetColWidths(AmountColumn, qMax(1, width));
    // Asks ListEmpty and not RowCount, because a list without records still has one row of blank
    // cells.
    ApplyButtonStates(!ListEmpty(), deletedExist);
    grdRecList->viewport()->update();
}

void TfrmTimeList::ApplyButtonStates(bool hasRows, bool deletedExist)
{
    const bool mayChange = MayChange();
    spdEdit->setEnabled(hasRows);
    spdDelete->setEnabled(hasRows && mayChange);
    spdNewRec->setEnabled(mayChange && m_reasonsExist);
    spdPrint->setEnabled(hasRows && !NoPrinter);
    // The Edit button stays usable for users who may not change anything, but then reads View. The
    // wording follows the New button, so a database without reasons to choose gives View as well.
    if (spdNewRec->isEnabled()) {
        spdEdit->setText(QStringLiteral("&Edit"));
        spdEdit->setToolTip(GlobalMode() ? QStringLiteral("Edit Global Daysaway Entry")
                                         : QStringLiteral("Edit Daysaway Entry"));
    } else {
        spdEdit->setText(QStringLiteral("&View"));
        spdEdit->setToolTip(GlobalMode() ? QStringLiteral("View Global Daysaway Entry")
                                         : QStringLiteral("View Daysaway Entry"));
    }
    // Depends on the fill's report of deleted entries and not on the rows, so Undo can be
    // available on an empty list.
    spdUndo->setEnabled(deletedExist);
}

void TfrmTimeList::cboYearClick()
{
    const TWaitCursor wait;
    RefreshList();
}

void TfrmTimeList::spnYearClick()
{
    const TWaitCursor wait;
    RefreshList();
}

// --- rows -----------------------------------------------------------------------------------------------

bool TfrmTimeList::RowIsGlobal(int row) const
{
    // The type cell can hold several marks at once, G and the * of a note, so it is searched and
    // not compared.
    return grdRecList->Cell(TypeColumn, row).contains(QLatin1Char('G'));
}

// Rebuilds an entry's key from the row: employee (0 for a global entry), reason and date. Since
// Clear keeps the old key, all three parts must be set before Load. Callers have to catch
// ERecNotFoundError for an entry deleted meanwhile.
void TfrmTimeList::LoadRowKey(int row)
{
    m_entry.Clear();
    m_entry.EmpID = RowIsGlobal(row) ? 0 : EmpID;
    m_entry.SetReasonID(grdRecList->Cell(ReasonIDColumn, row).toInt());
    m_entry.SetWeekDate(DateOf(grdRecList->Cell(DateColumn, row)));
    m_entry.Load();
}

// --- New, Edit and double-click -------------------------------------------------------------------------

void TfrmTimeList::spdRecClick(QObject *sender)
{
    if (!m_reasonsExist)
        return;
    TfrmRecList::spdRecClick(sender);
    if (CancelAction)
        return;
    // Any other sender, such as the Edit button, also means a new entry when the list is empty, as
    // there is no record behind its blank row.
    const bool isNew = sender == spdNewRec || ListEmpty();
    // A disabled New button is not the only way in: a double-click on an empty list opens a new entry too.
    if (isNew && !MayChange())
        return;
    TWaitCursor wait;
    // Taken before the refill, which rebuilds the rows.
    const int rememberedRow = CurrentRow();
    bool globalInEmployeeList = false;
    try {
        if (isNew) {
            // Clearing keeps the key: without a new one the previous entry's reason and day would come
            // back as an entry to edit.
            m_entry.Clear();
            m_entry.EmpID = EmpID;
            m_entry.SetReasonID(0);
            m_entry.SetWeekDate(Today());
        } else {
            globalInEmployeeList = RowIsGlobal(rememberedRow) && !GlobalMode();
            LoadRowKey(rememberedRow);
        }
    } catch (const ERecNotFoundError &) {
        m_entry.Clear();
        if (GlobalMode())
            AppMessageDlg(QStringLiteral("Missing Daysaway entriy"),
                          QStringLiteral("This Global Daysaway entry has been deleted by another user and is no "
                                         "longer available."),
                          mtWarning, mbOK);
        else
            AppMessageDlg(QStringLiteral("Missing Daysaway entry"),
                          QStringLiteral("This Daysaway entry has been deleted by another user and is no longer "
                                         "available."),
                          mtWarning, mbOK);
        return;
    }
    // Let go on every way out: the lock below first, then the entry's fields.
    const auto clearEntry = qScopeGuard([this] { m_entry.Clear(); });
    // A global entry seen from an employee's list is only shown, so it is not held against other users; an
    // entry another user holds opens read-only after the lock's message.
    std::optional<TRecordLock> lock;
    if (!globalInEmployeeList)
        lock.emplace(m_entry, CurrentUserName);
    // Declared after the scope guard and the lock, so it is destroyed before them, while m_entry,
    // whose address it is given below, still has its fields.
    auto dialog = std::make_unique<TfrmDaysawayRec>(this);
    dialog->EmpID = EmpID;
    if (!GlobalMode()) {
        dialog->StartDate = m_hireDate;
        dialog->TermDate = m_termDate;
    }
    dialog->SetEntry(&m_entry);
    ExecModal(dialog.get());
    wait.Resume();
    // Refilled however the dialog ended. m_entry is cleared only on return, so ReselectAfterEdit
    // can still read the reason and date the dialog left in it.
    RefreshList();
    ReselectAfterEdit(rememberedRow);
}

// Finds the edited or new entry by reason and date, searching from the bottom up. An entry now
// outside the listed year has no match; then the remembered row is used, or the last row if the
// list has shrunk: remembered row 5 in a list of 4 rows gives row 3.
void TfrmTimeList::ReselectAfterEdit(int rememberedRow)
{
    const int rows = grdRecList->RowCount();
    int row = -1;
    if (m_entry.ReasonID() != 0 && rows >= 2) {
        for (int r = rows - 1; r >= 0 && row < 0; --r)
            if (grdRecList->Cell(ReasonIDColumn, r).toInt() == m_entry.ReasonID()
                && DateOf(grdRecList->Cell(DateColumn, r)) == m_entry.WeekDate())
                row = r;
    }
    if (row < 0)
        row = rememberedRow >= 0 && rememberedRow < rows ? rememberedRow : rows - 1;
    MakeCurrent(row);
}

// --- Delete ---------------------------------------------------------------------------------------------

void TfrmTimeList::spdDeleteClick()
{
    TfrmRecList::spdDeleteClick();
    if (CancelAction || !MayChange())
        return;
    const TWaitCursor wait;
    const QList<int> rows = PickedRows();
    int visited = rows.isEmpty() ? CurrentRow() : rows.first();
    // The row numbers stay valid throughout the loop because the grid is not refilled until it has
    // ended.
    for (int row : rows) {
        visited = row;
        // Stays false when an exception is caught, so a missing entry or a failed delete ends the
        // run just as a refusal does.
        bool goOn = false;
        try {
            const bool exemption = RowIsGlobal(row) && !GlobalMode();
            LoadRowKey(row);
            // Deleting a global entry from one employee's list takes it off that employee only.
            goOn = exemption ? m_entry.ExemptFromGlobal(CurrentUserName, EmpID) : DeleteLoadedEntry();
        } catch (const ERecNotFoundError &error) {
            AppMessageDlg(QStringLiteral("Missing Daysaway entry"), error.Message(), mtWarning, mbOK);
        } catch (const ERecDeleteFailedError &error) {
            AppMessageDlg(QStringLiteral("Delete error"), error.Message(), mtWarning, mbOK);
        }
        m_entry.Clear();
        if (!goOn)
            break;
    }
    // Refilled whether the run ended early or not, so no deleted row stays on screen.
    ClearPicks();
    RefreshList();
    const int rowCount = grdRecList->RowCount();
    // Goes to the last row tried, or to the end of a shorter list: after deleting rows 2, 3 and 4
    // of six, visited is 4 but three rows remain, so row 2 becomes current.
    MakeCurrent(visited < rowCount ? visited : rowCount - 1);
}

bool TfrmTimeList::DeleteLoadedEntry()
{
    TRecordLock lock(m_entry, CurrentUserName);
    if (!lock.Held())
        return false; // the record class has told who holds it
    // On a refusal the row still exists, so the lock is left undismissed and lets go when it
    // leaves scope.
    if (!m_entry.Delete(CurrentUserName))
        return false;
    lock.Dismiss(); // the deleted row took its lock mark with it
    return true;
}

void TfrmTimeList::grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    // Tests the button, so the key obeys the same conditions as a click: rows in the list and the
    // right to change them.
    if (key == Qt::Key_Delete && spdDelete->isEnabled())
        spdDeleteClick();
}

// --- Undo, Print, Help ----------------------------------------------------------------------------------

void TfrmTimeList::spdUndoClick()
{
    TWaitCursor wait;
    const int rememberedRow = CurrentRow();
    const int result = RunRestoreWindow(this, u'T', EmpID);
    // Refills whatever the window returned, but goes back to the remembered row only if it was
    // accepted. qMin keeps that row inside a list that may have become shorter.
    RefreshList();
    if (result == QDialog::Accepted)
        MakeCurrent(qMin(rememberedRow, grdRecList->RowCount() - 1));
}

void TfrmTimeList::spdPrintClick()
{
    const TWaitCursor wait;
    // Rows are taken from the grid, not read again. The last value tells the report the order: "D"
    // for a sort by date, "R" for a sort by reason or by amount.
    PrintListRows(this, QStringLiteral("DaysawayList"), GridRowsForPrint(*grdRecList),
                  {ShownYear(), EmpID, SortColumn == DateColumn ? QStringLiteral("D") : QStringLiteral("R")});
}

void TfrmTimeList::spdHelpClick()
{
    TWaitCursor wait;
    ShowHelpContext(HelpContextID);
}

// --- sorting and drawing ----------------------------------------------------------------------------------

int TfrmTimeList::CompareRows(TStringAlignGrid *grid, int col, int row1, int row2)
{
    // Compares parsed values, not the cells' text, so dates follow the calendar and an amount of 9
    // comes before 10. Dates that cannot be read count as 0.
    const auto byDate = [&] {
        const TDate a = DateOf(grid->Cell(DateColumn, row1)), b = DateOf(grid->Cell(DateColumn, row2));
        return a < b ? -1 : a > b ? 1 : 0;
    };
    const auto byReason = [&] {
        return CompareNames(grid->Cell(ReasonColumn, row1), grid->Cell(ReasonColumn, row2));
    };
    // Ties are settled by a second column: equal reasons by date, equal amounts by reason, equal
    // dates by reason. A column other than reason or amount sorts by date.
    int result = 0;
    if (col == ReasonColumn) {
        result = byReason();
        return result != 0 ? result : byDate();
    }
    if (col == AmountColumn) {
        const double a = AmountOf(grid->Cell(AmountColumn, row1)), b = AmountOf(grid->Cell(AmountColumn, row2));
        result = a < b ? -1 : a > b ? 1 : 0;
        return result != 0 ? result : byReason();
    }
    result = byDate();
    return result != 0 ? result : byReason();
}

void TfrmTimeList::DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted)
{
    const QColor highlightText = palette().highlightedText().color();
    const QColor windowText = palette().text().color();
    const QString text = grdRecList->Cell(col, row);
    if (col == AmountColumn) {
        const bool negative = AmountOf(text) < 0;
        // The bold font must not carry over to cells drawn later with the same painter, hence the
        // save and restore.
        painter->save();
        QFont font = painter->font();
        font.setBold(negative);
        painter->setFont(font);
        // On a highlighted row the highlight colour wins over red, so there a negative amount is
        // told by its bold type alone.
        painter->setPen(highlighted ? highlightText : negative ? QColor(Qt::red) : windowText);
        painter->drawText(rect.adjusted(2, 1, -5, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
        return;
    }
    if (col != ReasonColumn) {
        DrawText(painter, text, rect, highlighted ? highlightText : windowText);
        return;
    }
    const QString type = grdRecList->Cell(TypeColumn, row);
    const QColor color = highlighted ? highlightText
                                     : StoredColor(grdRecList->Cell(ColorColumn, row).toInt(), palette());
    QRect textRect = rect.adjusted(2, 0, -3, 0);
    // The text moves right to make room for the global mark. If the picture could not be loaded,
    // the text keeps its place and no mark is drawn.
    if (type.contains(QLatin1Char('G')) && !m_global.isNull()) {
        painter->drawPixmap(textRect.left(), rect.top() + (rect.height() - m_global.height()) / 2, m_global);
        textRect.setLeft(textRect.left() + m_global.width() + 2);
    }
    QString shown = text;
    if (type.contains(QLatin1Char('*'))) {
        // The note mark follows the text; a text too long for both is cut and ends in "...".
        const int markWidth = m_note.isNull() ? 8 : m_note.width();
        const QFontMetrics metrics(painter->font());
        // Width left for the text beside the mark: a cell 150 wide gives a textRect of 145, and a
        // 16 pixel mark plus the gap of 2 leaves 127.
        const int room = textRect.width() - markWidth - 2;
        if (metrics.horizontalAdvance(shown) > room) {
            // Measured with the dots included, so the result fits once they are added. In a very
            // narrow column the loop stops at an empty text and only the dots remain.
            while (!shown.isEmpty() && metrics.horizontalAdvance(shown + QStringLiteral("...")) > room)
                shown = CutToWidth(shown, shown.size() - 1); // one whole character less
            shown += QStringLiteral("...");
        }
        const int markLeft = textRect.left() + metrics.horizontalAdvance(shown) + 2;
        if (!m_note.isNull()) {
            painter->drawPixmap(markLeft, rect.top() + (rect.height() - m_note.height()) / 2, m_note);
        } else {
            // Stands in for a missing note picture: an outlined box, at least 4 pixels high.
            // drawRect paints one pixel beyond the given width and height, so the rectangle is
            // reduced by one.
            const QRect mark(markLeft, rect.top() + 3, markWidth, qMax(4, rect.height() - 6));
            painter->save();
            painter->setPen(color);
            painter->drawRect(mark.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    // Set here because the branches above may have left the pen untouched or restored it.
    painter->setPen(color);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Runs the list as a modal window and returns its dialog result. Year and employee are set before
// it is shown, because the first activation fills the list from them. An owner that is a TForm
// runs it through its own ExecModal; otherwise, also without an owner, plain exec is used.
int ShowYearList(QWidget *owner, int year, int empID, const QString &caption, int helpContext)
{
    auto list = std::make_unique<TfrmTimeList>(owner);
    list->SetYear(year);
    list->EmpID = empID;
    list->setWindowTitle(caption);
    list->HelpContextID = helpContext;
    if (auto *form = qobject_cast<TForm *>(owner))
        return form->ExecModal(list.get());
    return list->exec();
}
