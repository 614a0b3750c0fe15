/*
 * Repeats the write from where the last one stopped until no bytes are left.
 */
#include "plugins/common/FileWrites.h"

#include <QIODevice>

namespace ei {

bool WriteWhole(QIODevice &device, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = device.write(data, left);
        // Zero counts as failure too, or the loop might never end.
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace ei
