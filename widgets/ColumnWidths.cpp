/*
 * Saves the widths of a header's sections or a grid's columns under a key and name, and puts them
 * back later. Each save has its matching restore: one pair works through a header control with the
 * grid following it, the other on a grid that has its own headings. A restore also scales the
 * grid's current default row height, so it expects a grid still at its designed height.
 */
#include "widgets/ColumnWidths.h"

#include "core/settings/AltRegistry.h"
#include "core/Globals.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"

void SaveHeaderWidths(TQMCustomHeaderControl *header, const QString &key, const QString &name)
{
    if (!header)
        return;
    QList<int> widths;
    for (int i = 0; i < header->Sections().Count(); ++i)
        widths << header->Sections()[i]->Width();
    WriteColumnWidths(key, name, widths);
}

void RestoreHeaderWidths(TQMCustomHeaderControl *header, TStringAlignGrid *grid, const QString &key,
                         const QString &name)
{
    if (!header || !grid)
        return;
    TQMHeaderSections &sections = header->Sections();
    const int count = sections.Count();
    // A non-empty result is indexed up to count without a further check, so it must hold one width
    // for each section.
    const QList<int> widths = ReadColumnWidths(key, name, count);
    if (!widths.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            sections[i]->SetWidth(widths[i]);
            // the column follows the section's width after its bounds, so both stay aligned
            grid->SetColWidths(i, sections[i]->Width() - 1);
        }
    } else if (count > 0) {
        // designed widths: the last column scaled to the screen, kept within its section's bounds
        const int lastCol = grid->ColCount() - 1;
        if (lastCol >= 0) {
            int w = ScaleByDPI(grid->ColWidths(lastCol));
            if (TQMHeaderSection *s = sections[lastCol]) {
                // The column stays one pixel narrower than its section, so a section limit of 200
                // caps the column at 199.
                if (w > s->MaxWidth())
                    w = s->MaxWidth() - 1;
                if (s->MinWidth() > 0 && w < s->MinWidth())
                    w = s->MinWidth() - 1;
            }
            grid->SetColWidths(lastCol, w);
        }
        // Section widths are read back after setting because a section may not take the exact
        // value. In a header 400 wide, columns of 99 and 149 give sections of 100 and 150, and the
        // last section gets the remaining 150.
        int used = 0;
        for (int i = 0; i < count - 1; ++i) {
            sections[i]->SetWidth(grid->ColWidths(i) + 1);
            used += sections[i]->Width();
        }
        sections[count - 1]->SetWidth(header->width() - used);
    }
    for (int c = count; c < grid->ColCount(); ++c)
        grid->SetColWidths(c, -1);
    grid->SetDefaultRowHeight(ScaleByDPI(grid->DefaultRowHeight()));
}

void SaveGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name)
{
    if (!grid)
        return;
    QList<int> widths;
    const int n = qMin(int(grid->ColumnHeaders().size()), grid->ColCount());
    // A negative column width is stored as 0.
    for (int c = 0; c < n; ++c)
        widths << qMax(0, grid->ColWidths(c));
    WriteColumnWidths(key, name, widths);
}

void RestoreGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name)
{
    if (!grid)
        return;
    const int headers = int(grid->ColumnHeaders().size());
    const QList<int> widths = ReadColumnWidths(key, name, headers);
    // Both bounds matter: the grid may have fewer columns than the stored list, and an empty list
    // leaves the widths alone.
    for (int c = 0; c < widths.size() && c < grid->ColCount(); ++c)
        grid->SetColWidths(c, widths[c]);
    for (int c = headers; c < grid->ColCount(); ++c)
        grid->SetColWidths(c, 0);
    grid->SetDefaultRowHeight(ScaleByDPI(grid->DefaultRowHeight()));
    grid->SetFixedRowHeight(ScaleByDPI(20));
}
