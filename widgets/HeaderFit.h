#pragma once

#include <QList>
#include <QStringList>

class QFont;
class TQMCustomHeaderControl;

// Header sections sized to what they show, so that no heading and no cell is cut.

// The least width of each section: its heading, or the widest text its cells can hold (widestCells, by
// section; a missing one counts as empty), whichever needs more.
QList<int> LeastSectionWidths(const TQMCustomHeaderControl *header, const QFont &cellFont, const QStringList &widestCells);
// Widens every section narrower than its least width, and keeps the header at least as wide as all of
// them, so that the window around it opens wide enough.
void WidenSections(TQMCustomHeaderControl *header, const QList<int> &least);
// The last section fills the header, never narrower than `least`.
void FillLastSection(TQMCustomHeaderControl *header, int least);
