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
