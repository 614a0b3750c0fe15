#include "platform/text/TextCut.h"

#include <QTextBoundaryFinder>

qsizetype WholeCharactersIn(QStringView text, qsizetype width)
{
    if (width < 0)
        width = 0;
    if (text.size() <= width)
        return text.size();
    // Step back from the width to the nearest boundary between user-perceived characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(width);
    const qsizetype cut = finder.isAtBoundary() ? width : finder.toPreviousBoundary();
    return cut < 0 ? 0 : cut;
}

QString CutToWidth(QStringView text, qsizetype width)
{
    if (text.size() <= std::max<qsizetype>(width, 0))
        return text.toString();
    // A letter typed with a separate accent takes one unit once composed: compose before counting.
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    return composed.first(WholeCharactersIn(composed, width));
}

QString CutWithEllipsis(QStringView text, qsizetype width, QStringView ellipsis)
{
    if (FitsWidth(text, width))
        return text.toString();
    if (width <= ellipsis.size())
        return CutToWidth(ellipsis, width);
    QString start = CutToWidth(text, width - ellipsis.size());
    return start.append(BidiClosers(start)).append(ellipsis);
}

QString BidiClosers(QStringView text)
{
    // Open embeddings ('E': LRE, RLE, LRO, RLO) and isolates ('I': LRI, RLI, FSI), innermost last.
    QString open;
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case 0x202A: case 0x202B: case 0x202D: case 0x202E: open.append(QLatin1Char('E')); break;
        case 0x2066: case 0x2067: case 0x2068: open.append(QLatin1Char('I')); break;
        case 0x202C: // closes the innermost embedding, unless an isolate opened after it
            if (open.endsWith(QLatin1Char('E')))
                open.chop(1);
            break;
        case 0x2069: // closes the innermost isolate and the embeddings opened inside it
            if (const qsizetype isolate = open.lastIndexOf(QLatin1Char('I')); isolate >= 0)
                open.truncate(isolate);
            break;
        case 0x2029: case 0x000A: case 0x000D: open.clear(); break; // a paragraph ends them all
        default: break;
        }
    }
    QString closers;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        closers.append(open.at(i) == QLatin1Char('E') ? QChar(0x202C) : QChar(0x2069));
    return closers;
}

QString WithoutLoneSurrogates(const QString &text)
{
    const auto lone = [&text](qsizetype i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        if (ch.isLowSurrogate())
            return i == 0 || !text.at(i - 1).isHighSurrogate();
        return false;
    };
    qsizetype first = 0;
    while (first < text.size() && !lone(first))
        ++first;
    if (first == text.size())
        return text; // the common case: nothing copied
    QString kept = text.left(first);
    kept.reserve(text.size());
    for (qsizetype i = first + 1; i < text.size(); ++i)
        if (!lone(i))
            kept += text.at(i);
    return kept;
}
