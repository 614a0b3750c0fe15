/*
 * Measures text with Qt fonts and returns inches, remembering what it has measured. Each call
 * finds its font's entry, made on first use, and divides Qt's dots by the device resolution; a
 * width is first looked up by its text.
 */
#include "platform/report/TextMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <memory>
#include <vector>

namespace rpt {

namespace {

// Measuring on a 1,200 dpi device keeps hinting and rounding out of the figures.
constexpr int MeasureDpi = 1200;

class QtTextMetrics : public TextMetrics {
public:
    QtTextMetrics() : m_device(1, 1, QImage::Format_RGB32)
    {
        // QImage takes whole dots per metre: 1200 / 0.0254 = 47244.09, rounded to 47244.
        const int dotsPerMeter = qRound(MeasureDpi / 0.0254);
        m_device.setDotsPerMeterX(dotsPerMeter);
        m_device.setDotsPerMeterY(dotsPerMeter);
    }

    // Reports measure the same few fonts and many repeated texts (dates, amounts, names): both the font's
    // metrics and each text's width are kept.
    double Width(const FontSpec &font, const QString &text) const override
    {
        Entry &entry = Find(font);
        auto found = entry.Widths.constFind(text);
        if (found != entry.Widths.constEnd())
            return found.value();
        const double width = entry.Metrics.horizontalAdvance(text) / MeasureDpi;
        // A full table keeps its entries; further texts are measured anew on each call, with the
        // same result.
        if (entry.Widths.size() < 100000)
            entry.Widths.insert(text, width);
        return width;
    }
    double Ascent(const FontSpec &font) const override { return Find(font).Metrics.ascent() / MeasureDpi; }
    double Descent(const FontSpec &font) const override { return Find(font).Metrics.descent() / MeasureDpi; }
    double LineHeight(const FontSpec &font) const override { return Find(font).Metrics.lineSpacing() / MeasureDpi; }

private:
    struct Entry {
        QString Name;
        double Size;
        bool Bold;
        bool Italic;
        QFontMetricsF Metrics;
        QHash<QString, double> Widths;
    };

    // Colour and underline are not compared, so fonts differing only in those share one entry and
    // its widths.
    Entry &Find(const FontSpec &spec) const
    {
        for (auto &entry : m_cache)
            if (entry->Size == spec.Size && entry->Bold == spec.Bold && entry->Italic == spec.Italic && entry->Name == spec.Name)
                return *entry;
        QFont font(spec.Name);
        font.setPointSizeF(spec.Size);
        font.setBold(spec.Bold);
        font.setItalic(spec.Italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        // Held by pointer, so a returned reference stays valid when the vector grows.
        m_cache.push_back(std::make_unique<Entry>(Entry{spec.Name, spec.Size, spec.Bold, spec.Italic, QFontMetricsF(font, &m_device), {}}));
        return *m_cache.back();
    }

    QImage m_device;
    // Const measuring calls add to this, so concurrent calls on one object need outside locking.
    mutable std::vector<std::unique_ptr<Entry>> m_cache;
};

} // namespace

std::shared_ptr<const TextMetrics> FontTextMetrics()
{
    // Each call starts with an empty cache; share the pointer to share the measurements.
    return std::make_shared<QtTextMetrics>();
}

} // namespace rpt
