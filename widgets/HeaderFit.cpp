#include "widgets/HeaderFit.h"

#include <QFont>
#include <QFontMetrics>

#include <cmath>

#include "widgets/controls/QMHeaderDesign.h"

namespace {
// Pixels beside a heading's text (its edges and a sort arrow) and beside a cell's text (the cell's
// margins on either side, the grid's line and a pixel for the text's fractional width, which the cell
// lays out unrounded).
constexpr int HeadingInset = 16;
constexpr int CellInset = 10;
} // namespace

QList<int> LeastSectionWidths(const TQMCustomHeaderControl *header, const QFont &cellFont, const QStringList &widestCells)
{
    const QFontMetrics heading(header->font());
    const QFontMetricsF cells(cellFont);
    const TQMHeaderSections &sections = header->Sections();
    QList<int> least;
    for (int i = 0; i < sections.Count(); ++i)
        least << qMax(heading.horizontalAdvance(sections[i]->Text()) + HeadingInset,
                      int(std::ceil(cells.horizontalAdvance(widestCells.value(i)))) + CellInset);
    return least;
}

void WidenSections(TQMCustomHeaderControl *header, const QList<int> &least)
{
    TQMHeaderSections &sections = header->Sections();
    int total = 0;
    for (int i = 0; i < sections.Count(); ++i) {
        if (sections[i]->Width() < least.value(i))
            sections[i]->SetWidth(least.value(i));
        total += sections[i]->Width();
    }
    header->setMinimumWidth(total);
}

void FillLastSection(TQMCustomHeaderControl *header, int least)
{
    TQMHeaderSections &sections = header->Sections();
    const int last = sections.Count() - 1;
    if (last < 0)
        return;
    int before = 0;
    for (int i = 0; i < last; ++i)
        before += sections[i]->Width();
    sections[last]->StoreWidth(qMax(least, header->width() - before));
    header->update();
}
