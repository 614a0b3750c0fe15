/*
 * Turns the balances panel's stored sort setting into a struct and back, reports database errors
 * while leave or balances are fetched, and paints the cells of two lists. Both painters fill the
 * background, draw their text between a save and a restore, and leave the focus mark to the end.
 * In the balance grid, columns 2 to 4 are amounts; how a cell is aligned, shortened and coloured
 * depends on that range.
 */
#include "windows/main/Balances.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/EngineError.h"
#include "widgets/controls/FocusMark.h"

namespace {
// Columns 0 to 5 of the balances grid.
constexpr int BalanceColumns = 6;
}

// The defaults stay in place until both halves have passed, so a bad direction never leaves a
// half-read column behind. "3,1" gives column 3 descending; "6,0" gives column 0 ascending,
// because 6 is past the last column.
TBalancesSort ParseBalancesSort(const QString &text)
{
    TBalancesSort sort;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return sort;
    bool ok = false;
    const int column = text.left(comma).trimmed().toInt(&ok);
    const QString direction = text.mid(comma + 1).trimmed();
    if (!ok || column < 0 || column >= BalanceColumns)
        return sort;
    if (direction != QLatin1String("0") && direction != QLatin1String("1"))
        return sort;
    sort.Column = column;
    sort.Ascending = direction == QLatin1String("0");
    return sort;
}

QString BalancesSortText(const TBalancesSort &sort)
{
    return QStringLiteral("%1,%2").arg(sort.Column).arg(sort.Ascending ? 0 : 1);
}

// Only an engine error becomes a warning and false; any other exception passes through to the
// caller. The dialog has been shown by the time false is returned, so the caller need not report
// the failure again.
bool LoadLeaveOrWarn(int EmpID, TDate StartDate, TDate EndDate)
{
    try {
        LoadEmployeeLeave(EmpID, StartDate, EndDate);
        return true;
    } catch (const db::EngineError &error) {
        AppMessageDlg(QStringLiteral("Record fetch error"), MemDaysawayErrorText(EmpID, error.Message()), mtWarning,
                      mbOK);
        return false;
    }
}

void WarnAccrualDataError(int EmpID, const QString &message)
{
    AppMessageDlg(QStringLiteral("Accrual data error"), MemDaysawayErrorText(EmpID, message), mtWarning, mbOK);
}

QString TBalancesDelegate::CellText(int column, const QString &stored, bool *negative)
{
    if (negative)
        *negative = false;
    if (column < 2 || column > 4 || stored.isEmpty())
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (negative)
        *negative = value < 0;
    return FormatFloat(HourDisplayFormat.isEmpty() ? QStringLiteral("#0.00") : HourDisplayFormat, value);
}

void TBalancesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? palette.highlight() : palette.base());
    const QRect textRect = option.rect.adjusted(2, 0, -3, 0);
    bool negative = false;
    QString text = CellText(index.column(), index.data().toString(), &negative);
    // A number under UserRole overrides what CellText made of the display text, both sign and
    // formatting. An empty display text wins over it, so such a cell stays blank.
    const QVariant amount = index.data(Qt::UserRole);
    if (index.column() >= 2 && index.column() <= 4 && amount.isValid() && !text.isEmpty()) {
        // The stored number, not the shown text, decides: the text may carry a locale's separators.
        negative = amount.toDouble() < 0;
        text = FormatFloat(HourDisplayFormat.isEmpty() ? QStringLiteral("#0.00") : HourDisplayFormat, amount.toDouble());
    }
    QFont font = option.font;
    QColor colour = (option.state & QStyle::State_Selected) ? palette.highlightedText().color() : palette.text().color();
    // Red also replaces the highlighted text colour, so a negative amount stays red in a selected
    // row.
    if (negative) {
        font.setBold(true);
        colour = Qt::red;
    }
    painter->setFont(font);
    painter->setPen(colour);
    const bool isAmount = index.column() >= 2 && index.column() <= 4;
    const Qt::Alignment align = (isAmount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The font is set before this call because fontMetrics measures with the painter's current
    // font.
    painter->drawText(textRect, int(align | Qt::TextSingleLine),
                      FittedText(painter->fontMetrics(), index.column(), text, textRect.width()));
    painter->restore();
    DrawFocusMark(painter, option);
}

QString TBalancesDelegate::FittedText(const QFontMetrics &metrics, int column, const QString &text, int width)
{
    // A name too long for its column ends in an ellipsis; an amount is never shortened into another number.
    const bool isAmount = column >= 2 && column <= 4;
    return metrics.elidedText(text, isAmount ? Qt::ElideNone : Qt::ElideRight, width);
}

void TDayViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    const QString stored = index.data().toString();
    QRect rect = option.rect;
    // The picture is loaded once, when the first global entry is painted, and shared by later
    // calls. With a picture 16 pixels wide in an item starting at 0, it sits at 1 and the text
    // begins at 19; if loading fails, the text keeps its usual place at 2.
    if (stored.startsWith(QLatin1Char('G'))) {
        static const QPixmap globe(QStringLiteral(":/Glyphpack8/Global16.png"));
        if (!globe.isNull()) {
            painter->drawPixmap(rect.left() + 1, rect.top(), globe);
            rect.setLeft(rect.left() + 1 + globe.width());
        }
    }
    painter->setClipRect(option.rect);
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter->setFont(option.font);
    painter->drawText(rect.adjusted(2, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                      stored.mid(1));
    painter->restore();
    DrawFocusMark(painter, option);
}
