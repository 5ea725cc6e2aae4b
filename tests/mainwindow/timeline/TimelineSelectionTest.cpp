// A press on the timeline: which markers it hits, how the modifier flags
// change the selection, and the hover highlight.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineFixture.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "model/Marker.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

namespace {

// 75.4 s over 754 px: ten pixels a second, so a marker at s + 0.05 sits at
// x = 10 s. Index i of mMarkersToDraw below.
struct Placed {
    // In seconds. The extra 0.05 is half a pixel that is cut off, 5.05 s giving 50.5 and so 50,
    // which keeps a tiny floating-point error from tipping a marker onto the next pixel.
    double position;
    qint64 type;
    int x;
};
// Indices 4 and 5 share one pixel but differ in type, which gives the tests a case where a lane
// must decide between them. Types 1 and 2 come back at 500 and 600.
const Placed kMarkers[] = {
    {5.05, 1, 50},   {10.05, 2, 100}, {15.05, 3, 150}, {20.05, 4, 200}, {30.05, 5, 300},
    {30.05, 6, 300}, {40.05, 7, 400}, {50.05, 1, 500}, {60.05, 2, 600},
};

// Opens a window on a track with the markers above and offers one way to put the selection into a
// known state. The selection lives in two places, the markers' flags and the rows of the list, and
// tests that change it have to keep both in view.
class TimelineSelection : public TimelineFixture {
protected:
    Window1* openWithMarkers() {
        const qint64 track = addTrackWithWaveform("Tens", 75.4);
        // Appended in table order, so ids[i] is the database id of kMarkers[i]. The checks on
        // moved markers and on the stored selection rely on this.
        for (const Placed& m : kMarkers)
            ids << addMarker(track, m.position, m.type);
        Window1* w = openOnTrack();
        // The hover finds markers through the pixel lookups, so these have to match the loaded
        // markers before a test moves the pointer.
        timeline().rebuildMarkerLookups();
        return w;
    }

    // Sets flags and list rows together and clears the hover highlights, so that a table row does
    // not inherit the result of the one before.
    void setSelection(const QList<int>& selected) {
        auto& markers = window->state().mMarkersToDraw;
        lbMarkersList* list = window->form().ListboxMarkers;
        // Keeps the list's own signals quiet until the function returns, so nothing connected to
        // them reacts to a half-built selection.
        const QSignalBlocker blocker(list);
        list->clearSelection();
        for (int i = 0; i < markers.size(); ++i) {
            markers[i]->mSelected = selected.contains(i);
            markers[i]->mHoverHighlight = false;
            if (markers[i]->mSelected)
                list->selectionModel()->select(list->model()->index(i, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QList<qint64> ids;
};

} // namespace

TEST_F(TimelineSelection, MarkersLieTenPixelsASecond) {
    Window1* w = openWithMarkers();
    // An assertion that stops the test, because the loop below indexes kMarkers by the marker
    // count.
    ASSERT_EQ(w->state().mMarkersToDraw.size(), std::size(kMarkers));
    for (int i = 0; i < w->state().mMarkersToDraw.size(); ++i) {
        const Marker& m = *w->state().mMarkersToDraw[i];
        EXPECT_EQ(m.markerTypeIndexLookup, kMarkers[i].type) << i;
        EXPECT_EQ(m.cMarkerPositionInPixels(timeline().loadedTrackInfo(), timeline().viewGeometry()),
                  kMarkers[i].x)
            << i;
    }
}

// The lanes start at y 150 and are 26 px high. Above them both markers at x 300 are hit. In a lane
// the type decides: 260 lies in the fifth lane and hits type 5, 290 in the sixth and hits type 6.
// At the lane borders, 151 and 177, the press counts as outside the lanes and hits both again.
TEST_F(TimelineSelection, PressHitsTheNearestMarkersWithinFourPixelsBelowTheRuler) {
    Window1* w = openWithMarkers();
    // Tall enough for the lanes of the seven visible types.
    canvas()->resize(canvas()->width(), 150 + 26 * 7);
    const struct {
        int x, y;
        QList<int> hit;
        qint64 offset; // XPointerOffset of the grabbed marker
    } rows[] = {
        {100, 30, {1}, 0},     {104, 30, {1}, 4},     {96, 30, {1}, -4},  {105, 30, {}, 0},
        {95, 30, {}, 0},       {100, 21, {}, 0},      {100, 22, {1}, 0},  {300, 30, {4, 5}, 0},
        {302, 60, {4, 5}, 2},  {298, 160, {}, 0},     {300, 260, {4}, 0}, {300, 290, {5}, 0},
        {300, 151, {4, 5}, 0}, {300, 177, {4, 5}, 0}, {453, 30, {}, 0},   {51, 100, {0}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "press at " << r.x << "," << r.y);
        setSelection({});
        // Keeps the -4 from the press at 96 out of the next row, which hits nothing and expects 0.
        canvas()->XPointerOffset = 0;
        // Set to true first, so that false afterwards shows the press itself turned it off.
        w->state().SyncMarkers = true;
        EXPECT_TRUE(press(r.x, r.y));
        EXPECT_FALSE(w->state().SyncMarkers);
        EXPECT_EQ(hoveredIndices(), r.hit);
        // A plain press makes the hit markers the selection and grabs the
        // first of them.
        EXPECT_EQ(selectedIndices(), r.hit);
        EXPECT_EQ(canvas()->MouseDownMarkerArrayIndex, r.hit.isEmpty() ? -1 : r.hit.first());
        EXPECT_EQ(canvas()->XPointerOffset, r.offset);
        EXPECT_EQ(canvas()->MouseDownPixelX, r.x);
        if (!r.hit.isEmpty()) {
            // The noted time is the marker's own, not the pointer's: a press at 104 gives 10.05 s,
            // not 10.4 s.
            EXPECT_DOUBLE_EQ(canvas()->MouseDownPositionSeconds, kMarkers[r.hit.first()].position);
            EXPECT_DOUBLE_EQ(canvas()->mLastMoviePosition, kMarkers[r.hit.first()].position);
        }
        EXPECT_EQ(w->state().mMarkersToMove.size(), r.hit.size());
        // A click: nothing is written but the selection.
        release(r.x, r.y, 50);
    }
    // Every press noted its lane's type (-1 outside the lanes).
    EXPECT_EQ(canvas()->ShiftClickHistory.mid(9, 5), QList<qint64>({1, 5, 6, -1, -1}));
}

// Shift adds the range between anchor and pressed marker, in either direction, to what was
// selected; an anchor of 20 is held to the last index, 8. With nothing selected, or with Command
// held as well, the selection stays as it was.
TEST_F(TimelineSelection, ModifierFlagsDecideHowThePressChangesTheSelection) {
    Window1* w = openWithMarkers();
    enum Keys { Plain, Command, Shift, Both };
    const struct {
        const char* name;
        QList<int> before;
        qint64 anchor;
        Keys keys;
        int pressed;
        QList<int> after;
        bool accepted;
        // Kept apart from the expected flags because a plain press on an unselected marker changes
        // the flags to {3} while the list still shows {2, 7}.
        QList<int> rowsSelected; // the list's rows after the press
    } rows[] = {
        {"plain on an unselected marker", {2, 7}, 0, Plain, 3, {3}, true, {2, 7}},
        {"plain on a selected marker", {2, 7}, 0, Plain, 2, {2, 7}, true, {2, 7}},
        {"command on a selected marker", {2, 7}, 0, Command, 2, {7}, false, {7}},
        {"command on an unselected marker", {2}, 0, Command, 7, {2, 7}, true, {2, 7}},
        {"shift from anchor 2", {0}, 2, Shift, 6, {0, 2, 3, 4, 5, 6}, true, {0, 2, 3, 4, 5, 6}},
        {"shift back to anchor 7", {0}, 7, Shift, 3, {0, 3, 4, 5, 6, 7}, true, {0, 3, 4, 5, 6, 7}},
        {"shift with nothing selected", {}, 2, Shift, 6, {}, true, {}},
        {"command and shift", {1}, 2, Both, 6, {1}, true, {1}},
        {"shift from an anchor past the list", {0}, 20, Shift, 6, {0, 6, 7, 8}, true, {0, 6, 7, 8}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        setSelection(r.before);
        canvas()->MarkerIndexShift_KeyRangeSTART = r.anchor;
        // Neither -1 nor a pressed index in this table, so a value left over from here cannot pass
        // the checks below.
        canvas()->MarkerIndexShift_KeyRangeEnd = 0;
        w->state().key_CommandDown = r.keys == Command || r.keys == Both;
        w->state().key_ShiftDown = r.keys == Shift || r.keys == Both;
        EXPECT_EQ(press(kMarkers[r.pressed].x, 40), r.accepted);
        EXPECT_EQ(selectedIndices(), r.after);
        EXPECT_EQ(selectedRows(), r.rowsSelected);
        // A plain press on an unselected marker makes it the new anchor, with -1 for no range yet.
        // The other key combinations have no expectation for the two range fields here.
        if (r.keys == Plain && !r.before.contains(r.pressed)) {
            EXPECT_EQ(canvas()->MarkerIndexShift_KeyRangeSTART, r.pressed);
            EXPECT_EQ(canvas()->MarkerIndexShift_KeyRangeEnd, -1);
        } else if (r.keys == Shift && !r.before.isEmpty()) {
            EXPECT_EQ(canvas()->MarkerIndexShift_KeyRangeSTART, r.anchor); // the anchor stays
            EXPECT_EQ(canvas()->MarkerIndexShift_KeyRangeEnd, r.pressed);
        }
        // A refused press grabs nothing, so it has no markers to move and gets no release.
        if (r.accepted) {
            // The markers to move are the selection at the end of the press.
            QList<qint64> moving;
            for (const auto& m : w->state().mMarkersToMove)
                moving << m->markerUID;
            QList<qint64> expected;
            for (int i : r.after)
                expected << ids[i];
            EXPECT_EQ(moving, expected);
            release(kMarkers[r.pressed].x, 40, 50);
        }
    }
}

TEST_F(TimelineSelection, CommandPressThatDeselectsStoresTheSelectionAndAllowsTheSync) {
    Window1* w = openWithMarkers();
    setSelection({2, 7});
    w->state().key_CommandDown = true;
    EXPECT_FALSE(press(kMarkers[2].x, 40));
    // The opposite of an accepted press, which leaves this flag false.
    EXPECT_TRUE(w->state().SyncMarkers);
    EXPECT_EQ(canvas()->MouseDownMarkerArrayIndex, -1);
    // Read from the database, where the flag is kept as text. The marker that stays selected is
    // checked as well as the one dropped.
    EXPECT_EQ(storedSelection(ids[2]), "False");
    EXPECT_EQ(storedSelection(ids[7]), "True");
}

// Unlike a press, the hover also works over the ruler, at y 10, and highlights one marker at most.
// The lookup holds a single index per pixel, so at x 300 it knows index 5 alone. Over type 5's
// lane at y 260 that entry has the wrong type, and nothing lights up although index 4 is there.
TEST_F(TimelineSelection, HoverHighlightsTheNearestMarkerWithoutARulerLimit) {
    Window1* w = openWithMarkers();
    canvas()->resize(canvas()->width(), 150 + 26 * 7);
    const struct {
        int x, y;
        QList<int> hovered;
    } rows[] = {
        {100, 30, {1}},  {100, 10, {1}}, {104, 30, {1}},
        {105, 30, {}},   {300, 30, {5}}, // two on one pixel: the later one in the lookup
        {300, 160, {}},                  // the first pixel found carries another lane's type
        {300, 290, {5}}, {300, 260, {}}, {598, 200, {8}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "hover at " << r.x << "," << r.y);
        timeline().canvasTimeline1_MouseMove(r.x, r.y);
        EXPECT_EQ(hoveredIndices(), r.hovered);
    }
    (void)w;
}

// The markers fall on 198 and 202, so the pointer at 200 is two pixels from both and the tie has
// to be broken by side.
TEST_F(TimelineFixture, HoverPrefersTheMarkerToTheRightAtEqualDistance) {
    const qint64 track = addTrackWithWaveform("Tens", 75.4);
    addMarker(track, 19.85, kChoreo); // x 198
    addMarker(track, 20.25, kAudio);  // x 202
    openOnTrack();
    timeline().rebuildMarkerLookups();
    timeline().canvasTimeline1_MouseMove(200, 40);
    EXPECT_EQ(hoveredIndices(), QList<int>({1}));
}

// Both calls have to return early: no selection, no entry in the click history, and SyncMarkers
// still true.
TEST_F(TimelineFixture, WithoutATrackOrItsMediaThePressAndHoverDoNothing) {
    Window1* w = openWindow();
    EXPECT_FALSE(timeline().canvasTimeline1_MouseDown(10, 40));
    EXPECT_TRUE(w->state().SyncMarkers);
    EXPECT_TRUE(canvas()->ShiftClickHistory.isEmpty());
    destroyWindow();

    const qint64 track = addTrack("NoMedia", 1);
    addMarker(track, 0.0, kChoreo);
    w = openWindow();
    // Puts marker 0 right under the pointer by hand. The empty result then comes from the missing
    // media and not from an empty lookup.
    ModuleGlobal::dMkrToDrawPixelPosition_ArrayIndex.insert(0, 0);
    timeline().canvasTimeline1_MouseMove(0, 40);
    EXPECT_EQ(hoveredIndices(), QList<int>());
}
