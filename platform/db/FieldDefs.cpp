/*
 * Translates column definitions and values to and from the form kept in the file. DeclaredType and
 * ParseDeclaredType handle the column types, ToStorage and FromStorage the values, with NULL
 * standing for empty text and for dates that cannot be read. Dates take a quick path through
 * ParseDateDigits, which ParseDate tries before Qt's general parser and which the two byte-based
 * readers share. Nothing is remembered between calls except one constant pattern.
 */
#include "platform/db/FieldDefs.h"

#include "platform/text/TextCut.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace db {

int IndexOfField(const FieldDefs &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IndexOfIndex(const IndexDefs &indexes, const QString &name)
{
    for (int i = 0; i < indexes.size(); ++i)
        if (indexes[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DeclaredType(const FieldDef &field)
{
    switch (field.Type) {
    case FieldType::String:
        // A size of 0 is declared as VARCHAR(255), so such a field reads back with size 255.
        return QStringLiteral("VARCHAR(%1)").arg(field.Size > 0 ? field.Size : 255);
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        // Not "INTEGER": a single INTEGER primary key would become the rowid and lose its index.
        return QStringLiteral("INT");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Float:
        return QStringLiteral("FLOAT");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Memo:
        // TEXT affinity: a memo of digits must stay text.
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// Sets type on every path and leaves size at 0 for everything but VARCHAR: "varchar( 30 )" gives
// String and 30. An unknown declaration gives Memo together with false, so the caller still has a
// usable type.
bool ParseDeclaredType(const QString &declared, FieldType &type, int &size)
{
    static const QRegularExpression varchar(QStringLiteral("^\\s*VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    size = 0;
    const QString upper = declared.trimmed().toUpper();
    const auto match = varchar.match(declared);
    if (match.hasMatch()) {
        type = FieldType::String;
        size = match.captured(1).toInt();
        return true;
    }
    if (upper == QLatin1String("SMALLINT")) {
        type = FieldType::SmallInt;
    } else if (upper == QLatin1String("INT") || upper == QLatin1String("INTEGER")) {
        // INTEGER is accepted although DeclaredType writes INT, so declaring the parsed field
        // again yields INT.
        type = FieldType::Integer;
    } else if (upper == QLatin1String("BOOLEAN")) {
        type = FieldType::Boolean;
    } else if (upper == QLatin1String("FLOAT") || upper == QLatin1String("REAL") || upper == QLatin1String("DOUBLE")) {
        type = FieldType::Float;
    } else if (upper == QLatin1String("DATE")) {
        type = FieldType::Date;
    } else if (upper == QLatin1String("DATETIME")) {
        type = FieldType::DateTime;
    } else if (upper == QLatin1String("TEXT") || upper == QLatin1String("MEMO")) {
        type = FieldType::Memo;
    } else {
        type = FieldType::Memo;
        return false;
    }
    return true;
}

namespace {

// The stored form "yyyy-MM-dd" read straight from its digits; false for any other text. Every date read
// passes here, and the general parser costs twenty times as much.
template <typename Char> bool ParseDateDigits(const Char *text, qsizetype size, int parts[3])
{
    // The length is tested first, which keeps the fixed positions used here and below inside the
    // text.
    if (size != 10 || text[4] != Char('-') || text[7] != Char('-'))
        return false;
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        parts[part] = 0;
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const Char c = text[i];
            if (c < Char('0') || c > Char('9'))
                return false;
            // Builds the number digit by digit: "2024" grows through 2, 20 and 202 to 2024, and
            // "03" gives 3.
            parts[part] = parts[part] * 10 + int(c - Char('0'));
        }
    }
    return true;
}

template <typename Char> bool ParseDateDigits(const Char *text, qsizetype size, QDate &date)
{
    int parts[3];
    if (!ParseDateDigits(text, size, parts))
        return false;
    date = QDate(parts[0], parts[1], parts[2]);   // invalid for a day the calendar lacks, as the parser gives
    return true;
}

bool ParseStoredDate(QStringView text, QDate &date)
{
    return ParseDateDigits(text.utf16(), text.size(), date);
}

} // namespace

bool ParseStoredDateBytes(const char *utf8, qsizetype size, QDate &date)
{
    return ParseDateDigits(utf8, size, date);
}

// Writes the caller's numbers only after the whole text has passed, so a false result leaves them
// as they were. "2023-02-30" gives true with 2023, 2 and 30.
bool StoredDateDigits(const char *utf8, qsizetype size, int &year, int &month, int &day)
{
    int parts[3];
    if (!ParseDateDigits(utf8, size, parts))
        return false;
    year = parts[0];
    month = parts[1];
    day = parts[2];
    return true;
}

namespace {

QDate ParseDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    QDate date;
    // Cutting to ten characters drops a time: "2024-03-05 14:30:00" reads as 5 March 2024. A
    // well-formed day that does not exist, such as "2023-02-30", also returns here, as an invalid
    // date.
    if (ParseStoredDate(QStringView(text).left(10), date))
        return date;
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime ParseDateTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // The stored form is tried first, then ISO text such as "2024-03-05T14:30:00", then a bare
    // date, which becomes the start of that day. If none fits, the result stays invalid, and
    // ToStorage and FromStorage turn it into NULL.
    QDateTime result = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!result.isValid())
        result = QDateTime::fromString(text, Qt::ISODate);
    if (!result.isValid()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            result = date.startOfDay();
    }
    return result;
}

} // namespace

QVariant ToStorage(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.Type) {
    case FieldType::String: {
        // Runs before the width check, so that the text measured is the text that gets stored.
        QString text = WithoutLoneSurrogates(value.toString());
        if (field.Size > 0 && !FitsWidth(text, field.Size))
            text = CutToWidth(text, field.Size); // whole characters only
        // Tested after cleaning and cutting, so text that either step leaves empty becomes NULL
        // too.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldType::Memo: {
        const QString text = WithoutLoneSurrogates(value.toString());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
        // Blank text would convert to 0; NULL keeps a number that was not entered apart from a
        // real zero.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant(value.toLongLong());
    case FieldType::Boolean:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case FieldType::Float:
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant(value.toDouble());
    case FieldType::Date: {
        const QDate date = ParseDate(value);
        // For four-digit years this text sorts in calendar order, and ParseDateDigits can read it
        // back without the general parser.
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime stamp = ParseDateTime(value);
        // Keeps whole seconds only: 14:30:05.700 is stored as 14:30:05.
        return stamp.isValid() ? QVariant(stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : QVariant();
    }
    }
    // Reached only if Type holds a value outside the enum, since each case above returns.
    return value;
}

QVariant FromStorage(FieldType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(stored.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QVariant(int(stored.toLongLong()));
    case FieldType::Boolean:
        // Any nonzero number counts as true, while ToStorage itself writes only 0 or 1.
        return QVariant(stored.toLongLong() != 0);
    case FieldType::Float:
        return QVariant(stored.toDouble());
    case FieldType::Date: {
        const QDate date = ParseDate(stored);
        // Text that is no date reads as null here, though Dataset::IsNull, which looks at the
        // stored value, still reports the field as filled.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime stamp = ParseDateTime(stored);
        return stamp.isValid() ? QVariant(stamp) : QVariant();
    }
    }
    return stored;
}

} // namespace db
