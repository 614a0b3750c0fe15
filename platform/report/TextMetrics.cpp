#include "platform/report/TextMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace rpt {

namespace {

// Measuring on a 1,200 dpi device keeps hinting and rounding out of the figures.
constexpr int MeasureDpi = 1200;

class QtTextMetrics : public TextMetrics {
public:
    QtTextMetrics() : m_device(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMeter = qRound(MeasureDpi / 0.0254);
        m_device.setDotsPerMeterX(dotsPerMeter);
        m_device.setDotsPerMeterY(dotsPerMeter);
    }

    double Width(const FontSpec &font, const QString &text) const override
    {
        return Metrics(font).horizontalAdvance(text) / MeasureDpi;
    }
    double Ascent(const FontSpec &font) const override { return Metrics(font).ascent() / MeasureDpi; }
    double Descent(const FontSpec &font) const override { return Metrics(font).descent() / MeasureDpi; }
    double LineHeight(const FontSpec &font) const override { return Metrics(font).lineSpacing() / MeasureDpi; }

private:
    const QFontMetricsF &Metrics(const FontSpec &spec) const
    {
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(spec.Name).arg(spec.Size).arg(spec.Bold).arg(spec.Italic);
        auto found = m_cache.find(key);
        if (found == m_cache.end()) {
            QFont font(spec.Name);
            font.setPointSizeF(spec.Size);
            font.setBold(spec.Bold);
            font.setItalic(spec.Italic);
            font.setHintingPreference(QFont::PreferNoHinting);
            found = m_cache.insert(key, QFontMetricsF(font, &m_device));
        }
        return found.value();
    }

    QImage m_device;
    mutable QHash<QString, QFontMetricsF> m_cache;
};

} // namespace

std::shared_ptr<const TextMetrics> FontTextMetrics()
{
    return std::make_shared<QtTextMetrics>();
}

} // namespace rpt
