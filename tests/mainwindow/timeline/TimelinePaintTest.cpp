// Painting the timeline reads memory only, scales the waveform once per
// zoom, and copes with every state the window can be in.
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <sqlite3.h>

#include <functional>

namespace {

// Counts every statement the working database starts while it is alive.
class StatementCounter {
public:
    StatementCounter() {
        sqlite3_trace_v2(ModuleDatabase::myDB()->handle(), SQLITE_TRACE_STMT, &StatementCounter::traced,
                         this);
    }
    ~StatementCounter() { sqlite3_trace_v2(ModuleDatabase::myDB()->handle(), 0, nullptr, nullptr); }
    int count = 0;

private:
    static int traced(unsigned, void* self, void*, void*) {
        ++static_cast<StatementCounter*>(self)->count;
        return 0;
    }
};

// Paints the canvas into a picture the way a paint event does.
QImage paintCanvas(Timeline* canvas) {
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter p(&image);
    emit canvas->Paint(p);
    return image;
}

class TimelinePaint : public TimelineFixture {
protected:
    Window1* openWithEverything() {
        ModuleGlobal::mPreferences->pUseFadeTimesForMarkers = true;
        ModuleGlobal::mPreferences->pExpandTimeline = true;
        const qint64 track = addTrackWithWaveform("Show", 120.0);
        const qint64 types[] = {kChoreo, kAudio, kVideo, kNotes, kLighting, kPyro, kAutomation};
        for (int i = 0; i < 14; ++i)
            addMarker(track, 4.0 + 8.0 * i, types[i % 7], i % 4 == 0, i % 3 == 0 ? 1.5 : 0.0);
        Window1* w = openOnTrack();
        canvas()->resize(canvas()->width(), 150 + 26 * 7);
        w->state().mMarkersToDraw[3]->mHoverHighlight = true;
        return w;
    }
};

} // namespace

TEST_F(TimelinePaint, APaintStartsNoDatabaseStatement) {
    Window1* w = openWithEverything();
    w->state().mPlayheadPositionInSeconds = 33.0;
    paintCanvas(canvas()); // the first paint decodes and scales the picture
    for (double zoom : {1.0, 3.0}) {
        SCOPED_TRACE(zoom);
        timeline().canvasTimelineScrollbar_MouseWasDragged(zoom, 0.4);
        // A change of the project just before: nothing the paint might read
        // from the database is still cached.
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE MARKERS SET NOTE = ? WHERE ID = ?"),
                                                 {QVariant(QStringLiteral("changed")), QVariant(qint64(1))}));
        StatementCounter counter;
        const quint64 before = ModuleDatabase::dataVersion();
        paintCanvas(canvas());
        canvas()->repaint();
        EXPECT_EQ(ModuleDatabase::dataVersion(), before);
        EXPECT_EQ(counter.count, 0);
        // The counter does see the database's statements.
        ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant());
        EXPECT_GT(counter.count, 0);
    }
}

TEST_F(TimelinePaint, TheWaveformIsScaledOncePerZoom) {
    openWithEverything();
    const TimelineWaveformCache& cache = timeline().waveformCache();
    paintCanvas(canvas());
    paintCanvas(canvas());
    EXPECT_EQ(cache.scaleCount(), 1);
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 0.0);
    paintCanvas(canvas());
    EXPECT_EQ(cache.scaleCount(), 2);
    // Scrolling at the same zoom draws from the same scaled picture.
    for (double fraction : {0.25, 0.5, 1.0}) {
        timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, fraction);
        paintCanvas(canvas());
    }
    EXPECT_EQ(cache.scaleCount(), 2);
    // Past the cached width only the visible part is scaled, each paint.
    timeline().canvasTimelineScrollbar_MouseWasDragged(30.0, 0.5);
    paintCanvas(canvas());
    EXPECT_EQ(cache.scaleCount(), 2);
}

TEST_F(TimelinePaint, TheWaveformBandShowsTheStripesHalf) {
    // The picture's upper half is the left channel; make the two halves
    // tell apart and look at the middle of the band.
    QImage picture(600, 300, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    {
        QPainter p(&picture);
        p.fillRect(0, 150, 600, 150, Qt::blue);
    }
    const struct {
        qint64 stripe;
        bool red;
    } rows[] = {{ModuleGlobal::LTCStripeNone, true},
                {ModuleGlobal::LTCStripeIsRight, true},
                {ModuleGlobal::LTCStripeIsLeft, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stripe);
        addTrackWithWaveform("Striped", 60.0);
        Window1* w = openOnTrack();
        w->state().LoadedTrack->trackImagePrimary = TrackPicture::fromImage(picture);
        w->state().LoadedTrack->ltcStripe = static_cast<ModuleGlobal::LTCStripes>(r.stripe);
        const QColor c = paintCanvas(canvas()).pixelColor(400, 90);
        EXPECT_EQ(c.red() > c.blue(), r.red);
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    }
}

TEST_F(TimelinePaint, EveryStateOfTheWindowPaints) {
    // No track: the canvas shows the window behind it.
    openWindow();
    EXPECT_FALSE(paintCanvas(canvas()).isNull());
    destroyWindow();

    // A track without a picture; a marker of a type the bar does not show;
    // a side panel on the move.
    Window1* w = openWithEverything();
    w->state().LoadedTrack->trackImagePrimary.clear();
    auto stray = std::make_shared<Marker>();
    stray->markerTypeIndexLookup = 999;
    w->state().mMarkersToDraw << stray;
    const QImage bare = paintCanvas(canvas());
    EXPECT_NE(bare.pixelColor(10, 5), QColor(Qt::magenta));
    canvas()->TimeLineIsResizing = true;
    const QImage resizing = paintCanvas(canvas());
    // Only the background and the lanes: no playhead at x 0.
    EXPECT_NE(resizing.pixelColor(0, 3), bare.pixelColor(0, 3));
}

// The canvas as the window holds it on screen, and as a paint of all of it
// makes it now: equal when every change was painted where it shows.
QImage canvasOnScreen(Timeline* canvas) {
    QWidget* window = canvas->window();
    const QPoint at = canvas->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), canvas->width(), canvas->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage canvasPaintedAfresh(Timeline* canvas) {
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(TimelinePaint, APlayingPlayheadLeavesTheCanvasAsAWholePaintShowsIt) {
    Window1* w = openWithEverything();
    Window1State& s = w->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvasOnScreen(canvas()) == canvasPaintedAfresh(canvas()); }, 5000));
    struct Step {
        double seconds;
        // Changed beside the playhead without asking for a paint, as the
        // tick finds it.
        std::function<void()> change;
    };
    const Step steps[] = {
        {0.0, {}},
        {0.01, {}}, // the same pixel
        {1.0, {}},
        {1.3, {}},
        {4.0, {}}, // onto a marker
        {4.2, [&] { s.mMarkersToDraw[0]->mHoverHighlight = true; }},
        {30.0, {}},
        {30.5, [&] { canvas()->XPositionScrollOffset = 40; }},
        {31.0, [&] { canvas()->XPositionScrollOffset = 0; }},
        {60.0, [&] { s.mMarkersToDraw[0]->mSelected = !s.mMarkersToDraw[0]->mSelected; }},
        {119.9, {}},
        {120.0, {}},
        {0.0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        if (step.change)
            step.change();
        s.mPlayheadPositionInSeconds = step.seconds;
        timeline().showPlayheadMove();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return canvasOnScreen(canvas()) == canvasPaintedAfresh(canvas()); }, 5000));
    }
}
