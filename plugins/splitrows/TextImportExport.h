#pragma once

#include "plugins/common/QMContentHandler.h"

// Writes one line of the current values joined by the delimiter; without a delimiter every value is
// padded with blanks to its width, at the front for numbers ("F"), never cut, and never quoted.
void WriteTextRecord(const TDataDescListClass &descriptions, const QString &delimiter, TTransferOutput &output);
