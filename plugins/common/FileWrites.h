#pragma once

#include <QByteArrayView>

class QIODevice;

namespace ei {

// Writes all of `bytes` to a device opened unbuffered, going on after a short write: a file system that
// takes part of a block (a disk that fills up in the middle of it) is asked for the rest, so a failure
// comes back with the system's own reason in the device's errorString ("No space left on device"),
// never as a short count without one. False on failure.
bool WriteWhole(QIODevice &device, QByteArrayView bytes);

} // namespace ei
