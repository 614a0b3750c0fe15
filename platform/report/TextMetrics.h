#pragma once

#include <memory>

#include "platform/report/PageSnapshot.h"

namespace rpt {

// How the page writer measures text, in inches. The real one measures the installed fonts; tests use
// fixed metrics so that positions and page breaks do not depend on the machine's fonts.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual double Width(const FontSpec &font, const QString &text) const = 0;
    virtual double Ascent(const FontSpec &font) const = 0;
    virtual double Descent(const FontSpec &font) const = 0;
    // The distance from one baseline to the next in this font.
    virtual double LineHeight(const FontSpec &font) const = 0;
};

// Every character half an em wide, ascent 0.8 em, descent 0.2 em, lines 1.25 em apart.
class FixedTextMetrics : public TextMetrics {
public:
    double Width(const FontSpec &font, const QString &text) const override { return text.size() * Em(font) * 0.5; }
    double Ascent(const FontSpec &font) const override { return Em(font) * 0.8; }
    double Descent(const FontSpec &font) const override { return Em(font) * 0.2; }
    double LineHeight(const FontSpec &font) const override { return Em(font) * 1.25; }

private:
    static double Em(const FontSpec &font) { return font.Size / 72.0; }
};

// The installed fonts, measured at a high resolution ("Times New Roman" resolves to its metric twin).
// Needs a QGuiApplication.
std::shared_ptr<const TextMetrics> FontTextMetrics();

} // namespace rpt
