#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Read-only dBase tables (the import's second source kind) and the small writer the tests make their
// fixtures with. Everything dBase goes through shapelib behind this file.
namespace dbf {

class Table {
public:
    Table() = default;
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Opens the file read-only, whatever its name ends with. False when it cannot be read, is no dBase
    // table or is damaged (its header disagrees with the file's size); `error` then says why (IsDamage
    // tells the last kind).
    bool Open(const QString &path, QString *error = nullptr);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    int FieldCount() const;
    QString FieldName(int field) const;
    // The field's dBase type letter: 'C' text, 'D' date, 'N' or 'F' number, 'L' logical, ...
    char FieldType(int field) const;
    // Physical records, the deleted ones included; numbers run from 0.
    int RecordCount() const;
    bool IsDeleted(int record) const;
    bool IsNull(int record, int field) const;
    // The value as stored, decoded from the table's code page (Windows-1252 unless it says UTF-8).
    QString Text(int record, int field) const;
    // A date field's value; invalid for a null or unreadable one.
    QDate Date(int record, int field) const;

private:
    void *m_handle = nullptr;
    bool m_utf8 = false;
};

// Whether an error of Table::Open names a damaged table (a file that is one, but not whole).
bool IsDamage(const QString &error);

struct FieldDef {
    QString Name; // at most 10 characters
    char Type = 'C';
    int Width = 10;
    int Decimals = 0;
};

// Writes a new dBase III table: one row per entry of rows, each value as the text dBase keeps ("yyyyMMdd"
// for a date; an empty text writes a null). Text is written in Windows-1252. False when it fails.
bool WriteTable(const QString &path, const QList<FieldDef> &fields, const QList<QStringList> &rows);

} // namespace dbf
