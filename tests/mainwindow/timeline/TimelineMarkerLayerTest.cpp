// The markers' layer: its pictures cover the pixels the figures would, and
// a paint draws the layer anew exactly when something that shows changed.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineLayout.h"
#include "mainwindow/timeline/TimelineMarkerLayer.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/Marker.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace {

using Mark = TimelineMarkerLayer::Mark;
namespace L = TimelineLayout;

QImage paintMarks(TimelineMarkerLayer& layer, const QList<Mark>& marks, double pixelsPerSecond,
                  const QHash<qint64, ModuleGlobal::Color>& colours, const QHash<qint64, QString>& shapes) {
    QImage image(400, 332, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 30));
    QPainter p(&image);
    layer.paint(p, image.size(), pixelsPerSecond, marks, colours, shapes);
    return image;
}

// The largest difference of one colour channel between two pictures.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                              std::abs(qBlue(pa) - qBlue(pb))});
        }
    return worst;
}

// The layer as painted over a transparent picture of the given logical size
// and device pixel ratio (over transparent, a paint copies it exactly).
QImage paintLayer(TimelineMarkerLayer& layer, QSize size, qreal ratio, const QList<Mark>& marks,
                  double pixelsPerSecond, const QHash<qint64, ModuleGlobal::Color>& colours,
                  const QHash<qint64, QString>& shapes) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    layer.paint(p, size, pixelsPerSecond, marks, colours, shapes);
    return image;
}

// Where two pictures of one size first differ, as "x,y: a != b"; empty
// when they are the same.
std::string firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("%1,%2: %3 != %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .toStdString();
    return {};
}

class TimelineLayerPaint : public TimelineFixture {
protected:
    QImage paint() {
        QImage image(canvas()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter p(&image);
        emit canvas()->Paint(p);
        return image;
    }
};

} // namespace

TEST(TimelineMarkerLayer, ItsPicturesCoverThePixelsOfTheFigures) {
    const QHash<qint64, ModuleGlobal::Color> colours{{1, 0xFF3B30}, {2, 0x34C759}, {3, 0x0A84FF}, {4, 0xFFD60A}};
    const QHash<qint64, QString> shapes{
        {1, QStringLiteral("Triangle")}, {2, QStringLiteral("Circle")}, {3, QStringLiteral("Square")},
        {4, QStringLiteral("Pentagon")}};
    // Every shape, lit and not, with and without a wedge (short, long, past
    // the edge, left of the canvas), in lanes and not, overlapping their
    // neighbours, at the edges, and a type that has no look.
    QList<Mark> marks;
    int x = -7;
    for (qint64 type : {1, 2, 3, 4, 9})
        for (double fade : {0.0, 0.3, 2.5, 40.0})
            for (bool lit : {false, true})
                for (int lane : {-1, 2}) {
                    marks.append({x, type, fade, lit, lane});
                    x += 3;
                }
    marks.append({399, 2, 1.0, true, 0});
    marks.append({-30, 1, 30.0, false, 1});
    for (double pixelsPerSecond : {1.26, 40.0}) {
        SCOPED_TRACE(pixelsPerSecond);
        TimelineMarkerLayer figures(false);
        TimelineMarkerLayer sprites;
        const QImage expected = paintMarks(figures, marks, pixelsPerSecond, colours, shapes);
        const QImage drawn = paintMarks(sprites, marks, pixelsPerSecond, colours, shapes);
        // Blending a picture rounds a channel at most a step or two apart
        // from filling the figure on the spot.
        EXPECT_LE(largestDifference(expected, drawn), 2);
        // And the pictures are really there.
        EXPECT_GT(largestDifference(paintMarks(figures, {}, pixelsPerSecond, colours, shapes), drawn), 100);
    }
}

TEST(TimelineMarkerLayer, StripsDrawnOnSeveralThreadsSetTheSamePixelsAsOnePainter) {
    const QHash<qint64, ModuleGlobal::Color> colours{
        {1, 0xFF3B30}, {2, 0x34C759}, {3, 0x0A84FF}, {4, 0xFFD60A}, {5, 0xBF5AF2}};
    const QHash<qint64, QString> shapes{{1, QStringLiteral("Triangle")}, {2, QStringLiteral("Circle")},
                                        {3, QStringLiteral("Square")}, {4, QStringLiteral("Pentagon")},
                                        {5, QStringLiteral("Diamond")}};
    // Marks spread over the layer and a little past both edges, so that
    // many straddle a strip border: every shape, lit and not, in lanes and
    // not, each fade of the case, and now and then a type with no look.
    const auto spread = [](int count, int width, const QList<double>& fades) {
        QList<Mark> marks;
        for (int i = 0; i < count; ++i) {
            const qint64 type = i % 17 == 16 ? 9 : 1 + i % 5;
            marks.append({-12 + (i * 37) % (width + 24), type, fades[i % fades.size()], i % 3 == 0, i % 5 - 1});
        }
        return marks;
    };
    const struct {
        const char* what;
        int count;
        int width;
        qreal ratio;
        double pixelsPerSecond;
        QList<double> fades;
    } cases[] = {
        {"dense marks on a narrow layer", 10000, 101, 1.0, 40.0, {0.0, 0.05, 0.4}},
        {"the timeline's width", 2000, 754, 1.0, 1.26, {0.0, 1.5, 30.0}},
        {"fades too wide for a sprite, drawn as figures", 400, 203, 1.0, 400.0, {0.0, 3.0, 0.1, 9.0}},
        {"device pixel ratio 2, all drawn as figures", 1500, 157, 2.0, 40.0, {0.0, 0.4, 4.0}},
        {"narrower than the strips", 200, 3, 1.0, 40.0, {0.0, 0.4}},
        {"narrower than the strips, device pixel ratio 2", 200, 3, 2.0, 40.0, {0.0, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Mark> marks = spread(c.count, c.width, c.fades);
        const QSize size(c.width, L::laneHeadTop(4));
        TimelineMarkerLayer alone(true, 1);
        const QImage expected = paintLayer(alone, size, c.ratio, marks, c.pixelsPerSecond, colours, shapes);
        EXPECT_EQ(alone.lastStrips(), 1);
        // And the marks are really there.
        EXPECT_NE(expected, paintLayer(alone, size, c.ratio, {}, c.pixelsPerSecond, colours, shapes));
        for (int threads : {2, 3, 4}) {
            SCOPED_TRACE(threads);
            TimelineMarkerLayer shared(true, threads);
            const QImage drawn = paintLayer(shared, size, c.ratio, marks, c.pixelsPerSecond, colours, shapes);
            EXPECT_GT(shared.lastStrips(), 1);
            EXPECT_EQ(firstDifference(drawn, expected), "");
        }
        // Without sprites, where outlines drawn on the spot would come out
        // differently at a strip's edge, it is the same.
        TimelineMarkerLayer figuresAlone(false, 1);
        TimelineMarkerLayer figuresShared(false, 4);
        EXPECT_EQ(firstDifference(paintLayer(figuresShared, size, c.ratio, marks, c.pixelsPerSecond, colours, shapes),
                                  paintLayer(figuresAlone, size, c.ratio, marks, c.pixelsPerSecond, colours, shapes)),
                  "");
    }
}

TEST(TimelineMarkerLayer, AFewMarksAreDrawnOnTheCallingThreadAlone) {
    const QHash<qint64, ModuleGlobal::Color> colours{{1, 0xFF3B30}};
    const QHash<qint64, QString> shapes{{1, QStringLiteral("Circle")}};
    QList<Mark> marks;
    for (int i = 0; i < 20; ++i)
        marks.append({i * 30, 1, 0.0, false, 0});
    TimelineMarkerLayer layer;
    paintLayer(layer, QSize(754, 332), 1.0, marks, 40.0, colours, shapes);
    EXPECT_EQ(layer.lastStrips(), 1);
}

TEST_F(TimelineLayerPaint, APaintDrawsTheMarkersAnewOnlyWhenWhatShowsChanged) {
    ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = true;
    ModuleGlobal::mPreferences->pExpandTimeline = true;
    const qint64 track = addTrackWithWaveform("Show", 120.0);
    for (int i = 0; i < 12; ++i)
        addMarker(track, 5.0 + 9.0 * i, i % 2 ? kChoreo : kLighting, false, i % 3 == 0 ? 2.0 : 0.0);
    Window1* w = openOnTrack();
    canvas()->resize(canvas()->width(), 150 + 26 * 7);
    TimelineMarkerLayer& layer = timeline().markerLayer();

    const QImage first = paint();
    const int redraws = layer.redraws();
    // The playhead moves during playback: the markers are not drawn again.
    for (double at : {10.0, 11.0, 60.0}) {
        w->state().mPlayheadPositionInSeconds = at;
        paint();
    }
    EXPECT_EQ(layer.redraws(), redraws);

    // Each change that shows is drawn: the picture equals what a window
    // opened fresh on the same state paints.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"selection", [&] { w->state().mMarkersToDraw[4]->mSelected = true; }},
        {"hover", [&] { w->state().mMarkersToDraw[7]->mHoverHighlight = true; }},
        {"fade", [&] { w->state().mMarkersToDraw[5]->markerFade = 6.0; }},
        {"position", [&] { w->state().mMarkersToDraw[2]->markerPositionSeconds += 3.0; }},
        {"type", [&] { w->state().mMarkersToDraw[1]->markerTypeIndexLookup = kVideo; }},
        {"zoom", [&] { timeline().canvasTimelineScrollbar_MouseWasDragged(3.0, 0.3); }},
        {"lanes off", [&] { ModuleGlobal::mPreferences->pExpandTimeline = false; }},
        {"fades off", [&] { ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = false; }},
    };
    QImage before = first;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const int count = layer.redraws();
        const QImage after = paint();
        EXPECT_EQ(layer.redraws(), count + 1);
        EXPECT_NE(after, before);
        // The same paint with a layer that holds nothing.
        layer.clear();
        EXPECT_EQ(paint(), after);
        before = after;
    }
}
