#pragma once

#include <QString>

// Float formatting with display masks such as "#,##0.00" or "0.00;(0.00);\"nil\"": up to three sections
// (positive; negative; zero). A missing or empty negative section uses the positive one with a leading
// "-"; a missing or empty zero section uses the positive one. The zero section is chosen for any value
// that rounds to zero at the section's decimals, so -0.001 never shows as "-0.00". An empty positive
// section gives the general format with 15 significant digits.
//
// Placeholders: "0" (digit, always shown), "#" (digit, shown when significant), "." (first one: decimal
// separator), "," (anywhere before the decimal point: group thousands), "E+0"/"E-0" (scientific), text
// in double or single quotes is copied as is, every other character is copied too. Halves round away from
// zero on the value's 15 significant decimal digits.
QString FormatFloat(const QString &mask, double value);

// The separators the program shows and reads in numbers (from the user's locale).
QChar DecimalSeparator();
QChar ThousandSeparator();
