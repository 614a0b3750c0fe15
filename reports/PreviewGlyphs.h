#pragma once

#include <QIcon>
#include <QString>

// The preview's button pictures, drawn by the program: "ZoomIn16", "ZoomOut24", "FirstPage16", ... (the
// names of the preview's glyph table). An unknown name gives a null icon.
QIcon PreviewGlyph(const QString &name);
