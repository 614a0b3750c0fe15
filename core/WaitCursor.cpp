#include "core/WaitCursor.h"

#include <utility>

namespace {

BusyCursorDisplay &Display()
{
    static BusyCursorDisplay display;
    return display;
}

// How many times every hourglass was taken back at once: a guard whose count is older has lost its own.
unsigned &Resets()
{
    static unsigned resets = 0;
    return resets;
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
    ++Resets();
    if (Display().clear)
        Display().clear();
}

TWaitCursor::TWaitCursor()
    : m_resets(Resets())
{
    SetHourglass();
}

TWaitCursor::~TWaitCursor()
{
    if (Shown() && Display().pop)
        Display().pop();
}

bool TWaitCursor::Shown() const
{
    return m_resets == Resets();
}

void TWaitCursor::Resume()
{
    if (Shown())
        return;
    m_resets = Resets();
    SetHourglass();
}
