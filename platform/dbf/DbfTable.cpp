#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <cstring>

#include <shapefil.h>

namespace dbf {

namespace {

DBFHandle H(void *handle)
{
    return static_cast<DBFHandle>(handle);
}

// shapelib finds the file by replacing the extension of the name it is given with ".dbf" or ".DBF", so
// a file called anything else, or one beside a same-named ".dbf", would be missed or swapped for another.
// The open hook below hands it exactly the file chosen; the code-page file is looked for beside it.
thread_local QByteArray g_dataPath;
thread_local QByteArray g_codePagePath;

SAFile OpenChosen(const char *name, const char *access)
{
    const QByteArray requested(name);
    const QByteArray suffix = requested.right(4).toLower();
    const QByteArray &path = suffix == ".dbf" ? g_dataPath : g_codePagePath;
    if (path.isEmpty())
        return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(path.constData(), access));
}

void QuietError(const char *)
{
    // Open reports a file that is not a table through its result.
}

const QString NotATable = QStringLiteral("The file is not a dBase table.");

// The header fields shapelib relies on, checked before it reads them: a text file picked by mistake is
// no table, and a table whose header disagrees with its fields or with the file's size is damaged (cut
// short, records written past the count its header keeps, a record or header length that is not the
// one its fields make), so reading it by the header would invent, garble or drop records.
// Empty when the file can be read by its header, else why not.
QString HeaderFault(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file cannot be read.");
    const QByteArray header = file.read(32);
    if (header.size() < 32)
        return NotATable;
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    const quint8 version = quint8(header[0]);
    // dBase III to 5 (with or without memo), FoxBASE (0x02), FoxPro and Visual FoxPro.
    if ((version & 0x07) != 0x03 && version != 0x02 && version != 0x30 && version != 0x31 && version != 0xF5)
        return NotATable;
    const quint32 records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const quint32 headerLength = byte(8) | byte(9) << 8;
    const quint32 recordLength = byte(10) | byte(11) << 8;
    if (headerLength < 33 || recordLength < 1)
        return NotATable;
    // The last-update date: any year byte, a month and a day, or no date at all (0/0/0).
    const bool noDate = byte(1) == 0 && byte(2) == 0 && byte(3) == 0;
    if (!noDate && (byte(2) < 1 || byte(2) > 12 || byte(3) < 1 || byte(3) > 31))
        return NotATable;
    const qint64 size = file.size();
    if (qint64(headerLength) > size)
        return QStringLiteral("The file is damaged: its header is longer than the file.");

    // The field descriptors, 32 bytes each, up to the terminator byte 0x0D.
    qint64 fieldsEnd = -1;
    qint64 fieldsLength = 1; // the deletion mark before every record
    for (qint64 at = 32; at < size; at += 32) {
        const QByteArray descriptor = file.read(32);
        if (descriptor.isEmpty())
            break;
        if (quint8(descriptor[0]) == 0x0D) {
            fieldsEnd = at + 1;
            break;
        }
        if (descriptor.size() < 32)
            break;
        fieldsLength += quint8(descriptor[16]);
    }
    if (fieldsEnd < 0)
        return NotATable;
    if (qint64(headerLength) < fieldsEnd)
        return QStringLiteral("The file is damaged: its header says the header is %1 bytes long, its field descriptors take %2.")
            .arg(headerLength)
            .arg(fieldsEnd);
    if (qint64(recordLength) != fieldsLength)
        return QStringLiteral("The file is damaged: its header says a record is %1 bytes long, its fields make records of %2 bytes.")
            .arg(recordLength)
            .arg(fieldsLength);

    qint64 data = size - headerLength;
    // The end-of-file mark after the last record is not a record.
    if (data % recordLength != 0 && file.seek(size - 1) && file.read(1) == QByteArray(1, '\x1A'))
        --data;
    const qint64 held = data / recordLength;
    if (held != qint64(records) || data % recordLength != 0)
        return QStringLiteral("The file is damaged: its header says %1 records, it holds %2.").arg(records).arg(held);
    return QString();
}

} // namespace

Table::~Table()
{
    Close();
}

bool Table::Open(const QString &path, QString *error)
{
    Close();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("The file cannot be read."));
    if (const QString fault = HeaderFault(path); !fault.isEmpty())
        return fail(fault);

    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenChosen;
    hooks.Error = QuietError;
    g_dataPath = QFile::encodeName(info.absoluteFilePath());
    g_codePagePath = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cpg"));
    if (!QFileInfo::exists(QFile::decodeName(g_codePagePath)))
        g_codePagePath.clear();
    m_handle = DBFOpenLL("chosen.dbf", "rb", &hooks);
    g_dataPath.clear();
    g_codePagePath.clear();
    if (!m_handle)
        return fail(NotATable);
    const char *codePage = DBFGetCodePage(H(m_handle));
    const QByteArray page = codePage ? QByteArray(codePage).toUpper() : QByteArray();
    m_utf8 = page.contains("UTF-8") || page.contains("UTF8") || page.contains("65001");
    return true;
}

void Table::Close()
{
    if (m_handle)
        DBFClose(H(m_handle));
    m_handle = nullptr;
}

int Table::FieldCount() const
{
    return m_handle ? DBFGetFieldCount(H(m_handle)) : 0;
}

QString Table::FieldName(int field) const
{
    if (!m_handle)
        return QString();
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(H(m_handle), field, name, nullptr, nullptr);
    return QString::fromLatin1(name);
}

char Table::FieldType(int field) const
{
    return m_handle ? DBFGetNativeFieldType(H(m_handle), field) : '\0';
}

int Table::RecordCount() const
{
    return m_handle ? DBFGetRecordCount(H(m_handle)) : 0;
}

bool Table::IsDeleted(int record) const
{
    return m_handle && DBFIsRecordDeleted(H(m_handle), record);
}

bool Table::IsNull(int record, int field) const
{
    return !m_handle || DBFIsAttributeNULL(H(m_handle), record, field);
}

QString Table::Text(int record, int field) const
{
    if (!m_handle)
        return QString();
    const char *value = DBFReadStringAttribute(H(m_handle), record, field);
    if (!value)
        return QString();
    const QByteArray bytes(value);
    if (m_utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("windows-1252");
    return decoder(bytes);
}

QDate Table::Date(int record, int field) const
{
    if (IsNull(record, field))
        return QDate();
    return QDate::fromString(Text(record, field).trimmed(), QStringLiteral("yyyyMMdd"));
}

bool IsDamage(const QString &error)
{
    return error.startsWith(QStringLiteral("The file is damaged"));
}

bool WriteTable(const QString &path, const QList<FieldDef> &fields, const QList<QStringList> &rows)
{
    QFile::remove(path);
    DBFHandle handle = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    if (!handle)
        return false;
    bool ok = true;
    for (const FieldDef &field : fields)
        ok = ok && DBFAddNativeFieldType(handle, field.Name.toLatin1().constData(), field.Type, field.Width, field.Decimals) >= 0;
    QStringEncoder encoder("windows-1252");
    for (int row = 0; ok && row < rows.size(); ++row) {
        for (int col = 0; ok && col < fields.size(); ++col) {
            const QString value = col < rows[row].size() ? rows[row][col] : QString();
            if (value.isEmpty()) {
                ok = DBFWriteNULLAttribute(handle, row, col);
            } else {
                // Raw: shapelib would read the text of a date or number field as a double.
                QByteArray bytes = encoder(value);
                bytes.append('\0');
                ok = DBFWriteAttributeDirectly(handle, row, col, bytes.data());
            }
        }
    }
    DBFClose(handle);
    return ok;
}

} // namespace dbf
