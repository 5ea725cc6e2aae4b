// The markers' layer: its pictures cover the pixels the figures would, and
// a paint draws the layer anew exactly when something that shows changed.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineMarkerLayer.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/Marker.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace {

using Mark = TimelineMarkerLayer::Mark;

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
