#pragma once

#include <QByteArray>
#include <QList>

// The pages of a report RTF as a word processor lays them out: the paragraphs' exact heights in twips,
// page by page (a page break before a paragraph starts a page), and the height between the top and
// bottom margins.
QList<QList<int>> RtfPageHeights(const QByteArray &rtf);
int RtfBodyHeight(const QByteArray &rtf);
