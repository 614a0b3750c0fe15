/*
 * Joins an employee's names for display and sorts the lines of an id list by name, moving each id
 * along with its text.
 */
#include "core/records/SortName.h"

#include "core/records/RecordRows.h"
#include "platform/text/NameOrder.h"

QString EmpSortName(const QString &lastName, const QString &firstName)
{
    if (!lastName.isEmpty() && !firstName.isEmpty())
        return lastName + QStringLiteral(", ") + firstName;
    // At least one name is empty here, so this gives the other one, or an empty text.
    return lastName + firstName;
}

QString EmpFullName(const QString &firstName, const QString &lastName)
{
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return firstName + QStringLiteral(" ") + lastName;
    return firstName + lastName;
}

void SortLinesByName(TIDStringList &list, int from)
{
    QList<std::pair<QString, int>> lines;
    for (int i = from; i < list.Count(); ++i)
        lines << std::pair{list.Strings[i], list.IDs[i]};
    SortByNames(lines, [](const std::pair<QString, int> &line) { return QStringList{line.first}; });
    for (int i = 0; i < lines.size(); ++i) {
        list.Strings[from + i] = lines[i].first;
        list.IDs[from + i] = lines[i].second;
    }
}
