// The drawing of pages, recorded through a paint engine of the benchmark's own and replayed bare:
// every text, line, rectangle, path and picture at the same place, in the same font, pen, brush
// and transform, but without any clip. Replayed into the program's PDF device, it is what the
// pages' drawing costs by itself, the peer that printing through the page painter is measured
// against. The recording also counts the clip changes the painter asked for.
#pragma once

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTextItem>
#include <vector>

namespace bench {

// One drawing call and the state it was drawn in.
struct DrawCall {
    enum class Kind { Text, Lines, Rects, Path, Polygon, Ellipse, Points, Pixmap, Image };
    Kind kind = Kind::Rects;
    QPen pen;
    QBrush brush;
    QTransform transform;
    QFont font;
    QPainter::RenderHints hints;
    QPointF at;  // a text's baseline start
    QString text;
    std::vector<QLineF> lines;
    std::vector<QRectF> rects;  // rectangles; an ellipse's; a picture's target and source
    QPainterPath path;
    QPolygonF polygon;
    QPaintEngine::PolygonDrawMode mode = QPaintEngine::OddEvenMode;
    QPixmap pixmap;
    QImage image;
};

// The drawing calls of one page, and how often the clip changed while it was painted.
struct RecordedPage {
    std::vector<DrawCall> calls;
    long clip_changes = 0;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    void start(RecordedPage* page) { page_ = page; }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyPen) pen_ = s.pen();
        if (f & DirtyBrush) brush_ = s.brush();
        if (f & DirtyTransform) transform_ = s.transform();
        if (f & DirtyFont) font_ = s.font();
        if (f & DirtyHints) hints_ = s.renderHints();
        if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) ++page_->clip_changes;
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        DrawCall& c = add(DrawCall::Kind::Text);
        c.at = p;
        c.text = item.text();
        c.font = item.font();
    }
    void drawLines(const QLineF* lines, int n) override {
        add(DrawCall::Kind::Lines).lines.assign(lines, lines + n);
    }
    void drawRects(const QRectF* rects, int n) override {
        add(DrawCall::Kind::Rects).rects.assign(rects, rects + n);
    }
    void drawPath(const QPainterPath& path) override { add(DrawCall::Kind::Path).path = path; }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
        DrawCall& c = add(DrawCall::Kind::Polygon);
        c.polygon = QPolygonF(QList<QPointF>(points, points + n));
        c.mode = mode;
    }
    void drawEllipse(const QRectF& r) override { add(DrawCall::Kind::Ellipse).rects = {r}; }
    void drawPoints(const QPointF* points, int n) override {
        add(DrawCall::Kind::Points).polygon = QPolygonF(QList<QPointF>(points, points + n));
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        DrawCall& c = add(DrawCall::Kind::Pixmap);
        c.rects = {r, sr};
        c.pixmap = pm;
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override {
        DrawCall& c = add(DrawCall::Kind::Image);
        c.rects = {r, sr};
        c.image = image;
    }

private:
    DrawCall& add(DrawCall::Kind kind) {
        DrawCall& c = page_->calls.emplace_back();
        c.kind = kind;
        c.pen = pen_;
        c.brush = brush_;
        c.transform = transform_;
        c.font = font_;
        c.hints = hints_;
        return c;
    }

    RecordedPage* page_ = nullptr;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    QFont font_;
    QPainter::RenderHints hints_;
};

// A page-sized device at `dpi` whose painting goes into the recording engine.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(QSize pixels, int dpi) : pixels_(pixels), dpi_(dpi) {}

    // Paints one page through `paint(QPainter&)` and answers its calls.
    template <class F>
    RecordedPage record(F&& paint) {
        RecordedPage page;
        engine_.start(&page);
        QPainter p(this);
        paint(p);
        p.end();
        return page;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return pixels_.width();
            case PdmHeight: return pixels_.height();
            case PdmWidthMM: return static_cast<int>(pixels_.width() * 25.4 / dpi_);
            case PdmHeightMM: return static_cast<int>(pixels_.height() * 25.4 / dpi_);
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return dpi_;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize pixels_;
    int dpi_;
    mutable RecordingEngine engine_;
};

// Draws a recorded page again on `p`, with no clip: each call in its own pen, brush, transform
// and font, set only where they change. A text is drawn again from its characters at its
// baseline; its underline, if any, was recorded as a drawing call of its own.
inline void replay(const RecordedPage& page, QPainter& p) {
    bool first = true;
    QTransform transform;
    QFont font;
    for (const DrawCall& c : page.calls) {
        p.setPen(c.pen);
        p.setBrush(c.brush);
        p.setRenderHints(c.hints);
        if (first || c.transform != transform) p.setTransform(transform = c.transform);
        first = false;
        switch (c.kind) {
            case DrawCall::Kind::Text:
                if (c.font != font) {
                    font = c.font;
                    QFont plain = font;
                    plain.setUnderline(false);
                    plain.setOverline(false);
                    plain.setStrikeOut(false);
                    p.setFont(plain);
                }
                p.drawText(c.at, c.text);
                break;
            case DrawCall::Kind::Lines: p.drawLines(c.lines.data(), static_cast<int>(c.lines.size())); break;
            case DrawCall::Kind::Rects: p.drawRects(c.rects.data(), static_cast<int>(c.rects.size())); break;
            case DrawCall::Kind::Path: p.drawPath(c.path); break;
            case DrawCall::Kind::Polygon:
                if (c.mode == QPaintEngine::PolylineMode)
                    p.drawPolyline(c.polygon);
                else
                    p.drawPolygon(c.polygon,
                                  c.mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
                break;
            case DrawCall::Kind::Ellipse: p.drawEllipse(c.rects[0]); break;
            case DrawCall::Kind::Points: p.drawPoints(c.polygon); break;
            case DrawCall::Kind::Pixmap: p.drawPixmap(c.rects[0], c.pixmap, c.rects[1]); break;
            case DrawCall::Kind::Image: p.drawImage(c.rects[0], c.image, c.rects[1]); break;
        }
    }
}

}  // namespace bench
