/*
 * Converts field definitions to and from fixed-size binary records, and reads or writes whole
 * files of them. ReadFieldFile loads all bytes and leaves the splitting to DecodeFieldRecords;
 * WriteFieldFile encodes the full list before it writes. Encode and Decode rely on the same
 * offsets, so a layout change affects both and the files already written.
 */
#include "plugins/common/TransferFieldRec.h"

#include "plugins/common/AnsiText.h"
#include "plugins/common/ExportImportError.h"

#include <QFile>
#include <QSaveFile>

namespace {

void PutInt32LE(unsigned char *dest, std::int32_t value)
{
    // Unsigned shifts keep negative values well defined, and the byte order does not depend on the
    // machine: 258 is stored as 2, 1, 0, 0.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        dest[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
}

std::int32_t GetInt32LE(const unsigned char *src)
{
    std::uint32_t u = 0;
    // The cast comes before the shift because a byte of 128 or more, promoted to int, would be
    // shifted by 24 into the sign bit.
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(src[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

} // namespace

QByteArray TTransferFieldRec::Encode() const
{
    // The zero fill is needed because PutShortString leaves the rest of each room untouched.
    QByteArray out(kSize, '\0');
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    // One byte of the room holds the length, so a room of 31 takes 30 characters.
    ei::PutShortString(p + kCaptionOffset, kCaptionRoom, Caption, kCaptionRoom - 1);
    ei::PutShortString(p + kFieldNameOffset, kFieldNameRoom, FieldName, kFieldNameRoom - 1);
    ei::PutShortString(p + kDataTypeOffset, kDataTypeRoom, DataType, kDataTypeRoom - 1);
    PutInt32LE(p + kMaxLengthOffset, MaxLength);
    return out;
}

TTransferFieldRec TTransferFieldRec::Decode(const char *bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    TTransferFieldRec rec;
    rec.Caption = ei::GetShortString(p + kCaptionOffset, kCaptionRoom);
    rec.FieldName = ei::GetShortString(p + kFieldNameOffset, kFieldNameRoom);
    rec.DataType = ei::GetShortString(p + kDataTypeOffset, kDataTypeRoom);
    rec.MaxLength = GetInt32LE(p + kMaxLengthOffset);
    return rec;
}

QList<TTransferFieldRec> DecodeFieldRecords(const QByteArray &bytes)
{
    QList<TTransferFieldRec> records;
    // With 100 bytes, records are read at 0 and 48; the next would end at 144, so the last 4 bytes
    // are left.
    for (qsizetype at = 0; at + TTransferFieldRec::kSize <= bytes.size(); at += TTransferFieldRec::kSize)
        records.append(TTransferFieldRec::Decode(bytes.constData() + at));
    return records;
}

QByteArray EncodeFieldRecords(const QList<TTransferFieldRec> &records)
{
    QByteArray out;
    out.reserve(records.size() * TTransferFieldRec::kSize);
    for (const TTransferFieldRec &rec : records)
        out.append(rec.Encode());
    return out;
}

QList<TTransferFieldRec> ReadFieldFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EExportImportError(QStringLiteral("Cannot open field file %1\r\n%2").arg(path, file.errorString()));
    return DecodeFieldRecords(file.readAll());
}

void WriteFieldFile(const QString &path, const QList<TTransferFieldRec> &records)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EExportImportError(QStringLiteral("Cannot create field file %1\r\n%2").arg(path, file.errorString()));
    const QByteArray bytes = EncodeFieldRecords(records);
    // A short write skips the commit, and the save file then discards its data when it is
    // destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EExportImportError(QStringLiteral("Cannot write field file %1\r\n%2").arg(path, file.errorString()));
}
