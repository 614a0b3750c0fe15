#include "platform/text/TextCut.h"

#include <QTextBoundaryFinder>

QString CutToWidth(QStringView text, qsizetype width)
{
    if (width < 0)
        width = 0;
    if (text.size() <= width)
        return text.toString();
    // Step back from the width to the nearest boundary between user-perceived characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(width);
    qsizetype cut = finder.isAtBoundary() ? width : finder.toPreviousBoundary();
    if (cut < 0)
        cut = 0;
    return text.first(cut).toString();
}

QString CutWithEllipsis(QStringView text, qsizetype width, QStringView ellipsis)
{
    if (FitsWidth(text, width))
        return text.toString();
    if (width <= ellipsis.size())
        return CutToWidth(ellipsis, width);
    return CutToWidth(text, width - ellipsis.size()).append(ellipsis);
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
