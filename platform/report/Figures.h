#pragma once

#include <QStringView>

namespace rpt {

// Figures are the dates, amounts, counts and codes of a report: texts no renderer cuts, since a figure
// with a part missing reads as another figure.

// Whether the word (a run without spaces) is a figure: a date, an amount, a count, or a code in capitals
// with a digit in it. Its first letter or digit is a digit, whatever separators, signs or brackets the
// locale and the layout put around it ("10/28/2024", "28.10.2024", "1.234,50", "-4.00", "(03/15/2015)");
// or it has a digit and no small letter ("WWM-2019-000001", "E-52"). A name with a digit in it ("Worker3")
// is a word.
bool IsFigure(QStringView word);

// How many characters at the start of `text` no cut may take: up to the end of its last figure, and when
// the text begins with a figure (an amount), the word after it, its unit ("60.00 hours"). 0 for a text of
// words only.
qsizetype FigureLength(QStringView text);

// Whether the whole text is figures (and an amount's unit), so that no part of it may be cut.
bool IsFigureText(QStringView text);

// Whether the text is figures with a number among them (a date, an amount, a count, "Date: 10/28/2024",
// "60.00 hours"), not codes alone: the page never cuts one, where a code too long for the room it has is
// cut rather than run into its neighbour.
bool IsNumberText(QStringView text);

} // namespace rpt
