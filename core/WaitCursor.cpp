#include "core/WaitCursor.h"

#include <utility>

namespace {

BusyCursorDisplay &Display()
{
    static BusyCursorDisplay display;
    return display;
}

} // namespace

BusyCursorDisplay SetBusyCursorDisplay(BusyCursorDisplay display)
{
    return std::exchange(Display(), std::move(display));
}

void SetHourglass()
{
    if (Display().push)
        Display().push();
}

void ResetCursor()
{
    if (Display().clear)
        Display().clear();
}

TWaitCursor::TWaitCursor()
{
    SetHourglass();
}

TWaitCursor::~TWaitCursor()
{
    if (Display().pop)
        Display().pop();
}
