#pragma once

#include <QDate>
#include <QString>

#include "core/DateLib.h"

// Dates for tables of cases: by year, month and day, or in ISO form ("2020-03-10"), where an empty
// text is no date (0).
inline TDate D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

inline TDate D(const QString &iso)
{
    return iso.isEmpty() ? 0 : FromQDate(QDate::fromString(iso, Qt::ISODate));
}

inline TDate D(const char *iso)
{
    return D(QString::fromLatin1(iso));
}
