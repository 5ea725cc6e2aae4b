// Every way of moving the playhead puts it on a frame of the loaded track's
// frame format: the progress bar (whose pixels give times between frames),
// a scrub and a click on the timeline, the clock's entry, the step keys, the
// start and end buttons and the jumps to markers. A player shows the frame
// that holds the place it is asked for, the clock rounds the place to the
// nearest frame, and a new marker takes the rounded place: only a place on a
// frame makes the three agree. At the end the playhead stops on the last
// frame that begins before the media's end, never on the end itself (which
// holds no picture) nor past it.
#include "controls/IconTCClock.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineLayout.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>

using namespace ModuleGlobal;

namespace {

// 75.4 s over the bar's 650 px: about 0.116 s a pixel, so hardly a pixel
// gives a whole frame. The end, 75.4 s, is the start of a frame at 25 and 30
// frames a second and of a millisecond, and lies inside a frame at 24.
constexpr double kLength = 75.4;
constexpr int kBarWidth = 650;
// Markers between the frames of every format, as markers made at another
// frame format of the track or written by hand lie; and one on a second.
constexpr double kMarkerA = 12.3456;
constexpr double kMarkerB = 30.0123;
constexpr double kMarkerC = 50.0;
constexpr double kNoPlace = std::numeric_limits<double>::quiet_NaN();

class PlayheadOnFrame : public TransportFixture, public ::testing::WithParamInterface<qint64> {
protected:
    qint64 format() const { return GetParam(); }

    // The start of the last frame before the end of the 75.4 s media.
    double lastFrame() const {
        switch (format()) {
        case 24:
            return 1809.0 / 24.0; // 75.375: the end lies inside frame 1809
        case 25:
            return 75.36;
        case 30:
            return 75.0 + 11.0 / 30.0;
        default:
            return 75.399;
        }
    }

    // The clock's text of the frame that holds a place, by whole-number
    // arithmetic: what the picture of a film at the format shows.
    QString clockOfFrameHolding(double seconds) const {
        const qint64 r = format();
        const auto frame = static_cast<qint64>(std::floor(seconds * static_cast<double>(r) + 1e-6));
        const qint64 whole = frame / r;
        const qint64 part = frame % r;
        const QString hms = QStringLiteral("%1:%2:%3")
                                .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                                .arg(whole % 3600 / 60, 2, 10, QLatin1Char('0'))
                                .arg(whole % 60, 2, 10, QLatin1Char('0'));
        return r == 1000 ? hms + QStringLiteral(".%1").arg(part, 3, 10, QLatin1Char('0'))
                         : hms + QStringLiteral(":%1").arg(part, 2, 10, QLatin1Char('0'));
    }

    // On a frame: a whole number of frames, and the very value a marker
    // made there takes (the rounding leaves it as it is).
    bool onFrame(double seconds) const {
        const double frames = seconds * static_cast<double>(format());
        return std::fabs(frames - std::round(frames)) < 1e-6 && RoundToFrame(seconds, format()) == seconds;
    }

    QList<FakeMoviePlayer*> fourPlayers() const { return {primary(), primaryLeft(), secondary(), tertiary()}; }
};

TEST_P(PlayheadOnFrame, EveryWayOfMovingThePlayheadPutsItOnAFrameOfTheTrack) {
    TrackSetup setup;
    setup.duration = kLength;
    setup.frameRate = format();
    Window1* w = openWithTrack(setup);
    Window1State& s = state();
    Window1Form& f = form();
    addMarker(kMarkerA);
    addMarker(kMarkerB);
    addMarker(kMarkerC);
    rebuildList();
    ASSERT_EQ(s.mMarkersToDraw.size(), 3);
    // The bar learns the media's length from its feed.
    w->timeline().TimerClockUpdaterSlow_Action();
    UITrackProgressBar* bar = f.UITrackProgressBar1;
    ASSERT_EQ(bar->width(), kBarWidth);
    ASSERT_DOUBLE_EQ(bar->mDurationSeconds, kLength);
    // The timeline shows the whole track; its clicks are timed by the test.
    Timeline* canvas = f.canvasTimeline1;
    canvas->show();
    qint64 nowNs = 0;
    w->timeline().nowNanoseconds = [&nowNs] { return nowNs; };
    w->timeline().rebuildMarkerLookups();
    // Below the marker heads, outside the lanes: a press there hits a marker
    // of any type.
    const int laneY = TimelineLayout::kHeadTop + 5;
    // The arrow keys step 7 frames (7 ms at the millisecond format).
    ASSERT_TRUE(mPreferences);
    mPreferences->pSkipSeconds1 = 0;
    mPreferences->pSkipFrames1 = 7;
    QApplication::setActiveWindow(w);
    w->setFocus();
    const auto key = [&](Qt::Key k) { QTest::keyClick(w->windowHandle(), k); };
    const auto barTo = [&](int x) {
        bar->MouseDown(x, 12);
        bar->MouseDrag(x, 12);
        bar->MouseUp(x, 12);
    };
    const auto scrubTo = [&](int x) {
        nowNs = 0;
        // Above the marker heads: empty space.
        w->timeline().canvasTimeline1_MouseDown(1, 1);
        w->timeline().canvasTimeline1_MouseDrag(x, 1);
        nowNs = 500'000'000;
        w->timeline().canvasTimeline1_MouseUp(x, 1);
    };
    const auto frameUnderPixel = [&](int x) { return RoundToFrame(x * (kLength / kBarWidth), format()); };
    lbMarkersList* list = f.ListboxMarkers;

    const struct {
        std::string name;
        std::function<void()> move;
        // Where the playhead must be; none: any frame.
        double expected;
    } ways[] = {
        {"progress bar at pixel 1", [&] { barTo(1); }, frameUnderPixel(1)},
        {"progress bar at pixel 37", [&] { barTo(37); }, frameUnderPixel(37)},
        {"progress bar at pixel 333", [&] { barTo(333); }, frameUnderPixel(333)},
        {"progress bar at pixel 649", [&] { barTo(649); }, frameUnderPixel(649)},
        {"progress bar at its right end", [&] { barTo(kBarWidth); }, lastFrame()},
        {"progress bar dragged past its right end", [&] { barTo(kBarWidth + 40); }, lastFrame()},
        {"timeline scrub", [&] { scrubTo(canvas->width() / 3 + 1); }, kNoPlace},
        {"timeline scrub past the end", [&] { scrubTo(canvas->width() + 60); }, lastFrame()},
        {"timeline click on a marker between frames",
         [&] {
             const int x = static_cast<int>(s.mMarkersToDraw[0]->cMarkerPositionInPixels());
             nowNs = 0;
             ASSERT_TRUE(w->timeline().canvasTimeline1_MouseDown(x, laneY));
             ASSERT_EQ(canvas->MouseDownMarkerArrayIndex, 0) << "the click missed the marker at x " << x;
             nowNs = 50'000'000;
             w->timeline().canvasTimeline1_MouseUp(x, laneY);
         },
         RoundToFrame(kMarkerA, format())},
        {"clock entry of a time between frames",
         [&] {
             popups.typeAndReturn(QStringLiteral("12.37"));
             w->transport().IconTCClock1_Pressed();
         },
         RoundToFrame(12.37, format())},
        {"clock entry past the end",
         [&] {
             popups.typeAndReturn(QStringLiteral("1m16s"));
             w->transport().IconTCClock1_Pressed();
         },
         lastFrame()},
        {"step key back", [&] { key(Qt::Key_Left); }, kNoPlace},
        {"step keys forward to the end and past it",
         [&] {
             key(Qt::Key_Right);
             key(Qt::Key_Right);
         },
         lastFrame()},
        {"start button", [&] { emit f.IconTransportSkipToStart1->Pressed(); }, 0.0},
        {"end button", [&] { emit f.IconTransportSkipToEnd1->Pressed(); }, lastFrame()},
        {"marker list click on a marker between frames",
         [&] { w->markers().ListboxMarkers_CellClick(1, 0, 5, 5); },
         RoundToFrame(kMarkerB, format())},
        {"marker list arrow key to a marker between frames",
         [&] {
             list->setSelectedRowIndex(1);
             QTest::keyClick(list, Qt::Key_Up);
         },
         RoundToFrame(kMarkerA, format())},
        {"step with Option held, nudging the selected marker",
         [&] {
             list->setSelectedRowIndex(1);
             w->transport().TimerKeyAlt_KeyDown();
             w->transport().TransportController(TransportControlSkipForwards1);
             w->transport().TimerKeyAlt_KeyUp();
         },
         kNoPlace},
    };

    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (FakeMoviePlayer* p : fourPlayers())
            p->requestedPositions.clear();
        way.move();
        if (testing::Test::HasFatalFailure())
            return;
        // The skips leave the playhead to the clock's tick, which also
        // writes the clock.
        tickClock();
        ASSERT_FALSE(primary()->requestedPositions.isEmpty()) << "the playhead was not moved";
        for (FakeMoviePlayer* p : fourPlayers())
            for (const double place : std::as_const(p->requestedPositions)) {
                EXPECT_TRUE(onFrame(place)) << std::setprecision(17) << place << " s lies between frames";
                EXPECT_GE(place, 0.0);
                EXPECT_LT(place, kLength) << "the end of the media holds no picture";
            }
        const double playhead = s.mPlayheadPositionInSeconds;
        EXPECT_EQ(playhead, primary()->requestedPositions.last());
        if (!std::isnan(way.expected)) {
            EXPECT_NEAR(playhead, way.expected, 1e-9);
        }
        // The clock names the frame whose picture a player shows there.
        EXPECT_EQ(f.IconTCClock1->Timecode, clockOfFrameHolding(playhead))
            << std::setprecision(17) << "playhead at " << playhead << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(FrameFormats, PlayheadOnFrame, ::testing::Values(24, 25, 30, 1000),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

} // namespace
