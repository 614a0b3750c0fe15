/*
 * Turns the data files of version 1 into typed records. ReadV1Records finds a file and cuts its
 * bytes into records of one length, and the Decode functions then pick each field from a fixed
 * offset through the small readers such as U32 and Str. Those readers test no bounds, so a record
 * must have the full length of its layout. ReadIniSection stands apart and reads settings as text.
 */
#include "maintenance/V1Data.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstring>

#include "plugins/common/AnsiText.h"

namespace {

// Built from single bytes, lowest first, so neither the machine's byte order nor alignment
// matters: 2C 01 00 00 gives 300.
quint32 U32(const QByteArray &r, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(r.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

qint32 I32(const QByteArray &r, int at)
{
    return qint32(U32(r, at));
}

float F32(const QByteArray &r, int at)
{
    const quint32 bits = U32(r, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double F64(const QByteArray &r, int at)
{
    const quint64 bits = quint64(U32(r, at)) | quint64(U32(r, at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A length-prefixed string in a room of `room` bytes; a length past the room is cut to it.
QString Str(const QByteArray &r, int at, int room)
{
    // The room counts the length byte itself: in a room of 31 a length of 200 is cut to 30, so the
    // read stays out of the next field.
    const int length = qMin(int(uchar(r.at(at))), room - 1);
    return ei::FromAnsi(QByteArrayView(r.constData() + at + 1, length));
}

bool Flag(const QByteArray &r, int at)
{
    return r.at(at) != 0;
}

QChar Char(const QByteArray &r, int at)
{
    const QString text = ei::FromAnsi(QByteArrayView(r.constData() + at, 1));
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

EV1FileError::EV1FileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

QString FindV1File(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

// A missing file comes back with Found false, an empty one with Found true and no records. With
// 41-byte records, 82 bytes make two records, while 83 are refused before anything is cut.
TV1File ReadV1Records(const QString &folder, const QString &name, int recordSize)
{
    TV1File file;
    file.Path = FindV1File(folder, name);
    if (file.Path.isEmpty())
        return file;
    file.Found = true;
    QFile in(file.Path);
    if (!in.open(QIODevice::ReadOnly))
        throw EV1FileError(QStringLiteral("The file ") + QDir::toNativeSeparators(file.Path)
                           + QStringLiteral(" could not be read: ") + in.errorString());
    const QByteArray bytes = in.readAll();
    if (bytes.size() % recordSize != 0)
        throw EV1FileError(QStringLiteral("The file ") + QDir::toNativeSeparators(file.Path)
                           + QStringLiteral(" is cut short: its length is not a whole number of ")
                           + QString::number(recordSize) + QStringLiteral("-byte records."));
    for (qsizetype at = 0; at < bytes.size(); at += recordSize)
        file.Records << bytes.mid(at, recordSize);
    return file;
}

// Byte 0 chooses between two layouts over the same bytes; the fields of the other kind keep their
// defaults. The name's room fills bytes 6 to 36, so the flags start at 37.
TV1Reason DecodeV1Reason(const QByteArray &r)
{
    TV1Reason reason;
    reason.IsReason = r.at(0) == '1';
    if (reason.IsReason) {
        reason.ReasonID = I32(r, 2);
        reason.Name = Str(r, 6, 31);
        reason.Active = Flag(r, 37);
        reason.HasPolicy = Flag(r, 38);
        reason.AccrualCode = Char(r, 39);
        reason.ValidationCode = Char(r, 40);
    } else {
        reason.StartMonths = I32(r, 2);
        reason.EndMonths = I32(r, 6);
        reason.EarnedHours = F32(r, 10);
        reason.CarryOverHours = F32(r, 14);
    }
    return reason;
}

// The values go in by position, so their order must follow the members of TV1Dept.
TV1Dept DecodeV1Dept(const QByteArray &r)
{
    return TV1Dept{I32(r, 0), Str(r, 4, 51), Str(r, 55, 16), Flag(r, 71), I32(r, 72)};
}

TV1Emp DecodeV1Emp(const QByteArray &r)
{
    TV1Emp emp;
    emp.Kind = r.at(0);
    if (emp.Kind == '1') {
        emp.EmpID = I32(r, 2);
        emp.LastName = Str(r, 6, 31);
        emp.FirstName = Str(r, 37, 21);
        emp.Code = Str(r, 58, 16);
        emp.StartDate = V1Date(F64(r, 74));
        const double end = F64(r, 82);
        if (end > 0)
            emp.EndDate = V1Date(end);
        emp.Eligible = r.at(90) == 'F';
        emp.DeptID = I32(r, 91);
    } else if (emp.Kind == '2' || emp.Kind == '3') {
        emp.DeclaredItems = uchar(r.at(2));
        const int count = qMin(emp.DeclaredItems, 6);
        for (int i = 0; i < count; ++i) {
            // Items lie 16 bytes apart from byte 3: the sixth (i = 5) starts at 83 and ends at 98,
            // the last byte of a 99-byte record. Kind 2 stores the date last, kind 3 stores it
            // first.
            const int at = 3 + 16 * i;
            if (emp.Kind == '2')
                emp.Items << TV1Item{I32(r, at), F32(r, at + 4), V1Date(F64(r, at + 8))};
            else
                emp.Items << TV1Item{I32(r, at + 8), F32(r, at + 12), V1Date(F64(r, at))};
        }
    }
    return emp;
}

TV1Item DecodeV1Global(const QByteArray &r)
{
    return TV1Item{I32(r, 8), F32(r, 12), V1Date(F64(r, 0))};
}

// The limit keeps the conversion to a whole number in range. A part of a day is dropped downwards:
// 1.75 gives day 1, 31 December 1899.
QDate V1Date(double dayNumber)
{
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3e6)
        return QDate();
    return QDate(1899, 12, 30).addDays(qint64(std::floor(dayNumber)));
}

QMap<QString, QString> ReadIniSection(const QString &path, const QString &section)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return values;
    bool inSection = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = ei::FromAnsi(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection) {
            const int equals = line.indexOf(QLatin1Char('='));
            // Only the first equals sign splits, so a=b=c gives a the value b=c. A line with
            // nothing before the sign is skipped, and a repeated key keeps its last value.
            if (equals > 0)
                values.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
        }
    }
    return values;
}
