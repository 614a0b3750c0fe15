/*
 * Lets a QPainter run against a device of a given size and collects the strings it sends. The
 * device answers the painter's questions about size and resolution through metric(), and the
 * engine turns each text item into an entry of Texts while its other drawing calls do nothing.
 * Texts is not cleared by begin(), so painting twice on one recorder appends.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QSize>
#include <QStringList>

// A paint device that keeps the texts drawn on it, in drawing order, and draws nothing.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QSize &size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &Texts() const { return m_engine.Texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // Logical and physical resolution agree, so a 72-point length comes out as 96 pixels.
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        // Text that QPainter splits, such as a paragraph wrapped over two lines, arrives as
        // several entries.
        void drawTextItem(const QPointF &, const QTextItem &item) override { Texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList Texts;
    };
    QSize m_size;
    // Mutable because paintEngine() is const, yet painting through the engine it returns appends
    // to Texts.
    mutable Engine m_engine;
};
