#pragma once

#include <QString>
#include <QStringView>

// Cutting user text to a width. Every place that shortens a name, a note or a cell to fit goes through
// here, so no cut ever splits a character: a character outside the 16-bit range keeps both its halves,
// and a letter keeps its combining marks (the cut falls between user-perceived characters).

// The longest start of `text` that takes at most `width` UTF-16 units and ends between two whole
// characters. A negative width counts as 0.
QString CutToWidth(QStringView text, qsizetype width);

// True when `text` fits in `width` units uncut.
inline bool FitsWidth(QStringView text, qsizetype width) { return text.size() <= width; }

// `text` cut so that it and `ellipsis` together take at most `width` units, with the ellipsis after it;
// `text` itself when it fits.
QString CutWithEllipsis(QStringView text, qsizetype width, QStringView ellipsis = u"...");

// `text` without its lone UTF-16 surrogates: a half of a pair with no partner (from a paste or a file) is
// no character and has no UTF-8 form, so storing it would put "?" in its place. Whole pairs stay.
QString WithoutLoneSurrogates(const QString &text);
