#pragma once

#include "core/global/Enumerations.h"

#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>

// Where things lie on the timeline canvas, in canvas pixels (y downwards):
// the header with the ruler and the marker heads, the waveform band, and
// one lane per visible marker type below it; and the conversions between
// media time and canvas x that the mouse handlers share.
namespace TimelineLayout {

constexpr int kHeaderHeight = 37;
constexpr int kWaveformTop = 37;
constexpr int kWaveformBottom = 150;
constexpr int kWaveformHeight = 113;
constexpr int kLaneTop = 151;
constexpr int kLanePitch = 26;
constexpr int kLaneHeight = 25;
// Top of a marker head in the header; a press above or on it hits nothing.
constexpr int kHeadTop = 21;
constexpr int kStemTop = 28;
constexpr int kStemHeight = 122;
constexpr int kRulerStep = 20;
constexpr int kRulerLabelStep = 100;
constexpr int kRulerLabelBaseline = 21;

struct RulerTick {
    int x;
    bool labelled;
};
// Ticks every 20 px from 0 while x < width; labelled at multiples of 100.
QList<RulerTick> rulerTicks(int width);
// The time a ruler label shows for the tick at canvas x.
double rulerTime(int x, qint64 scroll, double secondsPerPixel);
// The waveform is drawn with the transparency the last ruler tick left:
// 35 after a labelled tick, else 65.
int waveformTransparency(int width);

// The whole zoomed clip's band: from x -scroll, zoom x width wide.
QRectF waveformTarget(double zoom, int width, qint64 scroll);
// The half of the stored picture (both channels stacked) that is shown: the
// lower one for a left LTC stripe, else the upper one.
QRect waveformSource(int pictureWidth, int pictureHeight, ModuleGlobal::LTCStripes stripe);

int laneTop(int lane);
// Top of a marker head repeated in a lane.
int laneHeadTop(int lane);

// A marker head: the shape's figure with its top at y, spanning x - 5 to
// x + 5 and y to y + 10. "Triangle", "Circle", "Square"; any other name is
// the square with a pointed bottom.
struct HeadFigure {
    enum Kind { Polygon, Oval, Rectangle } kind = Polygon;
    QPolygonF polygon;
    QRectF box;
};
HeadFigure headFigure(const QString& shape, int x, int y);
// The fade wedge of a marker at x: from the stem's right edge to a point
// one fade time to the right.
QPolygonF fadeWedge(int x, double fadeSeconds, double pixelsPerSecond);
// The x of that wedge's point.
double fadeTip(int x, double fadeSeconds, double pixelsPerSecond);
QPolygonF playheadFigure(int x);
QRect stemRect(int x);
// The light frame round the stem of a highlighted marker.
QRect stemFrame(int x);

// The time at canvas pixel x of the current view, before frame rounding:
// clip length / (zoom x width) x (scroll + x); 0 when the view has no
// width.
double timeAtX(double clipLength, double zoom, int width, qint64 scroll, qint64 x);
// The scroll offset of a view: the largest offset of the zoom times the
// scroll fraction, cut toward zero.
qint64 scrollOffsetFor(int width, double zoom, double scrollFraction);

} // namespace TimelineLayout
