/*
 * Pulls page layout figures out of RTF text with regular expressions, without parsing groups, so
 * the paragraph pattern relies on the order in which the control words are written.
 */
#include "support/RtfPages.h"

#include <QRegularExpression>

namespace {

int RtfValue(const QByteArray &rtf, const char *word)
{
    // The first match counts; a missing word reads 0.
    const QRegularExpression value(QStringLiteral("\\\\%1(\\d+)").arg(QLatin1String(word)));
    return value.match(QString::fromLatin1(rtf)).captured(1).toInt();
}

} // namespace

QList<QList<int>> RtfPageHeights(const QByteArray &rtf)
{
    QList<QList<int>> pages{{}};
    // \pard\plain\pagebb\sl-240\slmult0 starts a page and adds 240 to it.
    static const QRegularExpression paragraph(QStringLiteral("\\\\pard\\\\plain(\\\\pagebb)?(?:\\\\sl-(\\d+)\\\\slmult0)?"));
    for (const QRegularExpressionMatch &match : paragraph.globalMatch(QString::fromLatin1(rtf))) {
        if (!match.captured(1).isEmpty())
            pages.append(QList<int>());
        if (!match.captured(2).isEmpty())
            pages.last().append(match.captured(2).toInt());
    }
    return pages;
}

int RtfBodyHeight(const QByteArray &rtf)
{
    return RtfValue(rtf, "paperh") - RtfValue(rtf, "margt") - RtfValue(rtf, "margb");
}
