#include "CSVImportExport.h"

namespace {

QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace

QString RemoveCarriageReturns(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    return out;
}

QString WriteCSVHeader(const TDataDescListClass &descriptions)
{
    QStringList columns;
    for (int i = 0; i < descriptions.Count(); ++i) {
        const QString &name = descriptions.Items(i)->FieldName;
        const bool quote = name.contains(QLatin1Char('"')) || name.contains(QLatin1Char(','));
        columns.append(quote ? Quoted(name) : name);
    }
    return columns.join(QLatin1Char(','));
}

QString WriteCSVRecord(const TDataDescListClass &descriptions)
{
    QString line;
    AppendCSVRecord(line, descriptions);
    return line;
}

void AppendCSVRecord(QString &line, const TDataDescListClass &descriptions)
{
    for (int i = 0; i < descriptions.Count(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const QString &stored = descriptions.Items(i)->Value;
        // Most values hold none of the four characters: one look at each, and no copy.
        bool plain = true;
        for (QChar ch : stored) {
            const char16_t c = ch.unicode();
            if (c == u'\r' || c == u'"' || c == u'\n' || c == u',') {
                plain = false;
                break;
            }
        }
        if (plain) {
            line += stored;
            continue;
        }
        const QString value = stored.contains(QLatin1Char('\r')) ? RemoveCarriageReturns(stored) : stored;
        if (value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char(',')))
            line += Quoted(value);
        else
            line += value;
    }
}
