#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <stdexcept>

// The data files of version 1: fixed-size little-endian records, read byte by byte.

// A version-1 file that cannot be read whole; the message names the file.
class EV1FileError : public std::runtime_error {
public:
    explicit EV1FileError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The path of a file of the folder whose name equals `name` in any letter case; empty when none does.
QString FindV1File(const QString &folder, const QString &name);

// The records of a file of fixed-size records. Empty when the file is missing (no such file in any letter
// case); EV1FileError when it cannot be read or its length is not a whole number of records.
struct TV1File {
    bool Found = false;
    QString Path;
    QList<QByteArray> Records;
};
TV1File ReadV1Records(const QString &folder, const QString &name, int recordSize);

// "Reason.dat", 41 bytes: a reason (kind "1") or a rate band of the last policy made before it.
struct TV1Reason {
    bool IsReason = false;
    qint32 ReasonID = 0;
    QString Name;
    bool Active = false;
    bool HasPolicy = false;
    QChar AccrualCode;
    QChar ValidationCode;
    qint32 StartMonths = 0;
    qint32 EndMonths = 0;
    float EarnedHours = 0;
    float CarryOverHours = 0;
};
TV1Reason DecodeV1Reason(const QByteArray &record);

// "Dept.dat", 76 bytes.
struct TV1Dept {
    qint32 DeptID = 0;
    QString Name;
    QString Code;
    bool Active = false;
    qint32 ManagerID = 0;
};
TV1Dept DecodeV1Dept(const QByteArray &record);

// "Emp.dat", 99 bytes: an employee (kind "1"), accrual starts ("2") or leave entries ("3") of the
// employee before them. Items: ReasonID, hours and date of each accrual start or entry.
struct TV1Item {
    qint32 ReasonID = 0;
    float Hours = 0;
    QDate Date;
};
struct TV1Emp {
    char Kind = 0;
    qint32 EmpID = 0;
    QString LastName;
    QString FirstName;
    QString Code;
    QDate StartDate;
    QDate EndDate; // null: none
    bool Eligible = false;
    qint32 DeptID = 0;
    QList<TV1Item> Items;  // at most six; a larger count stops at the six that fit
    int DeclaredItems = 0; // the count the record claims
};
TV1Emp DecodeV1Emp(const QByteArray &record);

// "globals.dat", 16 bytes.
TV1Item DecodeV1Global(const QByteArray &record);

// A day number of version 1 (day 0 = 30 December 1899) as a date; null for 0 or less.
QDate V1Date(double dayNumber);

// The values of one section of an ini file, keys in lower case. Empty when the file is missing.
QMap<QString, QString> ReadIniSection(const QString &path, const QString &section);
