#pragma once

#include "platform/report/PageSnapshot.h"

class QPainter;

namespace rpt {

// Draws one recorded page with the painter, whose device has `dpi` pixels per inch and whose origin is the
// page's top-left corner. The printer, the PDF file and the preview all draw through here.
void PaintPage(QPainter &painter, const SnapshotPage &page, double dpi);

} // namespace rpt
