#include "platform/report/PagePainter.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rpt {

namespace {

// Everything of the font but its colour.
bool SameFace(const FontSpec &a, const FontSpec &b)
{
    return a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline && a.Name == b.Name;
}

// Tabs and other control characters are left to the painter's own layout.
bool PlainText(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Texts kept over all faces before the cache starts again, which bounds its memory.
constexpr qsizetype MaxShapedTexts = 4000;

} // namespace

QList<QGlyphRun> ShapeText(const QFont &font, const QString &text, QPaintDevice *device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &position : positions)
            position.ry() -= line.ascent();
        run.setPositions(positions);
    }
    return runs;
}

struct PageFonts::Face {
    FontSpec Spec;
    double Scale;
    QFont Font;
    QHash<QString, QList<QGlyphRun>> Glyphs;
};

PageFonts::PageFonts(bool shapeOnce) : m_shapeOnce(shapeOnce) {}

PageFonts::~PageFonts() = default;

PageFonts::Face &PageFonts::FaceOf(const FontSpec &spec, double scale)
{
    for (const auto &face : m_faces)
        if (face->Scale == scale && SameFace(face->Spec, spec))
            return *face;
    QFont font(spec.Name);
    // The font is sized for the device's own resolution, so that a page drawn at another scale (the
    // preview's zoom) keeps the widths the writer measured.
    font.setPointSizeF(spec.Size * scale);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    m_faces.push_back(std::make_unique<Face>(Face{spec, scale, font, {}}));
    return *m_faces.back();
}

void PageFonts::Draw(QPainter &painter, Face &face, const QPointF &baseline, const QString &text)
{
    // An underline is drawn to the painter's own measure of the text: an underlined text is laid out anew.
    if (!m_shapeOnce || face.Spec.Underline || !PlainText(text)) {
        painter.drawText(baseline, text);
        return;
    }
    auto found = face.Glyphs.constFind(text);
    if (found == face.Glyphs.constEnd()) {
        if (m_shaped >= MaxShapedTexts) {
            for (const auto &each : m_faces)
                each->Glyphs.clear();
            m_shaped = 0;
        }
        found = face.Glyphs.insert(text, ShapeText(face.Font, text, painter.device()));
        ++m_shaped;
    }
    for (const QGlyphRun &glyphs : *found)
        painter.drawGlyphRun(baseline, glyphs);
}

void PaintPage(QPainter &painter, const SnapshotPage &page, double dpi, PageFonts *fonts)
{
    PageFonts pageOnly(false);
    PageFonts &faces = fonts ? *fonts : pageOnly;
    painter.save();
    const double deviceDpi = painter.device() && painter.device()->logicalDpiY() > 0 ? painter.device()->logicalDpiY() : dpi;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ShadeRun &shade : page.Shades) {
        const int grey = 255 - shade.Percent * 255 / 100;
        const QRectF r(shade.Rect.x() * dpi, shade.Rect.y() * dpi, shade.Rect.width() * dpi, shade.Rect.height() * dpi);
        painter.fillRect(r, QColor(grey, grey, grey));
    }
    for (const LineRun &line : page.Lines) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(line.Thickness * dpi, 1.0));
        painter.setPen(pen);
        painter.drawLine(QPointF(line.X1 * dpi, line.Y1 * dpi), QPointF(line.X2 * dpi, line.Y2 * dpi));
    }
    // Runs mostly share their neighbour's font and colour: the painter is told only of changes, and each
    // font is made once, so the painter finds its font engine in the font it was given before.
    const FontSpec *current = nullptr;
    PageFonts::Face *face = nullptr;
    for (const TextRun &run : page.Texts) {
        if (!current || !(run.Font == *current)) {
            if (!current || !SameFace(run.Font, *current)) {
                face = &faces.FaceOf(run.Font, dpi / deviceDpi);
                painter.setFont(face->Font);
            }
            if (!current || run.Font.Color != current->Color)
                painter.setPen(QColor::fromRgb(run.Font.Color));
            current = &run.Font;
        }
        faces.Draw(painter, *face, QPointF(run.X * dpi, run.Y * dpi), run.Text);
    }
    painter.restore();
}

void KeepPageBuffersResident()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Above the page buffer, so it comes from the heap and stays there once freed.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

} // namespace rpt
