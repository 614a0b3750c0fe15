/*
 * Sorts engine codes into damage and other failures, words the full-disk message, and builds the
 * exception callers catch.
 */
#include "platform/db/EngineError.h"
#include "platform/db/DiskFull.h"

#include <QDir>

namespace db {

bool IsCorruptionCode(int code)
{
    switch (code) {
    case 8711: case 8961: case 8962: case 8963: case 8965:
    case 9217: case 9218: case 9998: case 10023: case 10029:
        return true;
    default:
        return false;
    }
}

QString DiskFullMessage(const QString &what, const QString &folder)
{
    return QStringLiteral("%1: not enough free space in %2").arg(what, QDir::toNativeSeparators(folder));
}

// The base class gets a UTF-8 copy for what(), while Message() keeps the QString.
EngineError::EngineError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
}

} // namespace db
