// The timeline's view: the wheel scrolls and, with Alt, zooms through the
// scrollbar; the scrollbar's reports set zoom and scroll and rebuild the
// marker lookups; the follower pages the view during playback.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineLayout.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace L = TimelineLayout;

TEST_F(TimelineFixture, WheelWithoutATrackChangesNothing) {
    openWindow();
    EXPECT_TRUE(timeline().canvasTimeline1_MouseWheel(300, 40, 0, 20));
    EXPECT_EQ(scrollbar()->XWidth, 754);
    EXPECT_EQ(canvas()->ZoomLevel, 1.0);
}

TEST_F(TimelineFixture, WheelScrollsTheHandleByItsSteps) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    TimelineScrollbar* bar = scrollbar();
    bar->XWidth = 377;
    bar->ScrollStartPixelX = 100;
    // deltaY counts only while deltaX is 0.
    EXPECT_TRUE(timeline().canvasTimeline1_MouseWheel(300, 40, 3, -10));
    EXPECT_EQ(bar->ScrollStartPixelX, 103);
    EXPECT_TRUE(timeline().canvasTimeline1_MouseWheel(300, 40, 0, -4));
    EXPECT_EQ(bar->ScrollStartPixelX, 99);
    EXPECT_FALSE(bar->mDraggingHandleScroll);
    // The view took the handle's report: zoom 2, fraction 99 / 377.
    EXPECT_DOUBLE_EQ(canvas()->ZoomLevel, 2.0);
    EXPECT_EQ(canvas()->XPositionScrollOffset, static_cast<qint64>(754 * (99.0 / 377.0)));
    // A step that would pass the end is dropped.
    EXPECT_TRUE(timeline().canvasTimeline1_MouseWheel(300, 40, 300, 0));
    EXPECT_EQ(bar->ScrollStartPixelX, 99);
    (void)w;
}

TEST_F(TimelineFixture, AltWheelNarrowsAndWidensTheHandleAtBothEnds) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    TimelineScrollbar* bar = scrollbar();
    w->state().key_AltDown = true;
    bar->XWidth = 300;
    bar->ScrollStartPixelX = 200;
    timeline().canvasTimeline1_MouseWheel(300, 40, 0, 6);
    EXPECT_EQ(bar->ScrollStartPixelX, 206);
    EXPECT_EQ(bar->XWidth, 288);
    bar->TimerSmoothScroll.stop();
    timeline().canvasTimeline1_MouseWheel(300, 40, 0, -6);
    EXPECT_EQ(bar->ScrollStartPixelX, 200);
    EXPECT_EQ(bar->XWidth, 300);
    bar->TimerSmoothScroll.stop();
    // The handle stays at least 40 px wide.
    timeline().canvasTimeline1_MouseWheel(300, 40, 0, 200);
    EXPECT_EQ(bar->XWidth, 40);
    EXPECT_DOUBLE_EQ(canvas()->ZoomLevel, 754.0 / 40.0);
    EXPECT_FALSE(bar->mDraggingHandleLeft || bar->mDraggingHandleRight);
}

TEST_F(TimelineFixture, AltWheelKeepsItsAnchorWhileThePointerStaysNear) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    w->state().key_AltDown = true;
    Timeline* t = canvas();
    // At zoom 1 a pointer 300 px into the canvas is 300 x 100 / 754 s.
    t->mZoomPeristantX = -100;
    timeline().canvasTimeline1_MouseWheel(300, 40, 0, 2);
    EXPECT_NEAR(t->mZoomPeristantPosition, 39.7878, 1e-4);
    const double anchor = t->mZoomPeristantPosition;
    for (int x : {303, 306}) {
        timeline().canvasTimeline1_MouseWheel(x, 40, 0, 2);
        EXPECT_DOUBLE_EQ(t->mZoomPeristantPosition, anchor) << x;
        EXPECT_EQ(t->mZoomPeristantX, x);
    }
    timeline().canvasTimeline1_MouseWheel(312, 40, 0, 2);
    EXPECT_NE(t->mZoomPeristantPosition, anchor);
    EXPECT_EQ(t->mZoomPeristantX, 312);
}

TEST_F(TimelineFixture, AltWheelZoomKeepsTheAnchorTimeUnderThePointer) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    w->state().key_AltDown = true;
    Timeline* t = canvas();
    const struct {
        int x;
        int steps;
        int delta;
    } rows[] = {{300, 6, 50}, {500, 4, 80}, {120, 8, 25}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        // From the whole track in view.
        timeline().canvasTimelineScrollbar_MouseWasDragged(1.0, 0.0);
        scrollbar()->XWidth = 754;
        scrollbar()->ScrollStartPixelX = 0;
        t->mZoomPeristantX = -100;
        const double under = L::timeAtX(100.0, t->ZoomLevel, t->width(), t->XPositionScrollOffset, r.x);
        for (int i = 0; i < r.steps; ++i) {
            timeline().canvasTimeline1_MouseWheel(r.x, 40, 0, r.delta);
            finishGlide();
        }
        ASSERT_GT(t->ZoomLevel, 2.0);
        // Within the resolution of the handle: one of its pixels moves the
        // view by the time of one pixel at zoom 1.
        const double now = L::timeAtX(100.0, t->ZoomLevel, t->width(), t->XPositionScrollOffset, r.x);
        EXPECT_NEAR(now, under, 1.5 * 100.0 / 754.0);
    }
}

TEST_F(TimelineFixture, WheelEventsArriveAsStepsTowardsTheRight) {
    addTrackWithWaveform("Hundred", 100.0);
    openOnTrack();
    TimelineScrollbar* bar = scrollbar();
    bar->XWidth = 377;
    bar->ScrollStartPixelX = 100;
    // One notch of the wheel towards the user: 15 steps to the right.
    QWheelEvent notch(QPointF(300, 40), canvas()->mapToGlobal(QPointF(300, 40)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &notch);
    EXPECT_EQ(bar->ScrollStartPixelX, 115);
    // A trackpad's pixels count one for one.
    QWheelEvent swipe(QPointF(300, 40), canvas()->mapToGlobal(QPointF(300, 40)), QPoint(7, 0), QPoint(56, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(canvas(), &swipe);
    EXPECT_EQ(bar->ScrollStartPixelX, 108);
}

TEST_F(TimelineFixture, ScrollbarReportsRebuildTheMarkerLookups) {
    const qint64 track = addTrackWithWaveform("Tens", 75.4);
    addMarker(track, 10.01, kChoreo); // x 100, text "10.0"
    addMarker(track, 10.04, kAudio);  // x 100, text "10.0"
    addMarker(track, 40.06, kVideo);  // x 400, text "40.1"
    openOnTrack();
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 0.5);
    ASSERT_EQ(canvas()->XPositionScrollOffset, 377);
    // At zoom 2: 20 px a second, 377 px scrolled; the later of two
    // markers on one pixel, or in one tenth of a second, wins.
    EXPECT_EQ(ModuleGlobal::dMkrToDrawPixelPosition_ArrayIndex, (QHash<qint64, qint64>{{-176, 1}, {424, 2}}));
    EXPECT_EQ(ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue,
              (QHash<QString, qint64>{{"10.0", 1}, {"40.1", 2}}));
}

TEST_F(TimelineFixture, AnEmptyMarkerListLeavesEmptyLookupsAndStillRepaints) {
    addTrackWithWaveform("Empty", 60.0);
    openOnTrack();
    ModuleGlobal::dMkrToDrawPixelPosition_ArrayIndex.insert(5, 5);
    ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue.insert("1.0", 5);
    QApplication::processEvents();
    int paints = 0;
    QObject::connect(canvas(), &Timeline::Paint, canvas(), [&paints](QPainter&) { ++paints; });
    timeline().canvasTimelineScrollbar_MouseWasDragged(1.5, 0.2);
    EXPECT_TRUE(ModuleGlobal::dMkrToDrawPixelPosition_ArrayIndex.isEmpty());
    EXPECT_TRUE(ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 10000));
}

TEST_F(TimelineFixture, FollowerPagesOnlyPastNinetyPercentOfTheWidth) {
    addTrackWithWaveform("Hundred", 100.0);
    Window1* w = openOnTrack();
    FakeMoviePlayer* primary = player(MoviePlayerRole::Primary);
    TimelineScrollbar* bar = scrollbar();
    bar->XWidth = 377;
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 0.0);
    // 15.08 px a second at zoom 2: 678 px is 44.96 s, 679 px 45.03 s.
    const struct {
        double playhead;
        qint64 x;
        bool pages;
    } rows[] = {{44.97, 678, false}, {45.03, 679, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        bar->TimerSmoothScroll.stop();
        bar->XSmoothScrollTarget = 0;
        w->state().mPlayheadPositionInSeconds = r.playhead;
        primary->mPosition = r.playhead;
        ASSERT_EQ(w->transport().cPlayheadPositionInPixels(), r.x);
        timeline().TimerTimelineScrollPosition_Action();
        EXPECT_EQ(bar->TimerSmoothScroll.isActive(), r.pages);
        if (r.pages) {
            EXPECT_EQ(bar->XSmoothScrollTarget, static_cast<qint64>(377 * 0.4503));
        }
    }
    // Without a movie the follower never moves the bar.
    bar->TimerSmoothScroll.stop();
    primary->close();
    w->state().mPlayheadPositionInSeconds = 90.0;
    timeline().TimerTimelineScrollPosition_Action();
    EXPECT_FALSE(bar->TimerSmoothScroll.isActive());
}
