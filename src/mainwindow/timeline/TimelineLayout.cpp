/*
 * Pure geometry for the timeline: each function computes positions, figures or times from its
 * arguments alone and keeps no state. Canvas x and media time are tied together by the zoomed
 * clip's width, zoom times the canvas width, and by the scroll offset, which is added to x to get
 * a place in the clip. Divisions and products that could leave the finite range fall back to a
 * plain value.
 */
#include "mainwindow/timeline/TimelineLayout.h"

#include "mainwindow/timeline/Timeline.h"

#include <cmath>

namespace TimelineLayout {

QList<RulerTick> rulerTicks(int width) {
    QList<RulerTick> ticks;
    for (int x = 0; x < width; x += kRulerStep)
        ticks << RulerTick{x, x % kRulerLabelStep == 0};
    return ticks;
}

double rulerTime(int x, qint64 scroll, double secondsPerPixel) {
    return static_cast<double>(x + scroll) * secondsPerPixel;
}

int waveformTransparency(int width) {
    if (width <= 0)
        return 65;
    // The last x that rulerTicks yields: width 801 gives 800, a labelled tick, so 35; width 800
    // gives 780, so 65.
    const int lastTick = ((width - 1) / kRulerStep) * kRulerStep;
    return lastTick % kRulerLabelStep == 0 ? 35 : 65;
}

QRectF waveformTarget(double zoom, int width, qint64 scroll) {
    return QRectF(-static_cast<double>(scroll), kWaveformTop, zoom * width, kWaveformHeight);
}

QRect waveformSource(int pictureWidth, int pictureHeight, ModuleGlobal::LTCStripes stripe) {
    const int half = pictureHeight / 2;
    const bool lower = stripe != ModuleGlobal::LTCStripeNone && stripe != ModuleGlobal::LTCStripeIsRight;
    return QRect(0, lower ? half : 0, pictureWidth, half);
}

int laneTop(int lane) {
    return kLaneTop + kLanePitch * lane;
}

int laneHeadTop(int lane) {
    return laneTop(lane) + 5;
}

HeadFigure headFigure(const QString& shape, int x, int y) {
    HeadFigure f;
    if (shape == QLatin1String("Triangle")) {
        f.polygon << QPointF(x - 5, y) << QPointF(x + 5, y) << QPointF(x, y + 10);
    } else if (shape == QLatin1String("Circle")) {
        f.kind = HeadFigure::Oval;
        f.box = QRectF(x - 5, y, 10, 10);
    } else if (shape == QLatin1String("Square")) {
        f.kind = HeadFigure::Rectangle;
        f.box = QRectF(x - 5, y, 10, 10);
    } else {
        f.polygon << QPointF(x - 5, y) << QPointF(x + 5, y) << QPointF(x + 5, y + 5) << QPointF(x + 1, y + 10)
                  << QPointF(x - 1, y + 10) << QPointF(x - 5, y + 5);
    }
    return f;
}

// The point order matters: the marker layer's drawWedge takes them by index as top, bottom and tip
// to split the wedge at the tip's row.
QPolygonF fadeWedge(int x, double fadeSeconds, double pixelsPerSecond) {
    return QPolygonF() << QPointF(x + 1, 33) << QPointF(x + 1, kWaveformBottom)
                       << QPointF(fadeTip(x, fadeSeconds, pixelsPerSecond), 91);
}

double fadeTip(int x, double fadeSeconds, double pixelsPerSecond) {
    const double tip = std::trunc(fadeSeconds * pixelsPerSecond + static_cast<double>(x + 1));
    // A tip that is not finite falls back to the stem's right edge, which leaves a wedge without
    // width.
    return std::isfinite(tip) ? tip : x + 1;
}

QPolygonF playheadFigure(int h) {
    return QPolygonF() << QPointF(h - 5, 0) << QPointF(h + 5, 0) << QPointF(h + 5, 5) << QPointF(h + 1, 10)
                       << QPointF(h - 1, 10) << QPointF(h - 5, 5);
}

QRect stemRect(int x) {
    return QRect(x - 1, kStemTop, 2, kStemHeight);
}

QRect stemFrame(int x) {
    return QRect(x - 2, kStemTop, 4, kStemHeight);
}

double timeAtX(double clipLength, double zoom, int width, qint64 scroll, qint64 x) {
    const double span = zoom * width;
    // Written as a negation so that a NaN span is caught as well as zero and negative ones.
    if (!(span > 0.0))
        return 0.0;
    // A 120 s clip at zoom 2 and width 800, scrolled by 400, has x 200 at 120 / 1600 * 600 = 45 s.
    const double t = clipLength / span * static_cast<double>(scroll + x);
    return std::isfinite(t) ? t : 0.0;
}

qint64 scrollOffsetFor(int width, double zoom, double scrollFraction) {
    // The fraction is not clamped here: 0 to 1 spans the whole scroll range, so 0.5 of a largest
    // offset of 1200 gives 600.
    const double offset = static_cast<double>(Timeline::MaximumScrollXPos(width, zoom)) * scrollFraction;
    if (!std::isfinite(offset))
        return 0;
    return static_cast<qint64>(std::trunc(offset));
}

} // namespace TimelineLayout
