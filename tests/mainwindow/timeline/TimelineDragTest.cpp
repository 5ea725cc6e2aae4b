// Dragging on the timeline: scrubbing the playhead, moving the selected
// markers in memory, and what the release writes: a click puts everything
// back and jumps, a drag writes frame-rounded positions within the clip
// after one undo snapshot.
#include "core/global/ModuleGlobal.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

#include <cmath>

namespace {

// 75.4 s over 754 px at 25 fps: ten pixels a second, 0.1 s a pixel.
class TimelineDrag : public TimelineFixture {
protected:
    Window1* openWithMarkers() {
        track = addTrackWithWaveform("Tens", 75.4, 25);
        // a lies between two frames.
        a = addMarker(track, 10.01, kChoreo, true);
        b = addMarker(track, 20.0, kAudio, true);
        c = addMarker(track, 30.0, kVideo, false);
        Window1* w = openOnTrack();
        timeline().rebuildMarkerLookups();
        return w;
    }

    static bool onAFrame(double seconds) {
        const double frames = seconds * 25.0;
        return std::fabs(frames - std::round(frames)) < 1e-6;
    }

    qint64 track = 0, a = 0, b = 0, c = 0;
};

} // namespace

TEST_F(TimelineDrag, DraggingTwoSelectedMarkersWritesThemOnFramesWithOneUndoStep) {
    Window1* w = openWithMarkers();
    ASSERT_EQ(selectedIndices(), QList<int>({0, 1}));
    // Grab marker a (x 100) 2 px right of its stem and drag 37 px right.
    ASSERT_TRUE(press(102, 60, 0));
    EXPECT_EQ(canvas()->XPointerOffset, 2);
    drag(120, 60);
    drag(139, 60);
    // The grabbed marker follows the pointer on frames (13.7 s is 17.5
    // frames past 13 s: 13.72); both move by its total move, 3.71 s, in
    // memory only.
    EXPECT_NEAR(w->state().mMarkersToDraw[0]->markerPositionSeconds, 13.72, 1e-9);
    EXPECT_NEAR(w->state().mMarkersToDraw[1]->markerPositionSeconds, 23.71, 1e-9);
    EXPECT_DOUBLE_EQ(storedPosition(a), 10.01);
    EXPECT_DOUBLE_EQ(storedPosition(b), 20.0);
    EXPECT_EQ(undoRows(), 0);
    // The playhead scrubs along with the grabbed marker.
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 13.72, 1e-9);

    release(139, 60, 300);
    EXPECT_NEAR(storedPosition(a), 13.72, 1e-9);
    EXPECT_NEAR(storedPosition(b), 23.72, 1e-9) << "23.71 written on a frame at 25 fps";
    EXPECT_DOUBLE_EQ(storedPosition(c), 30.0);
    EXPECT_TRUE(onAFrame(storedPosition(a)));
    EXPECT_TRUE(onAFrame(storedPosition(b)));
    // One snapshot of the three markers as they were before the drag.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_EQ(undoRows(), 3);
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("UNDO_MARKERS"), QStringLiteral("POSITION"),
                                                QVariant(10.01)),
              1);
    // The list was rebuilt from the rows with the moved markers selected.
    EXPECT_EQ(selectedIndices(), QList<int>({0, 1}));
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    EXPECT_EQ(storedSelection(a), "True");
    EXPECT_EQ(storedSelection(c), "False");
    EXPECT_TRUE(w->state().SyncMarkers);
    EXPECT_EQ(canvas()->MouseDownMarkerArrayIndex, -1);
}

TEST_F(TimelineDrag, PositionsAreKeptWithinTheClip) {
    const struct {
        const char* name;
        int from, to;
        double a, b, playhead;
    } rows[] = {
        // Past the end: the markers stop at the media's end, the playhead on
        // its last frame, which begins before it.
        {"past the end", 100, 900, 75.4, 75.4, 75.36},
        // Left past the start with the view at the start.
        {"past the start", 200, -300, 0.0, 0.0, 0.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Window1* w = openWithMarkers();
        ASSERT_TRUE(press(r.from, 60, 0));
        drag(r.from + 1, 60);
        drag(r.to, 60);
        EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, r.playhead);
        release(r.to, 60, 500);
        EXPECT_NEAR(storedPosition(a), r.a, 1e-9);
        EXPECT_NEAR(storedPosition(b), r.b, 1e-9);
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        ModuleUndoStack::uClearOutUndoStack();
    }
}

TEST_F(TimelineDrag, ClickOrDragIsDecidedByTimeAndDistance) {
    const struct {
        const char* name;
        int releaseX;
        qint64 releaseMs;
        bool click;
    } rows[] = {
        {"on the spot within 100 ms", 100, 100, true},  {"4 px away within 180 ms", 104, 180, true},
        {"5 px away within 100 ms", 105, 100, false},   {"on the spot after 300 ms", 100, 300, false},
        {"on the spot after 1.05 s", 100, 1050, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Window1* w = openWithMarkers();
        w->state().mPlayheadPositionInSeconds = 50.0;
        ASSERT_TRUE(press(100, 60, 0));
        // A small wobble while the button is held moves the markers in
        // memory; a click puts them back.
        drag(r.releaseX + 2, 60);
        drag(r.releaseX, 60);
        release(r.releaseX, 60, r.releaseMs);
        if (r.click) {
            // Marker a lies between two frames: the playhead goes to the
            // nearest, the frame the clock shows for it.
            EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 10.0)
                << "the playhead jumps to the marker";
            EXPECT_DOUBLE_EQ(w->state().mMarkersToDraw[0]->markerPositionSeconds, 10.01);
            EXPECT_DOUBLE_EQ(w->state().mMarkersToDraw[1]->markerPositionSeconds, 20.0);
            EXPECT_DOUBLE_EQ(storedPosition(a), 10.01);
            EXPECT_EQ(undoRows(), 0);
            EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
        } else {
            EXPECT_EQ(undoRows(), 3);
            // The pointer's time on a frame: 10.5 s is 12.5 frames past 10 s.
            EXPECT_NEAR(storedPosition(a), ModuleGlobal::RoundToFrame(10.0 + (r.releaseX - 100) * 0.1, 25),
                        1e-9);
        }
        EXPECT_TRUE(w->state().SyncMarkers);
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        ModuleUndoStack::uClearOutUndoStack();
    }
}

TEST_F(TimelineDrag, ClickOnALockedMarkerJumpsAndLeavesItUnselected) {
    setMarkerTypeLocked(kVideo, true);
    Window1* w = openWithMarkers();
    ASSERT_TRUE(press(300, 60, 0));
    EXPECT_EQ(selectedIndices(), QList<int>({2}));
    release(300, 60, 50);
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 30.0);
    EXPECT_EQ(selectedIndices(), QList<int>());
    EXPECT_EQ(selectedRows(), QList<int>());
    EXPECT_EQ(storedSelection(c), "False");
    EXPECT_EQ(storedSelection(a), "False");
}

TEST_F(TimelineDrag, AGrabbedLockedMarkerLetsTheOthersFollowButWritesThemBack) {
    setMarkerTypeLocked(kChoreo, true);
    Window1* w = openWithMarkers();
    // a (locked) and b are selected; grab a.
    ASSERT_TRUE(press(100, 60, 0));
    drag(150, 60);
    EXPECT_DOUBLE_EQ(w->state().mMarkersToDraw[0]->markerPositionSeconds, 10.01);
    EXPECT_NEAR(w->state().mMarkersToDraw[1]->markerPositionSeconds, 24.99, 1e-9);
    release(150, 60, 400);
    // The grabbed marker did not move: the total move is 0.
    EXPECT_DOUBLE_EQ(storedPosition(a), 10.01);
    EXPECT_DOUBLE_EQ(storedPosition(b), 20.0);
    EXPECT_EQ(undoRows(), 3);
}

TEST_F(TimelineDrag, PressInEmptySpaceScrubsAndTheReleaseClearsTheSelection) {
    Window1* w = openWithMarkers();
    ASSERT_TRUE(press(500, 60, 0));
    EXPECT_EQ(canvas()->MouseDownMarkerArrayIndex, -1);
    drag(450, 60);
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 45.0, 1e-9);
    EXPECT_NEAR(player(MoviePlayerRole::Primary)->position(), 45.0, 1e-9);
    EXPECT_DOUBLE_EQ(w->state().mMarkersToDraw[0]->markerPositionSeconds, 10.01);
    release(450, 60, 2000);
    EXPECT_EQ(selectedIndices(), QList<int>());
    EXPECT_EQ(selectedRows(), QList<int>());
    for (qint64 id : {a, b, c})
        EXPECT_EQ(storedSelection(id), "False");
    EXPECT_EQ(undoRows(), 0);
}

TEST_F(TimelineDrag, ADragEventAtThePreviousXIsIgnored) {
    Window1* w = openWithMarkers();
    FakeMoviePlayer* primary = player(MoviePlayerRole::Primary);
    ASSERT_TRUE(press(500, 60, 0));
    drag(400, 60);
    const int seeks = primary->calls.size();
    w->state().mPlayheadPositionInSeconds = 1.0;
    drag(400, 60);
    EXPECT_EQ(primary->calls.size(), seeks);
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 1.0);
    release(400, 60, 1000);
    // The last x survives the gesture: the next gesture's first drag event
    // there is ignored too.
    ASSERT_TRUE(press(300, 60, 2000));
    drag(400, 60);
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 1.0) << "the drag event was ignored";
    release(400, 60, 3000);
}

TEST_F(TimelineDrag, ScrubbingLeftOfAZoomedViewBringsTheViewToThePlayhead) {
    Window1* w = openWithMarkers();
    // Zoom 2 at the end of the track: the view shows 37.7 s to 75.4 s.
    timeline().canvasTimelineScrollbar_MouseWasDragged(2.0, 1.0);
    scrollbar()->XWidth = 377;
    scrollbar()->ScrollStartPixelX = 377;
    ASSERT_EQ(canvas()->XPositionScrollOffset, 754);
    ASSERT_TRUE(press(600, 60, 0));
    drag(-202, 60);
    // 0.05 s a pixel: (754 - 202) x 0.05 = 27.6 s, left of the view.
    EXPECT_NEAR(w->state().mPlayheadPositionInSeconds, 27.6, 1e-9);
    EXPECT_LT(w->transport().cPlayheadPositionInPixels(), 0);
    EXPECT_TRUE(scrollbar()->TimerSmoothScroll.isActive());
    // 27.7 / 75.4 of the free space.
    EXPECT_EQ(scrollbar()->XSmoothScrollTarget, static_cast<qint64>(377 * (27.6 / 75.4)));
    finishGlide();
    EXPECT_GE(w->transport().cPlayheadPositionInPixels(), 0);
    // Further left, past the clip's start: the playhead stays at 0.
    // Far left with the view scrolled: the playhead still stops at 0.
    drag(-1200, 60);
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
    release(-1200, 60, 1000);
}
