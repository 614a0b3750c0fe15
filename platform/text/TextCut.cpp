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
    return CutToWidth(text, width - ellipsis.size()).append(ellipsis);
}
