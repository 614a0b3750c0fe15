/*
 * Orders list lines and table cells by comparing their texts as names with CompareNames.
 */
#include "widgets/controls/NameItems.h"

#include "platform/text/NameOrder.h"

bool TNameLine::operator<(const QListWidgetItem &other) const
{
    return CompareNames(text(), other.text()) < 0;
}

bool TNameCell::operator<(const QTableWidgetItem &other) const
{
    return CompareNames(text(), other.text()) < 0;
}
