#pragma once

#include "plugins/common/RecDesc.h"

#include <QString>

// One line of the current values, each padded with blanks at the end to its width (numbers too),
// never cut, joined by the delimiter (empty for this plug-in's own transfer files).
QString WriteFixedRecord(const TDataDescListClass &descriptions, const QString &delimiter);
