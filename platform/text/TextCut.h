#pragma once

#include <QString>
#include <QStringView>

// Cutting user text to a width. Every place that shortens a name, a note or a cell to fit goes through
// here, so no cut ever splits a character: a character outside the 16-bit range keeps both its halves,
// and a letter keeps its combining marks (the cut falls between user-perceived characters).

// The longest start of `text` that takes at most `width` UTF-16 units and ends between two whole
// characters. A text longer than the width is composed (NFC) first, so a letter typed with a separate
// accent counts as the one character it is. A negative width counts as 0.
QString CutToWidth(QStringView text, qsizetype width);

// How many UTF-16 units of `text`, as it stands, the longest start of at most `width` units that ends
// between two whole characters takes (for callers that go on from there in the same text).
qsizetype WholeCharactersIn(QStringView text, qsizetype width);

// True when `text` fits in `width` units uncut.
inline bool FitsWidth(QStringView text, qsizetype width) { return text.size() <= width; }

// The marks that close the directional embeddings, overrides and isolates that `text` opens and leaves
// open, innermost first (U+202C for an embedding or override, U+2069 for an isolate). A cut that falls
// inside a right-to-left override puts them after the kept start, so the override does not turn what
// follows the cut text around.
QString BidiClosers(QStringView text);

// `text` cut so that it and `ellipsis` together take at most `width` units, with the ellipsis after it
// (and before it, the marks that close what the kept start left open); `text` itself when it fits.
QString CutWithEllipsis(QStringView text, qsizetype width, QStringView ellipsis = u"...");

// `text` without its lone UTF-16 surrogates: a half of a pair with no partner (from a paste or a file) is
// no character and has no UTF-8 form, so storing it would put "?" in its place. Whole pairs stay.
QString WithoutLoneSurrogates(const QString &text);
