#pragma once

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>

namespace rpt {

// A font as the page writer uses it: family, size in points, styles and colour.
struct FontSpec {
    QString Name = QStringLiteral("Times New Roman");
    double Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QRgb Color = qRgb(0, 0, 0);

    bool operator==(const FontSpec &) const = default;
};

// One piece of text placed on a page: X is its left edge and Y its baseline, both in inches from the
// page's left and top edges; Width is its measured width. ColumnEnd is where the text's column ends (the
// text was cut to stop before it): a renderer that sets the text in other widths cuts it there too. 0 for
// a text without a column of its own (a heading, a line of a long text), which may run to the page's edge.
struct TextRun {
    double X = 0;
    double Y = 0;
    double Width = 0;
    QString Text;
    FontSpec Font;
    double ColumnEnd = 0;
};

// What ends a text cut to its column.
inline constexpr char16_t CutMark = u'\u2026';

// A straight line (box sides and rules); Thickness in inches.
struct LineRun {
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    double Thickness = 0;
};

// A grey background behind a tab cell; Percent 100 is black.
struct ShadeRun {
    QRectF Rect;
    int Percent = 0;
};

// One recorded page. Everything is in inches, so renderers scale it to their own device.
struct SnapshotPage {
    double Width = 8.5;
    double Height = 11;
    QList<ShadeRun> Shades;
    QList<LineRun> Lines;
    QList<TextRun> Texts;

    // The texts grouped into visual lines (runs whose baselines lie within a hundredth of an inch), top to
    // bottom, each line's runs left to right joined by `separator`.
    QStringList TextLines(const QString &separator = QStringLiteral(" | ")) const;
    // Runs in visual-line order, as TextLines groups them.
    QList<QList<TextRun>> RunLines() const;
    // The first run whose text equals `text`, or nullptr.
    const TextRun *Find(const QString &text) const;
};

// Every page of one report job.
struct PageSnapshot {
    QString Title;
    QList<SnapshotPage> Pages;

    int PageCount() const { return int(Pages.size()); }
};

} // namespace rpt
