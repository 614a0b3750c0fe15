#pragma once

#include <QString>

// An employee's sort name, "Last, First", as every list, box, report and export shows it: the comma only
// when both names are present, so a manager without a first name reads "Smith".
QString EmpSortName(const QString &lastName, const QString &firstName);

// An employee's name as written, "First Last": the blank only when both names are present.
QString EmpFullName(const QString &firstName, const QString &lastName);

class TIDStringList;

// Puts the lines of `list` from `from` on (lines before it, such as "<New ...>", stay first) in the order
// the user reads names in (platform/text/NameOrder.h).
void SortLinesByName(TIDStringList &list, int from = 0);
