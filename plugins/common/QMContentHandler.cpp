/*
 * Formats the current values as one output line, either delimited or fixed-width.
 */
#include "plugins/common/QMContentHandler.h"

void WritePaddedRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output,
                       bool numbersAtFront)
{
    for (int i = 0; i < descriptions.Count(); ++i) {
        const TDataDescRecClass *description = descriptions.Items(i);
        if (i > 0)
            output.Append(delimiter);
        // Width 0 turns padding off: AppendPadded then finds no blanks to add.
        const qsizetype width = delimiter.isEmpty() ? description->MaxLength : 0;
        output.AppendPadded(description->Value, width, numbersAtFront && description->DataType == u"F");
    }
    output.EndLine();
}
