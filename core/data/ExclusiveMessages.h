#pragma once

#include <QString>

// The title of every refusal of an exclusive operation.
inline const QString ExclusiveAccessError = QStringLiteral("Exclusive access error");
// What a copy that would start, or upgrade, while an exclusive operation runs is told.
inline const QString ExclusiveOperationInProgress =
    QStringLiteral("A Backup or Restore of the Daysaway database or a Data import process is in progress.  "
                   "Please try again later.");
