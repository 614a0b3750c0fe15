#pragma once

#include <QString>
#include <QStringView>

// Letter case as people write names. Every rule that treats two names as the same "ignoring letter
// case" compares their folded keys, so "Küche" meets "KÜCHE", "Größe" meets "GRÖSSE", "σίσυφος" meets
// "ΣΊΣΥΦΟΣ" and a name typed with a combining accent meets the same name typed precomposed.

// The key that stands for `text` in a comparison that ignores letter case: full Unicode case folding
// (one letter may fold into two, "ß" into "ss") in the composed normal form.
QString FoldCase(QStringView text);

// `a` and `b` are the same name ignoring letter case.
bool SameIgnoringCase(QStringView a, QStringView b);

// True when folding cannot change `text` beyond the letters A-Z, so the engine's own ASCII folding
// compares it as FoldCase would against ASCII text.
bool FoldsAsAscii(QStringView text);
