#include "TextImportExport.h"

#include <QStringList>

QString WriteTextRecord(const TDataDescListClass &descriptions, const QString &delimiter)
{
    QStringList columns;
    for (int i = 0; i < descriptions.Count(); ++i) {
        const TDataDescRecClass *description = descriptions.Items(i);
        QString value = description->Value;
        if (delimiter.isEmpty() && value.size() < description->MaxLength) {
            const QString padding(description->MaxLength - value.size(), QLatin1Char(' '));
            value = description->DataType == u"F" ? padding + value : value + padding;
        }
        columns.append(value);
    }
    return columns.join(delimiter);
}
