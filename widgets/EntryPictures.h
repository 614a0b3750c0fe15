#pragma once

#include <QColor>
#include <QPixmap>

class QPalette;

// The small pictures of the calendar: the global-entry and note marks of an entry line, the plus sign of
// a day with more entries than fit, and the two states of the trash can. Drawn once on a transparent
// background and kept for the run.
enum class TCalendarGlyph { Global, Note, Plus, TrashFull, TrashEmpty };
QPixmap CalendarGlyph(TCalendarGlyph glyph);

// A colour as the database stores it: 0x00BBGGRR (red in the low byte); a negative value names a system
// colour, which the calendar shows in the palette's window-text colour.
QColor StoredColor(int value, const QPalette &palette);
