#pragma once

#include <QString>

class TQMCustomHeaderControl;
class TStringAlignGrid;

// A list window's remembered column layout (core/AltRegistry.h keeps it) applied to its header and grid.
// A missing, unreadable or malformed value leaves the designed widths in force.
void SaveHeaderWidths(TQMCustomHeaderControl *header, const QString &key, const QString &name);
void RestoreHeaderWidths(TQMCustomHeaderControl *header, TStringAlignGrid *grid, const QString &key,
                         const QString &name);
void SaveGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name);
void RestoreGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name);
