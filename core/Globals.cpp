/*
 * Converts sizes between 96 DPI and ScreenDPI, widening to 64 bits before multiplying.
 */
#include "core/Globals.h"

#include <QtGlobal>

int ScreenDPI = 96;

int ScaleByDPI(int value)
{
    return int(qint64(value) * ScreenDPI / 96);
}

int UnscaleByDPI(int value)
{
    return ScreenDPI > 0 ? int(qint64(value) * 96 / ScreenDPI) : value;
}

bool IsVistaOrLater()
{
    return true;
}
