#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One 48-byte record of an element-definition (".ted") or import field (".tid") file. Files are
// plain sequences of records without a header; a record's position is its meaning.
struct TTransferFieldRec {
    static constexpr int kSize = 48;
    static constexpr int kCaptionOffset = 0, kCaptionRoom = 31;
    static constexpr int kFieldNameOffset = 31, kFieldNameRoom = 11;
    static constexpr int kDataTypeOffset = 42, kDataTypeRoom = 2;
    static constexpr int kMaxLengthOffset = 44;

    QString Caption;   // at most 30 characters
    QString FieldName; // at most 10 characters
    QString DataType;  // one type letter: S, I, D, T or F
    std::int32_t MaxLength = 0;

    // 48 bytes; texts cut to their room, unused bytes zero.
    QByteArray Encode() const;
    // Reads the record at the start of bytes, which must hold at least kSize bytes.
    static TTransferFieldRec Decode(const char *bytes);

    bool operator==(const TTransferFieldRec &other) const = default;
};

// Whole records in file order; a trailing part shorter than a record is ignored.
QList<TTransferFieldRec> DecodeFieldRecords(const QByteArray &bytes);
QByteArray EncodeFieldRecords(const QList<TTransferFieldRec> &records);

// File access; both throw EExportImportError with the path and the system's message.
QList<TTransferFieldRec> ReadFieldFile(const QString &path);
void WriteFieldFile(const QString &path, const QList<TTransferFieldRec> &records);
