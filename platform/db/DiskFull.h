#pragma once

#include <QString>

namespace db {

// A full disk's message names the folder whose disk is full, so the user knows where to make room:
// "<what>: not enough free space in <folder>". Every full-disk message of the layer is made here.
QString DiskFullMessage(const QString &what, const QString &folder);

} // namespace db
