/*
 * Measures how much of a text's start must stay whole, scanning it word by word. IsFigure judges
 * one word and FigureLength turns those verdicts into a prefix length. The whole-text tests build
 * on that length, and no state is kept between calls.
 */
#include "platform/report/Figures.h"

namespace rpt {

bool IsFigure(QStringView word)
{
    bool digit = false;
    bool small = false;
    bool leadingDigit = false;
    bool seenLetterOrDigit = false;
    for (const QChar ch : word) {
        if (ch.isDigit()) {
            digit = true;
            if (!seenLetterOrDigit)
                leadingDigit = true;
            seenLetterOrDigit = true;
        } else if (ch.isLetter()) {
            // A letter without case, as in Chinese, counts as small too, so a digit after it makes
            // no figure.
            small = small || !ch.isUpper();
            seenLetterOrDigit = true;
        }
    }
    return leadingDigit || (digit && !small);
}

qsizetype FigureLength(QStringView text)
{
    qsizetype keep = 0;
    bool unitNext = false;
    for (qsizetype pos = 0, words = 0; pos < text.size(); ++words) {
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        const qsizetype start = pos;
        while (pos < text.size() && !text.at(pos).isSpace())
            ++pos;
        if (pos == start)
            break;
        const QStringView word = text.sliced(start, pos - start);
        if (IsFigure(word)) {
            keep = pos;
            // Only the text's first word can claim a unit: "60.00 hours worked" keeps 11
            // characters, "Date: 5 days" keeps 7.
            unitNext = words == 0;
        } else if (unitNext) {
            keep = pos;
            unitNext = false;
        }
    }
    return keep;
}

bool IsFigureText(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    // Blank text ends at 0 and must fail here, since 0 >= 0 would pass.
    return end > 0 && FigureLength(text) >= end;
}

bool IsNumberText(QStringView text)
{
    if (!IsFigureText(text))
        return false;
    // A word whose first letter or digit is a digit.
    for (qsizetype pos = 0; pos < text.size();) {
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        for (; pos < text.size() && !text.at(pos).isSpace(); ++pos) {
            if (text.at(pos).isDigit())
                return true;
            // "E-52" is given up at its "E"; the loop below skips the rest.
            if (text.at(pos).isLetter())
                break;
        }
        while (pos < text.size() && !text.at(pos).isSpace())
            ++pos;
    }
    return false;
}

} // namespace rpt
