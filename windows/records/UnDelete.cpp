/*
 * Lists the deleted records of one kind and restores the ones the user picks. A kind letter, set
 * once through SetKind, decides how the list is filled and drawn, which title it bears and which
 * record class does the restoring. Each line carries the record's id as item data, and leave
 * entries also carry their day and a global mark in roles of their own. RestoreLine rebuilds the
 * key from these and asks the record to restore itself. The employee id must be set before
 * SetKind, because some of the lists are read for that employee.
 */
#include "windows/records/UnDelete.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "core/records/RecErrors.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDaysaway.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/FocusMark.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/help/HelpContext.h"
#include "widgets/EntryPictures.h"
#include "windows/records/DialogButtons.h"

namespace {

// Accrual starts and entries show their three parts in columns; the other kinds show the line as it is.
class TDeletedLineDelegate : public QStyledItemDelegate {
public:
    TDeletedLineDelegate(QObject *parent, const QChar &kind) : QStyledItemDelegate(parent), m_kind(kind) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const QRect r = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        // Both offsets count from the left edge of the row, so a column from 70 to 195 is 125 wide
        // and its text cannot start over the next one.
        const auto draw = [&](int left, int right, const QString &part) {
            painter->drawText(QRect(r.left() + left, r.top(), right - left, r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        };
        const int right = r.width() - 2;
        if (m_kind == QLatin1Char('A') || m_kind == QLatin1Char('T')) {
            // Accrual and leave lines arrive as one text with "|" between the parts. value() gives
            // an empty string for a part that is not there, so a shorter line just leaves a column
            // blank.
            const QStringList parts = text.split(QLatin1Char('|'));
            draw(2, right, parts.value(0));
            if (m_kind == QLatin1Char('A')) {
                draw(ScaleByDPI(130), right, parts.value(1));
            } else {
                int left = ScaleByDPI(70);
                // SetKind stores this role; a line without it reads as false and gets no picture.
                if (index.data(TfrmUnDelete::GlobalRole).toBool()) {
                    const QPixmap picture = CalendarGlyph(TCalendarGlyph::Global);
                    painter->drawPixmap(r.left() + left, r.bottom() - 1 - picture.height(), picture);
                    // The text moves right by the picture's width plus a gap of 2. A picture 12
                    // wide in a column starting at 70 puts the text at 84.
                    left += picture.width() + 2;
                }
                // The first character of this part is not drawn, so the text in the list and the
                // text on screen differ by it.
                draw(left, ScaleByDPI(195), parts.value(1).mid(1));
            }
            draw(ScaleByDPI(200), right, parts.value(2));
        } else {
            draw(2, right, text);
        }
        // The pen set above is undone first, so the focus mark is not drawn with the colours of
        // the row's text.
        painter->restore();
        DrawFocusMark(painter, option);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height is the same for every line. FormCreate counts on this twice: for the room of
        // six lines and for the uniform item sizes.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ScaleByDPI(15));
    }

private:
    QChar m_kind;
};

} // namespace

TfrmUnDelete::TfrmUnDelete(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(1210);
    auto *label = new QLabel(QStringLiteral("Select entry(s) to restore:"), this);
    m_list = new TQMListBox(this);
    m_list->setObjectName(QStringLiteral("lstDeleted"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(m_list);
    const TDialogButtons buttons = AddDialogButtons(this, true);
    m_ok = buttons.OK;
    m_cancel = buttons.Cancel;
    m_help = buttons.Help;
    auto *main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(m_list, 1);
    // The layout already puts its own spacing between the list and the buttons, so only the rest
    // is added. With a spacing of 5 and an unscaled 12, this adds 7.
    main->addSpacing(ScaleByDPI(12) - main->spacing());
    main->addLayout(buttons.Row);

    connect(m_ok, &QPushButton::clicked, this, &TfrmUnDelete::cmdOKClick);
    connect(m_help, &QPushButton::clicked, this, &TfrmUnDelete::cmdHelpClick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this]() { lstDeletedDblClick(); });
    // The window filters the list's keys itself, in eventFilter.
    m_list->installEventFilter(this);

    FinishCreate();
}

TfrmUnDelete::~TfrmUnDelete()
{
    RunFormDestroy();
}

void TfrmUnDelete::FormCreate()
{
    // Six lines of the list show at once.
    m_list->setMinimumHeight(6 * ScaleByDPI(15) + 4);
    // Qt then measures one line and uses its size for all, which is correct only while sizeHint
    // gives them equal heights.
    m_list->setUniformItemSizes(true);
    ApplyFormFonts(this);
}

void TfrmUnDelete::FormActivate()
{
    // Takes one override cursor off Qt's stack, so a wait cursor set before the window opened does
    // not stay over it. With an empty stack the call does nothing.
    QGuiApplication::restoreOverrideCursor();
    if (FirstActivation())
        m_list->setFocus(Qt::OtherFocusReason);
}

bool TfrmUnDelete::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list restores as OK does; with nothing picked it restores the current row, the one
    // the keys stand on.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->selectedItems().isEmpty()) {
            if (QListWidgetItem *current = m_list->currentItem())
                current->setSelected(true);
        }
    }
    // The key is only prepared for here and is passed on, so whatever Enter does next finds the
    // current row selected. An existing selection is left as it is.
    return TForm::eventFilter(watched, event);
}

// Needs EmpID to be set already, as the accrual and leave lists are read for it. The kind is kept
// for RestoreLine and FailureTitle; an unknown letter leaves the list unfilled and the title
// unchanged.
void TfrmUnDelete::SetKind(QChar kind)
{
    m_kind = kind;
    // A view does not own its delegate, so the list is made its parent to have it deleted with the
    // list.
    m_list->setItemDelegate(new TDeletedLineDelegate(m_list, kind));
    switch (kind.toLatin1()) {
    case 'R':
        FillDeletedReasonList(m_list);
        setWindowTitle(QStringLiteral("Restore Daysaway Reasons"));
        break;
    case 'D':
        FillDeletedDeptList(m_list);
        setWindowTitle(QStringLiteral("Restore Departments"));
        break;
    case 'E':
        FillDeletedEmployeeList(*m_list);
        setWindowTitle(QStringLiteral("Restore Employees"));
        break;
    case 'A':
        // Only the editor's employee: a start of anyone else could not be restored from here.
        FillDeletedAccrualList(m_list, EmpID);
        setWindowTitle(QStringLiteral("Restore Accrual Starts"));
        break;
    case 'T': {
        FillDeletedDaysawayList(*m_list, EmpID);
        // The restore works from the keys, never from the shown text, whose date format and marks are
        // only for the eye.
        const QList<TDeletedEntryKey> keys = DeletedEntryKeys(EmpID);
        // Lines and keys are paired by position, so both must come in the same order for the same
        // employee. The loop ends with the shorter of the two, and a key whose reason differs from
        // the line's is not attached to it.
        for (int i = 0; i < m_list->count() && i < keys.size(); ++i) {
            QListWidgetItem *item = m_list->item(i);
            if (item->data(Qt::UserRole).toInt() != keys[i].ReasonID)
                continue;
            item->setData(DateRole, keys[i].WeekDate);
            item->setData(GlobalRole, keys[i].Global);
        }
        setWindowTitle(EmpID == 0 ? QStringLiteral("Restore Global Daysaway") : QStringLiteral("Restore Daysaway"));
        break;
    }
    case 'F':
        FillDeletedFieldList(m_list);
        setWindowTitle(QStringLiteral("Restore Custom Employee Data Items"));
        break;
    case 'P':
        FillDeletedPolicyList(m_list);
        setWindowTitle(QStringLiteral("Restore Benefit Policies"));
        break;
    case 'U':
        FillDeletedUserList(*m_list);
        setWindowTitle(QStringLiteral("Restore Daysaway Users"));
        break;
    default:
        break;
    }
    // The keys start on the first line, which shows the focus mark; nothing is picked until the user
    // picks it.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

QString TfrmUnDelete::FailureTitle() const
{
    switch (m_kind.toLatin1()) {
    case 'R': return QStringLiteral("Reason restore error");
    case 'D': return QStringLiteral("Department restore error");
    case 'E': return QStringLiteral("Employee restore error");
    case 'A': return QStringLiteral("Benefit Accrual restore error");
    case 'T': return QStringLiteral("Daysaway restore error");
    case 'F': return TUserFieldRecClass().Description() + QStringLiteral(" restore error");
    case 'P': return QStringLiteral("Benefit Policy restore error");
    case 'U': return QStringLiteral("Daysaway User restore error");
    default: return QString();
    }
}

void TfrmUnDelete::RestoreLine(int row)
{
    QListWidgetItem *item = m_list->item(row);
    const int id = m_list->GetItemData(row);
    // Most kinds are restored by their own id alone.
    const auto byID = [id]<typename Rec>(int Rec::*key) {
        Rec record;
        record.*key = id;
        record.Restore(CurrentUserName);
    };
    try {
        switch (m_kind.toLatin1()) {
        case 'R':
            byID(&TReasonRecClass::ReasonID);
            break;
        case 'D':
            byID(&TDeptRecClass::DeptID);
            break;
        case 'E':
            byID(&TEmployeeRecClass::EmpID);
            break;
        case 'F':
            byID(&TUserFieldRecClass::FieldID);
            break;
        case 'P':
            byID(&TBenefitRecClass::PolicyID);
            break;
        case 'U':
            byID(&TUserRecClass::UserID);
            break;
        // An accrual start is identified by employee and reason together, so the line's id gives
        // only the reason and the employee comes from the window.
        case 'A': {
            TEmpAccrualRecClass record;
            record.EmpID = EmpID;
            record.ReasonID = id;
            record.Restore(CurrentUserName);
            break;
        }
        case 'T': {
            TDaysawayRecClass record;
            record.EmpID = EmpID;
            record.SetReasonID(id);
            // The day completes the key of a leave entry, next to employee and reason; it comes
            // from the role that SetKind filled.
            record.SetWeekDate(TDate(item->data(DateRole).toInt()));
            // A global entry taken off this employee comes back by giving it back to the employee; the
            // global entry itself was never deleted.
            if (item->data(GlobalRole).toBool() && EmpID >= 1)
                record.UndoExemption();
            else
                record.Restore(CurrentUserName);
            break;
        }
        default:
            break;
        }
    } catch (const ERecRestoreFailedError &error) {
        AppMessageDlg(FailureTitle(), error.Message(), mtWarning, mbOK);
    } catch (const ERecRestoreDuplicateError &error) {
        // The key was used again meanwhile: the same failure for the user.
        AppMessageDlg(FailureTitle(), error.Message(), mtWarning, mbOK);
    }
}

void TfrmUnDelete::RestorePicked()
{
    const TWaitCursor wait;
    // Restoring does not remove lines from the list, so the row numbers stay valid through the
    // whole loop.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            RestoreLine(row);
}

void TfrmUnDelete::cmdOKClick()
{
    RestorePicked();
    // The window closes even when some lines were refused; their messages have been shown by then.
    accept();
}

void TfrmUnDelete::lstDeletedDblClick()
{
    RestorePicked();
    accept();
}

void TfrmUnDelete::cmdHelpClick()
{
    ShowHelpContext(HelpContext());
}

bool ExecRestoreWindow(QWidget *owner, QChar kind, int empID)
{
    TfrmUnDelete window(owner);
    window.EmpID = empID;
    // This comes after EmpID is set, because the lists are filled inside this call.
    window.SetKind(kind);
    int result;
    // The cast gives null for a null owner or one that is not a TForm, and the window then runs
    // through its own exec.
    if (auto *form = qobject_cast<TForm *>(owner))
        result = form->ExecModal(&window);
    else
        result = window.exec();
    // True means that the window was closed by OK or a double-click, not that a record was
    // restored: OK with nothing selected gives true as well.
    return result == QDialog::Accepted;
}
