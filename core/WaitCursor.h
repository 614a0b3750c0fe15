#pragma once

#include <functional>

// The hourglass over long work. Core code only says when work begins and ends; the windows layer
// installs what the user sees (without it, nothing is shown).

// One more hourglass over the current one.
void SetHourglass();
// Back to the normal cursor however many hourglasses were set; every message does this first.
void ResetCursor();

// The hourglass for as long as the object lives; leaving takes back this one hourglass only, and nothing
// when a message (or anything else that calls ResetCursor) has taken it back already: an hourglass set
// after that belongs to someone else. Resume() shows it again after such a message.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

    void Resume();

private:
    bool Shown() const;
    unsigned m_resets;
};

// What the windows layer shows: push one hourglass, take one back, take all back.
struct BusyCursorDisplay {
    std::function<void()> push;
    std::function<void()> pop;
    std::function<void()> clear;
};
// Installs the display (an empty one shows nothing) and returns the previous one.
BusyCursorDisplay SetBusyCursorDisplay(BusyCursorDisplay display);
