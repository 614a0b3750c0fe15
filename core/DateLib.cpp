#include "core/DateLib.h"
#include "platform/db/FieldDefs.h"
#include "platform/text/TextCut.h"

#include <QLocale>

namespace {

// Julian day of 1899-12-30, day 0 of the program's calendar.
constexpr qint64 DayZero = 2415019;

struct Ymd {
    int y = 0, m = 0, d = 0;
};

Ymd Split(TDate date)
{
    const QDate q = ToQDate(date);
    if (!q.isValid())
        return {};
    return {q.year(), q.month(), q.day()};
}

int DaysIn(int y, int m)
{
    return QDate(y, m, 1).daysInMonth();
}

// Year and month `count` months after y/m.
void ShiftMonth(int &y, int &m, int count)
{
    const qint64 index = qint64(y) * 12 + (m - 1) + count;
    qint64 ny = index / 12;
    qint64 nm = index % 12;
    if (nm < 0) {
        nm += 12;
        --ny;
    }
    y = int(ny);
    m = int(nm) + 1;
}

} // namespace

TDate EncodeDate(int y, int m, int d)
{
    return FromQDate(QDate(y, m, d));
}

QDate ToQDate(TDate date)
{
    if (date == 0)
        return {};
    return QDate::fromJulianDay(DayZero + date);
}

TDate FromQDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return TDate(date.toJulianDay() - DayZero);
}

namespace {
TDate PinnedToday = 0;
}

TDate Today()
{
    return PinnedToday != 0 ? PinnedToday : FromQDate(QDate::currentDate());
}

void PinToday(TDate day)
{
    PinnedToday = day;
}

int NearestFullYear(int shortYear, TDate today)
{
    constexpr int YearsBack = 80;
    const int first = Year(today) - YearsBack;
    return first + ((shortYear - first) % 100 + 100) % 100;
}

int Year(TDate date)
{
    return Split(date).y;
}

int Month(TDate date)
{
    return Split(date).m;
}

int Day(TDate date)
{
    return Split(date).d;
}

int DayOfWeek(TDate date)
{
    const QDate q = ToQDate(date);
    if (!q.isValid())
        return 0;
    return q.dayOfWeek() % 7 + 1;   // Qt counts Monday = 1 .. Sunday = 7
}

int DaysInMonth(TDate date)
{
    const QDate q = ToQDate(date);
    return q.isValid() ? q.daysInMonth() : 0;
}

TDate AddMonths(int count, TDate date)
{
    Ymd p = Split(date);
    if (p.y == 0)
        return 0;
    ShiftMonth(p.y, p.m, count);
    return EncodeDate(p.y, p.m, std::min(p.d, DaysIn(p.y, p.m)));
}

TDate AddYears(int count, TDate date)
{
    return AddMonths(12 * count, date);
}

// MonthDiff is the largest number of months n for which AddMonths(n, earlier) does not pass `later`.
// That is what the accrual walk needs (stepping by the difference never overshoots the target) and it
// makes MonthDiff(x, AddMonths(n, x)) == n for every date x, month ends included: 31 January to
// 28 February is one month, as is 28 February to 31 March.
// With the later date first the result is negative, by the same rule mirrored: the most months one can
// go back from the first date without passing the second. So AddMonths(MonthDiff(a, b), a) never passes
// b in either direction, and 0 still means "less than a month apart".
int MonthDiff(TDate earlier, TDate later)
{
    const Ymd a = Split(earlier);
    const Ymd b = Split(later);
    if (a.y == 0 || b.y == 0)
        return 0;
    int n = (b.y - a.y) * 12 + (b.m - a.m);
    if (earlier <= later) {
        if (n > 0 && AddMonths(n, earlier) > later)
            --n;
    } else {
        if (n < 0 && AddMonths(n, earlier) < later)
            ++n;
    }
    return n;
}

TDate NearestValidDate(int y, int m, int d)
{
    ShiftMonth(y, m, 0);   // month 0 is December of the year before, month 13 January of the next
    const int last = DaysIn(y, m);
    return EncodeDate(y, m, std::clamp(d, 1, last));
}

QString DateFormatForLocale(const QLocale &locale)
{
    // Take the order of the day, month and year fields and the first separator between two fields
    // from the locale's short format; the field widths are the program's own.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QString separator;
    QChar lastField;
    QString between;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        if (lower == u'd' || lower == u'm' || lower == u'y') {
            if (lower != lastField) {
                if (!lastField.isNull() && separator.isEmpty())
                    separator = between;
                if (!order.contains(lower))
                    order += lower;
                lastField = lower;
            }
            between.clear();
        } else if (c != u'\'') {
            between += c;
        }
    }
    separator = separator.trimmed();
    if (separator.isEmpty() || separator.size() > 1 || separator.at(0).isLetterOrNumber())
        separator = QStringLiteral("/");
    if (order.size() != 3)
        order = QStringLiteral("mdy");
    QStringList parts;
    for (const QChar f : order)
        parts << (f == u'y' ? QStringLiteral("yyyy") : QString(2, f));
    return parts.join(separator);
}

QString DateFormat()
{
    return DateFormatForLocale(QLocale::system());
}

QString FormatDate(TDate date, const QString &format)
{
    const QDate q = ToQDate(date);
    if (!q.isValid())
        return {};
    const QLocale locale;
    QString out;
    const int n = format.size();
    int i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lower != u'd' && lower != u'm' && lower != u'y') {
            out += c;
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < n && format.at(i + run).toLower() == lower)
            ++run;
        i += run;
        if (lower == u'd') {
            if (run == 1)
                out += QString::number(q.day());
            else if (run == 2)
                out += QStringLiteral("%1").arg(q.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += locale.dayName(q.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(q.dayOfWeek(), QLocale::LongFormat);
        } else if (lower == u'm') {
            if (run == 1)
                out += QString::number(q.month());
            else if (run == 2)
                out += QStringLiteral("%1").arg(q.month(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += locale.monthName(q.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(q.month(), QLocale::LongFormat);
        } else {
            if (run <= 2)
                out += QStringLiteral("%1").arg(q.year() % 100, 2, 10, QLatin1Char('0'));
            else
                out += QStringLiteral("%1").arg(q.year(), 4, 10, QLatin1Char('0'));
        }
    }
    return out;
}

QString AndAdjustment(const QString &text)
{
    QString cut = CutToWidth(text, 255);
    cut.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return cut;
}

bool PlainDateParts(const char *text, qsizetype size, int &year, int &month, int &day)
{
    int y = 0, m = 0, d = 0;
    if (!db::StoredDateDigits(text, size, y, m, d) || y < 1 || m < 1 || m > 12 || d < 1 || d > QDate(y, m, 1).daysInMonth())
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}
