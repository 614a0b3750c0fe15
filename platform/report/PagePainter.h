#pragma once

#include <memory>
#include <vector>

#include "platform/report/PageSnapshot.h"

class QFont;
class QGlyphRun;
class QPaintDevice;
class QPainter;

namespace rpt {

// The glyphs of `text` in `font` on `device`, placed from the text's baseline: the layout the painter
// would make of it, fallback fonts, kerning and direction included.
QList<QGlyphRun> ShapeText(const QFont &font, const QString &text, QPaintDevice *device);

// The fonts a job draws its pages in and, for a job of many pages, each text laid out once: a report
// repeats its dates, amounts, names and headings page after page, and the PDF file and the printer would
// otherwise shape every one of them again. One cache serves one painter's device for one job.
class PageFonts {
public:
    // shapeOnce: keep each text's glyphs for the next time it is drawn in the same font.
    explicit PageFonts(bool shapeOnce);
    ~PageFonts();
    PageFonts(const PageFonts &) = delete;
    PageFonts &operator=(const PageFonts &) = delete;

    struct Face;
    // The face of `spec`, its font sized by `scale` (the device's pixels per inch over its logical ones).
    Face &FaceOf(const FontSpec &spec, double scale);
    // Draws `text` in `face`, the painter's font, with its baseline's left end at `baseline`.
    void Draw(QPainter &painter, Face &face, const QPointF &baseline, const QString &text);

private:
    bool m_shapeOnce;
    std::vector<std::unique_ptr<Face>> m_faces;
    qsizetype m_shaped = 0;
};

// Draws one recorded page with the painter, whose device has `dpi` pixels per inch and whose origin is the
// page's top-left corner. The printer, the PDF file and the preview all draw through here; a job that
// draws many pages passes the fonts it keeps from one page to the next.
void PaintPage(QPainter &painter, const SnapshotPage &page, double dpi, PageFonts *fonts = nullptr);

// The PDF engine behind a PDF file and a printer job takes a buffer of megabytes for each page it
// compresses and frees it when the page is done. Left to its defaults, the C library hands such a buffer
// back to the system at once and faults it in again for the next page, which costs more than the
// compression. Called before such a job, it lets the process keep freed buffers of that size.
void KeepPageBuffersResident();

} // namespace rpt
