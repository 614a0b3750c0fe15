/*
 * Draws one month as a grid of seven columns, a row of day names above six week rows, and lets the
 * mouse and the arrow keys choose a day. m_date is the date shown, and UpdateCalendar derives
 * m_monthOffset and the selected cell from it. A choice runs the other way: MoveSelection marks
 * the cell, Click turns it into a day, and the date setters end in SetShownDate, which stores the
 * date, recomputes the grid and runs OnChange.
 */
#include "widgets/controls/QMCal.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

TQMCalendar::TQMCalendar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_date = QDate::currentDate();
    UpdateCalendar();
}

bool TQMCalendar::IsLeapYear(int year) const
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int TQMCalendar::DaysPerMonth(int year, int month) const
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int TQMCalendar::DaysThisMonth() const
{
    return DaysPerMonth(m_date.year(), m_date.month());
}

int TQMCalendar::DaysLastMonth() const
{
    return m_date.month() == 1 ? DaysPerMonth(m_date.year() - 1, 12) : DaysPerMonth(m_date.year(), m_date.month() - 1);
}

void TQMCalendar::UpdateCalendar()
{
    // Lets SelectCell accept the move although the calendar is read-only; the guard below clears
    // the flag on each way out, the early return included.
    m_updating = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_updating};
    if (!m_date.isValid())
        return;
    const QDate first(m_date.year(), m_date.month(), 1);
    const int weekday = first.dayOfWeek() % 7 + 1; // 1 = Sunday .. 7 = Saturday
    const int a = (weekday - m_startOfWeek + 7) % 7;
    // The offset is the day number of the first week cell; numbers below 1 belong to the month
    // before. With weeks from Sunday, a month starting on Monday has weekday 2, a = 2 and offset
    // 0; one starting on Saturday has a = 0 and offset -5, which puts day 1 in the last column.
    m_monthOffset = a == 0 ? -5 : 2 - a;
    const int n = m_date.day() - m_monthOffset;
    // The day's distance from the first week cell gives column and row: day 31 at offset -5 is 36,
    // so column 1 in row 6.
    MoveSelection(n % 7, n / 7 + 1);
    update();
}

void TQMCalendar::SetShownDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_date = date;
    UpdateCalendar();
    Change();
}

void TQMCalendar::SetCalendarDate(TDate date)
{
    SetShownDate(ToQDate(date));
}

// Days past the end of the month become its last day. An unchanged day is not skipped as in
// SetMonth and SetYear, so choosing the shown day runs OnChange again.
void TQMCalendar::SetDay(int value)
{
    if (value < 1)
        return;
    const int day = qMin(value, DaysThisMonth());
    m_useCurrentDate = false;
    SetShownDate(QDate(m_date.year(), m_date.month(), day));
}

void TQMCalendar::SetMonth(int value)
{
    if (value < 1 || value > 12 || value == m_date.month())
        return;
    // The day is cut to the new month, so 31 May becomes 30 June; 31 June would be an invalid
    // date, which SetShownDate ignores.
    const int day = qMin(m_date.day(), DaysPerMonth(m_date.year(), value));
    m_useCurrentDate = false;
    SetShownDate(QDate(m_date.year(), value, day));
}

void TQMCalendar::SetYear(int value)
{
    if (value < 1 || value > 9999 || value == m_date.year())
        return;
    const int day = qMin(m_date.day(), DaysPerMonth(value, m_date.month()));
    m_useCurrentDate = false;
    SetShownDate(QDate(value, m_date.month(), day));
}

void TQMCalendar::SetStartOfWeek(int value)
{
    value = qBound(0, value, 6);
    if (value == m_startOfWeek)
        return;
    m_startOfWeek = value;
    UpdateCalendar();
}

void TQMCalendar::SetGridLineWidth(int value)
{
    m_gridLineWidth = qMax(0, value);
    update();
}

// Steps over the month's edge by days: -1 from the first day lands in the month before, 1 from the
// last in the month after. The old day is then cut to fit, so 31 January goes to 28 or 29
// February.
void TQMCalendar::ChangeMonth(int delta)
{
    const int oldDay = m_date.day();
    QDate target = delta < 1 ? QDate(m_date.year(), m_date.month(), 1)
                             : QDate(m_date.year(), m_date.month(), DaysThisMonth());
    target = target.addDays(delta);
    if (!target.isValid())
        return;
    const int day = qMin(oldDay, DaysPerMonth(target.year(), target.month()));
    SetShownDate(QDate(target.year(), target.month(), day));
}

QString TQMCalendar::CellText(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 6)
        return QString();
    if (row == 0) {
        const int weekday = (col + m_startOfWeek) % 7; // 0 = Sunday
        // QLocale counts Monday as 1 and Sunday as 7, so Sunday's 0 is mapped to 7.
        return QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
    }
    int n = CellDayNumber(col, row);
    if (n < 1)
        n += DaysLastMonth();
    else if (n > DaysThisMonth())
        n -= DaysThisMonth();
    return QString::number(n);
}

bool TQMCalendar::IsGreyCell(int col, int row) const
{
    if (row < 1)
        return false;
    const int n = CellDayNumber(col, row);
    return n < 1 || n > DaysThisMonth();
}

bool TQMCalendar::SelectCell(int col, int row)
{
    if (m_readOnly && !m_updating)
        return false;
    if (row < 1 || CellText(col, row).isEmpty())
        return false;
    return true;
}

// Moves only the mark and leaves m_date alone, so UpdateCalendar can call it without starting
// another date change.
bool TQMCalendar::MoveSelection(int col, int row)
{
    if (col < 0 || col > 6 || row < 1 || row > 6)
        return false;
    if (!SelectCell(col, row))
        return false;
    m_col = col;
    m_row = row;
    update();
    return true;
}

void TQMCalendar::Click()
{
    if (OnClick)
        OnClick(this);
    // Read before the month changes, since the same cell then holds another number: a grey 25 must
    // still be 25 for SetDay in the month before.
    const QString text = CellText(m_col, m_row);
    if (m_row >= 1 && m_row <= 6) {
        const int n = CellDayNumber(m_col, m_row);
        if (n < 1)
            PrevMonth();
        else if (n > DaysThisMonth())
            NextMonth();
    }
    if (!text.isEmpty())
        SetDay(text.toInt());
}

void TQMCalendar::Change()
{
    if (OnChange)
        OnChange(this);
}

QRect TQMCalendar::CellRect(int col, int row) const
{
    const int x = col * (m_colWidth + m_gridLineWidth);
    const int y = row == 0 ? 0 : m_headerHeight + m_gridLineWidth + (row - 1) * (m_rowHeight + m_gridLineWidth);
    return QRect(x, y, m_colWidth, row == 0 ? m_headerHeight : m_rowHeight);
}

bool TQMCalendar::MouseToCell(const QPoint &pos, int &col, int &row) const
{
    // Each cell is widened by the grid lines to its right and below, so a click on a line counts
    // for the cell it borders.
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c <= 6; ++c)
            if (CellRect(c, r).adjusted(0, 0, m_gridLineWidth, m_gridLineWidth).contains(pos)) {
                col = c;
                row = r;
                return true;
            }
    return false;
}

void TQMCalendar::SetDefaultColWidth(int value)
{
    m_colWidth = qMax(0, value);
    update();
}

void TQMCalendar::SetDefaultRowHeight(int value)
{
    m_rowHeight = qMax(0, value);
    update();
}

void TQMCalendar::SetHeaderRowHeight(int value)
{
    m_headerHeight = qMax(0, value);
    update();
}

QSize TQMCalendar::sizeHint() const
{
    return QSize(7 * m_colWidth + 6 * m_gridLineWidth,
                 m_headerHeight + 6 * m_rowHeight + 6 * m_gridLineWidth);
}

// Replaces the sizes given to SetDefaultColWidth, SetDefaultRowHeight and SetHeaderRowHeight.
// Whole-pixel division can leave a strip uncovered: a width of 150 with 1-pixel lines gives
// columns of 20 and 4 pixels over.
void TQMCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // the day-name row stays 17 pixels high; the six week rows share the rest
    m_colWidth = qMax(0, (width() - 6 * m_gridLineWidth) / 7);
    m_rowHeight = qMax(0, (height() - 6 * m_gridLineWidth - 17) / 6);
    m_headerHeight = 17;
}

void TQMCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QColor grid = palette().color(QPalette::Mid);
    for (int row = 0; row <= 6; ++row) {
        for (int col = 0; col <= 6; ++col) {
            const QRect cell = CellRect(col, row);
            if (row == 0) {
                p.fillRect(cell, palette().button());
                p.setPen(palette().color(QPalette::ButtonText));
            } else if (col == m_col && row == m_row) {
                p.fillRect(cell, palette().highlight());
                p.setPen(palette().color(QPalette::HighlightedText));
            } else {
                p.setPen(IsGreyCell(col, row) ? palette().color(QPalette::Disabled, QPalette::Text)
                                              : palette().color(QPalette::Text));
            }
            p.drawText(cell, Qt::AlignCenter, CellText(col, row));
            if (m_gridLineWidth > 0) {
                p.fillRect(QRect(cell.right() + 1, cell.top(), m_gridLineWidth, cell.height() + m_gridLineWidth), grid);
                p.fillRect(QRect(cell.left(), cell.bottom() + 1, cell.width(), m_gridLineWidth), grid);
            }
        }
    }
}

void TQMCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    int col = 0;
    int row = 0;
    if (!MouseToCell(event->position().toPoint(), col, row))
        return;
    if (MoveSelection(col, row))
        Click();
}

// Does not ask SelectCell, so OnDblClick also runs in a read-only calendar, but not for the
// day-name row.
void TQMCalendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    int col = 0;
    int row = 0;
    if (event->button() == Qt::LeftButton && MouseToCell(event->position().toPoint(), col, row) && row >= 1
        && OnDblClick)
        OnDblClick(this);
}

void TQMCalendar::keyPressEvent(QKeyEvent *event)
{
    int col = m_col;
    int row = m_row;
    switch (event->key()) {
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The selection does not wrap: column -1 or 7 and row 0 or 7 are refused. Arriving on a grey
    // cell opens the neighbouring month, as a mouse click does.
    if (MoveSelection(col, row))
        Click();
}
