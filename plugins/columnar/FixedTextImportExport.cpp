#include "FixedTextImportExport.h"

#include <QStringList>

QString WriteFixedRecord(const TDataDescListClass &descriptions, const QString &delimiter)
{
    QStringList columns;
    for (int i = 0; i < descriptions.Count(); ++i) {
        const TDataDescRecClass *description = descriptions.Items(i);
        QString value = description->Value;
        if (delimiter.isEmpty() && value.size() < description->MaxLength)
            value += QString(description->MaxLength - value.size(), QLatin1Char(' '));
        columns.append(value);
    }
    return columns.join(delimiter);
}
