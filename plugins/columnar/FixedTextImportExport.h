#pragma once

#include "plugins/common/QMContentHandler.h"

// Writes one line of the current values, each padded with blanks at the end to its width (numbers too),
// never cut, joined by the delimiter (empty for this plug-in's own transfer files).
void WriteFixedRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output);
