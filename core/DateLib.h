#pragma once

#include <QDate>
#include <QString>

// Dates as the program keeps them: whole days counted from 1899-12-30, which is day 0. Day 0 doubles as
// "no date", so that one calendar day is not representable; every other day from year 1 to 9999 is.
using TDate = int;

TDate EncodeDate(int y, int m, int d);   // 0 when y/m/d is not a real date
QDate ToQDate(TDate date);               // invalid for 0
TDate FromQDate(const QDate &date);      // 0 for an invalid QDate
// Today: the system's date, or the day set with PinToday (0 gives the system's back), so that the rules
// that read "today" can be checked on any day.
TDate Today();
void PinToday(TDate day);

// The full year a one- or two-digit year stands for: the year ending in those digits that lies from 80
// years before the year of `today` to 19 years after it (in 2026: 45 is 2045, 46 is 1946). Typed and
// imported dates read short years through this one rule.
int NearestFullYear(int shortYear, TDate today);

// A date as the data file stores it, "yyyy-mm-dd" with a real day of the years 1 to 9999: its parts;
// false for any other text, which a reader then takes the engine's way.
bool PlainDateParts(const char *text, qsizetype size, int &year, int &month, int &day);

// Parts of a date; all 0 for the empty date.
int Year(TDate date);
int Month(TDate date);
int Day(TDate date);
int DayOfWeek(TDate date);   // 1 = Sunday .. 7 = Saturday
int DaysInMonth(TDate date);

// Whole months from `earlier` to `later`; see the source for the rules on month ends.
int MonthDiff(TDate earlier, TDate later);
// `count` months away, same day, or the target month's last day when it is shorter.
TDate AddMonths(int count, TDate date);
// `count` years away; 29 February lands on 28 February in a common year.
TDate AddYears(int count, TDate date);
// Month 0 and 13 roll into the neighbouring year, a day past the month's end gives its last day.
TDate NearestValidDate(int y, int m, int d);

// The program's date format in the class-library notation ("mm/dd/yyyy", "dd.mm.yyyy", "yyyy-mm-dd"):
// two-digit day and month, four-digit year, in the system locale's order and separator.
QString DateFormat();
QString DateFormatForLocale(const QLocale &locale);
// Formats in the class-library notation (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, quoted
// literals); letters are case-insensitive. Empty text for the empty date.
QString FormatDate(TDate date, const QString &format);

// A text made safe for controls that read "&" as an accelerator prefix: at most 255 characters, every
// "&" doubled.
QString AndAdjustment(const QString &text);

