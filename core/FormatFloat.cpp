/*
 * Turns a double into text by a display mask, working on a string of decimal digits and an
 * exponent, so that 1.005 under "0.00" rounds as it reads, to 1.01. FormatFloat splits the mask,
 * decomposes the value, picks a section and passes it to ApplySection. Scan has to measure a
 * section before output starts, because rounding and padding depend on placeholders further right.
 * SplitSections, Scan and ApplySection walk the text with the same quote rule and must keep
 * agreeing on it.
 */
#include "core/FormatFloat.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

QChar DecimalSeparator()
{
    // QLocale() is the application's default locale, read on each call, so a later change of that
    // default takes effect at once.
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QChar('.') : s.at(0);
}

QChar ThousandSeparator()
{
    const QString s = QLocale().groupSeparator();
    return s.isEmpty() ? QChar(',') : s.at(0);
}

namespace {

// Splits the mask at ";" outside quotes.
QStringList SplitSections(const QString &mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections << current;
            current.clear();
            continue;
        }
        // The quote characters stay in the section, because Scan and ApplySection need them to
        // tell literals from placeholders.
        current += c;
    }
    // The last section has no ";" behind it. An empty mask therefore gives one empty section, not
    // an empty list.
    sections << current;
    return sections;
}

// The measurements Scan takes of one section. "#,##0.0#" gives intPlaceholders 4, minInt 1,
// fracMax 2, fracMin 1 and sets thousands.
struct SectionShape {
    int intPlaceholders = 0;   // "0"/"#" before the decimal point
    int minInt = 0;            // placeholders from the first "0" before the point to the point
    int fracMax = 0;           // placeholders after the point
    int fracMin = 0;           // up to the last "0" after the point
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
    int expDigits = 0;
    bool expPlus = false;
};

SectionShape Scan(const QString &section)
{
    SectionShape s;
    QChar quote;
    int firstZeroInt = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (s.scientific) {
            // Behind the exponent mark only quotes are still tracked, so the zeros of "E+00" are
            // not counted as fraction digits.
            continue;
        } else if (c == '0' || c == '#') {
            if (s.hasPoint) {
                ++s.fracMax;
                if (c == '0')
                    s.fracMin = s.fracMax;
            } else {
                if (c == '0' && firstZeroInt < 0)
                    firstZeroInt = s.intPlaceholders;
                ++s.intPlaceholders;
            }
        } else if (c == '.') {
            s.hasPoint = true;
        } else if (c == ',') {
            if (!s.hasPoint)
                s.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < section.size()
                   && (section.at(i + 1) == '+' || section.at(i + 1) == '-')) {
            // An "E" without a sign behind it does not get here and stays a literal. "0.00E+00"
            // sets expPlus and gives expDigits 2.
            s.scientific = true;
            s.expPlus = section.at(i + 1) == '+';
            int j = i + 2;
            while (j < section.size() && section.at(j) == '0') {
                ++s.expDigits;
                ++j;
            }
        }
    }
    // A "#" to the right of a "0" is forced to show as well: "#0##" has its first "0" at index 1
    // of 4, so minInt is 3.
    if (firstZeroInt >= 0)
        s.minInt = s.intPlaceholders - firstZeroInt;
    return s;
}

// The value's decimal digits (15 significant) and its decimal exponent: value = 0.d1d2d3... * 10^exponent.
void Decompose(double value, QString &digits, int &exponent)
{
    // An empty digit string stands for zero in all the helpers below.
    if (value == 0) {
        digits.clear();
        exponent = 0;
        return;
    }
    // 1234.5 prints as "1.23450000000000e+03", which becomes digits "12345" and exponent 4. The 1
    // is added because the point stands before the first digit here, not behind it.
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const int ePos = e.indexOf('e');
    digits = e.left(ePos).remove('.');
    exponent = e.mid(ePos + 1).toInt() + 1;
    while (digits.endsWith('0'))
        digits.chop(1);
}

// Rounds the digit string, keeping `keep` leading digits (half away from zero). Adjusts the exponent
// when a carry adds a digit. keep <= 0 rounds to nothing or to a single leading 1.
void RoundDigits(QString &digits, int &exponent, int keep)
{
    if (keep >= digits.size())
        return;
    // The rounding place lies left of even a leading zero: the value is below a tenth of the last
    // shown unit and cannot round up.
    if (keep < 0) {
        digits.clear();
        return;
    }
    const bool up = digits.at(keep) >= '5';
    digits.truncate(keep);
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == '9') {
            digits[i] = '0';
            --i;
        }
        // Every kept digit was a 9, or none was kept. 9.995 at two decimals goes from "999" to
        // "1000" with the exponent raised from 1 to 2, which reads as 10.
        if (i < 0) {
            digits.prepend('1');
            ++exponent;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        }
    }
    while (digits.endsWith('0'))
        digits.chop(1);
}

QString General(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace('.', DecimalSeparator());
    const int e = s.indexOf('e');
    if (e >= 0) {
        // class-library style exponent: "1E20", "1E-5"
        QString mant = s.left(e);
        // toInt drops the plus sign and the leading zero, so "1e-05" ends up as "1E-5".
        int exp = s.mid(e + 1).toInt();
        s = mant + 'E' + QString::number(exp);
    }
    return s;
}

// Formats |value| (already known to belong to this section) with the section's placeholders.
QString ApplySection(const QString &section, const SectionShape &shape, QString digits, int exponent)
{
    QString intDigits;
    QString fracDigits;
    QString expText;
    if (shape.scientific) {
        // With "0.00E+00" 1234.5 keeps 3 digits, "123" with exponent 4. One digit goes before the
        // point, so the exponent shown is 4 - 1 and the text "1.23E+03".
        const int keep = qMax(1, shape.intPlaceholders) + shape.fracMax;
        RoundDigits(digits, exponent, keep);
        const int intCount = qMax(1, shape.intPlaceholders);
        int exp10 = digits.isEmpty() ? 0 : exponent - intCount;
        QString padded = digits.leftJustified(keep, '0');
        intDigits = padded.left(intCount);
        fracDigits = padded.mid(intCount, shape.fracMax);
        // Only a zero value has leading zeros here, from the padding of its empty digits. One of
        // them is left.
        while (intDigits.size() > 1 && intDigits.startsWith('0'))
            intDigits.remove(0, 1);
        QString e = QString::number(std::abs(exp10)).rightJustified(qMax(1, shape.expDigits), '0');
        if (exp10 < 0)
            e.prepend('-');
        else if (shape.expPlus)
            e.prepend('+');
        expText = e;
    } else {
        // The digits to keep are those before the point plus the decimals. A negative exponent
        // takes away the zeros behind the point: 0.05 has exponent -1, so two decimals keep one
        // digit.
        RoundDigits(digits, exponent, exponent + shape.fracMax);
        if (!digits.isEmpty()) {
            if (exponent > 0) {
                intDigits = digits.left(exponent).leftJustified(exponent, '0');
                fracDigits = digits.mid(exponent);
            } else {
                // The zeros between the point and the first digit are not part of the digit string
                // and are put back: "5" with exponent -1 becomes "05".
                fracDigits = QString(-exponent, '0') + digits;
            }
        }
        fracDigits = fracDigits.leftJustified(shape.fracMax, '0').left(shape.fracMax);
    }
    // Zeros under a trailing "#" go, those up to the last "0" stay: 1.5 under "0.0##" shrinks from
    // "500" to "5".
    while (fracDigits.size() > shape.fracMin && fracDigits.endsWith('0'))
        fracDigits.chop(1);
    if (intDigits.size() < shape.minInt)
        intDigits = intDigits.rightJustified(shape.minInt, '0');

    const int len = intDigits.size();
    const int places = shape.intPlaceholders;
    // Counting from the right lets the group separator depend on the position alone: it follows a
    // digit at position 3, 6 and so on. Positions beyond the number's length print neither digit
    // nor separator.
    auto emitInt = [&](QString &out, int from, int to) { // digit positions counted from the right
        for (int p = from; p >= to; --p) {
            if (p >= len)
                continue;
            out += intDigits.at(len - 1 - p);
            if (shape.thousands && p > 0 && p % 3 == 0)
                out += ThousandSeparator();
        }
    };

    QString out;
    QChar quote;
    int intSeen = 0;
    int fracSeen = 0;
    bool afterPoint = false;
    bool pointDone = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                const int pos = places - 1 - intSeen;
                // The first placeholder also prints the digits the mask has no room for. 1234567
                // under "#,##0" has 7 digits for 4 places, so it prints positions 6 to 3,
                // "1,234,", and the others print one digit each.
                if (intSeen == 0)
                    emitInt(out, qMax(len - 1, pos), pos);
                else
                    emitInt(out, pos, pos);
                ++intSeen;
            } else {
                if (fracSeen < fracDigits.size())
                    out += fracDigits.at(fracSeen);
                ++fracSeen;
            }
        } else if (c == '.') {
            if (pointDone) {
                continue;
            }
            // A mask such as ".00" has no placeholder to print the whole part, so it is printed in
            // front of the point.
            if (places == 0)
                emitInt(out, len - 1, 0);
            afterPoint = true;
            pointDone = true;
            // Without fraction digits the point goes too: 5 under "0.##" is "5".
            if (!fracDigits.isEmpty())
                out += DecimalSeparator();
        } else if (c == ',') {
            continue;
        } else if ((c == 'E' || c == 'e') && shape.scientific && i + 1 < section.size()
                   && (section.at(i + 1) == '+' || section.at(i + 1) == '-')) {
            out += c;
            out += expText;
            i += 1;
            while (i + 1 < section.size() && section.at(i + 1) == '0')
                ++i;
        } else {
            out += c;
        }
    }
    // With neither placeholder nor point the whole part goes behind the literals. For zero there
    // is none, so a section of quoted text prints just that text.
    if (places == 0 && !pointDone)
        emitInt(out, len - 1, 0);
    return out;
}

// The digits come by value, so this trial leaves the caller's untouched and ApplySection rounds
// the original ones. Rounding twice could turn 0.45 into 0.5 and then 1.
bool RoundsToZero(const SectionShape &shape, QString digits, int exponent)
{
    if (shape.scientific) {
        return digits.isEmpty();
    }
    RoundDigits(digits, exponent, exponent + shape.fracMax);
    return digits.isEmpty();
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const QStringList sections = SplitSections(mask);
    // value() gives an empty string for a section the mask does not have, so missing and empty
    // sections are treated alike.
    const QString positive = sections.value(0);
    if (positive.isEmpty() || std::fabs(value) >= 1e18)
        return General(value);

    QString digits;
    int exponent = 0;
    Decompose(value, digits, exponent);

    const QString negative = sections.value(1);
    const QString zero = sections.value(2);

    QString section = positive;
    bool prependMinus = false;
    if (value < 0) {
        if (negative.isEmpty())
            prependMinus = true;
        else
            section = negative;
    }
    SectionShape shape = Scan(section);
    // The test uses the decimals of the section picked by sign, so it has to follow that choice. A
    // switch of section needs a new Scan, since the zero section has its own placeholders.
    if (RoundsToZero(shape, digits, exponent)) {
        // The zero section (or the positive one) is used for anything that shows as zero.
        section = zero.isEmpty() ? positive : zero;
        shape = Scan(section);
        prependMinus = false;
        digits.clear();
        exponent = 0;
    }
    QString text = ApplySection(section, shape, digits, exponent);
    if (prependMinus)
        text.prepend('-');
    return text;
}
