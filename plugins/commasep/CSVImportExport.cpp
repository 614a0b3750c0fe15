#include "CSVImportExport.h"

namespace {

bool NeedsQuotes(QStringView text)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\n' || c == u',')
            return true;
    }
    return false;
}

// The text with every CR removed (LF kept), enclosed in double quotes with every double quote inside it
// doubled when it holds a double quote, an LF or a comma, to output. Only the cuts are written apart:
// a value goes out as it stands, in the pieces between them.
void WriteCSVValue(QStringView text, TTransferOutput &output)
{
    const bool quoted = NeedsQuotes(text);
    if (quoted)
        output.Append(u"\"");
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != u'\r' && c != u'"')
            continue;
        output.Append(text.sliced(from, i - from));
        if (c == u'"')
            output.Append(u"\"\"");
        from = i + 1;
    }
    output.Append(text.sliced(from));
    if (quoted)
        output.Append(u"\"");
}

} // namespace

QString WriteCSVHeader(const TDataDescListClass &descriptions)
{
    QStringList columns;
    for (int i = 0; i < descriptions.Count(); ++i) {
        QString name = descriptions.Items(i)->FieldName;
        // The header quotes only for a double quote or a comma, and keeps any CR.
        if (name.contains(QLatin1Char('"')) || name.contains(QLatin1Char(',')))
            name = QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        columns.append(name);
    }
    return columns.join(QLatin1Char(','));
}

void WriteCSVRecord(const TDataDescListClass &descriptions, TTransferOutput &output)
{
    for (int i = 0; i < descriptions.Count(); ++i) {
        if (i > 0)
            output.Append(u",");
        WriteCSVValue(descriptions.Items(i)->Value, output);
    }
    output.EndLine();
}
