#pragma once

#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>

// A paint device that keeps what is drawn on it, in its own coordinates:
// texts with where they start and how wide they are, lines, rectangles,
// pictures. At 1440 dots per inch one device unit is one twip.
class RecordingPaintEngine : public QPaintEngine
{
public:
    struct Text
    {
        QString text;
        QPointF baseline;
        double width;
        double pixelSize;
    };

    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyTransform)
            m_transform = changed.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const double scale = m_transform.m11();
        texts.append(
            {item.text(), m_transform.map(p), item.width() * scale, item.font().pixelSize() * scale});
    }
    void drawRects(const QRectF* r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.append(m_transform.mapRect(r[i]));
    }
    void drawRects(const QRect* r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.append(m_transform.mapRect(QRectF(r[i])));
    }
    void drawLines(const QLineF* l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append(m_transform.map(l[i]));
    }
    void drawLines(const QLine* l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append(m_transform.map(QLineF(l[i])));
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        pictures.append(m_transform.mapRect(r));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        pictures.append(m_transform.mapRect(r));
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++others; }
    // A filled path is kept as the rectangles of its closed parts.
    void drawPath(const QPainterPath& path) override
    {
        for (const QPolygonF& part : m_transform.map(path).toSubpathPolygons())
            rects.append(part.boundingRect());
    }

    QList<Text> texts;
    QList<QRectF> rects;
    QList<QLineF> lines;
    QList<QRectF> pictures;
    int others = 0;

private:
    QTransform m_transform;
};

class RecordingPaintDevice : public QPaintDevice
{
public:
    RecordingPaintDevice(int width, int height) : m_width(width), m_height(height) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingPaintEngine& recorded() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1440;
        case PdmWidthMM:
            return int(m_width * 25.4 / 1440);
        case PdmHeightMM:
            return int(m_height * 25.4 / 1440);
        case PdmNumColors:
            return 2;
        case PdmDepth:
            return 1;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int m_width;
    int m_height;
    mutable RecordingPaintEngine m_engine;
};
