// A step with Alt held moves the selected markers with the playhead: one
// undo snapshot, positions written frame-rounded, the markers still
// selected after the list is rebuilt, the view on the upper one.
#include "core/database/ModuleDatabase.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"

using namespace ModuleGlobal;

namespace {

// Each test selects rows, sets key_AltDown, sends one skip command and then compares the stored
// positions, the rebuilt list and the playhead. The selection refers to rows of the current list,
// so rebuildList() has to run after markers are added and before rows are selected. This function
// counts the whole undo table, over all snapshots; a snapshot writes one row for each marker of
// the track, moved or not, so tests that start with earlier rows would compare differences.
qint64 undoRows() {
    return ModuleDatabase::dbaReturnRowCount("UNDO_MARKERS", QString(), QVariant());
}

} // namespace

class MarkerNudge : public TransportFixture {
protected:
    lbMarkersList* list() { return form().ListboxMarkers; }
    // The IDs in row order, which lets a test tell which marker a selected row number stands for
    // after a rebuild.
    QList<qint64> listedIds() {
        QList<qint64> ids;
        for (const auto& m : state().mMarkersToDraw)
            ids << m->markerUID;
        return ids;
    }
    QList<int> selectedRows() { return list()->selectedRows(); }
    // Replaces the selection; the rows are indexes into the list as last rebuilt.
    void select(const QList<int>& rows) {
        list()->clearSelection();
        for (int row : rows)
            list()->setRowSelected(row, true);
    }
};

// 10 frames at 30 a second are 1/3 s, so a goes from 1.0 to 1.333 and b from 2.0 to 2.333, while
// the unselected c stays at 5.0.
TEST_F(MarkerNudge, AltStepMovesTheSelectedMarkersWithOneUndoSnapshot) {
    Window1* w = openWithTrack();
    const qint64 a = addMarker(1.0, 0, "a");
    const qint64 b = addMarker(2.0, 1, "b");
    const qint64 c = addMarker(5.0, 0, "c");
    rebuildList();
    ASSERT_EQ(listedIds(), QList<qint64>({a, b, c}));
    select({0, 1});
    state().key_AltDown = true;
    // Away from both selected markers, so the final place tells the two outcomes apart: a plain
    // step would end at 3.333, following the upper marker ends at 1.333.
    state().mPlayheadPositionInSeconds = 3.0;
    const qint64 undoIndex = ModuleUndoStack::undoStackIndex;
    const qint64 rowsBefore = undoRows();

    w->transport().TransportController(TransportControlSkipForwards1); // 10 frames at 30

    // One step up for the whole move, though two markers were changed, so a single undo takes both
    // back.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, undoIndex + 1);
    EXPECT_EQ(undoRows() - rowsBefore, 3); // a snapshot of the track's three markers
    EXPECT_NEAR(storedPosition(a), 1 + 1 / 3.0, 1e-9);
    EXPECT_NEAR(storedPosition(b), 2 + 1 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(storedPosition(c), 5.0);
    ASSERT_EQ(listedIds(), QList<qint64>({a, b, c}));
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    // The view, the list and every player go to the upper selected marker.
    EXPECT_EQ(list()->mScrollPosition, 0);
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 1 + 1 / 3.0, 1e-9);
    EXPECT_NEAR(primary()->requestedPosition, 1 + 1 / 3.0, 1e-9);
    // A second player is checked as well, because all of them have to be sent to the marker's new
    // place.
    EXPECT_NEAR(primaryLeft()->requestedPosition, 1 + 1 / 3.0, 1e-9);
}

// At 25 frames a second the same 10 frames are 0.4 s: a moves from 1.0 to 1.4 and so passes b at
// 1.2. The selection has to follow the marker from row 0 to row 1; kept by row number, it would
// end up on b.
TEST_F(MarkerNudge, NudgedMarkersStaySelectedWhenTheirOrderChanges) {
    TrackSetup t;
    t.frameRate = 25;
    Window1* w = openWithTrack(t);
    const qint64 a = addMarker(1.0, 0);
    const qint64 b = addMarker(1.2, 0);
    const qint64 c = addMarker(3.0, 0);
    rebuildList();
    select({0});
    state().key_AltDown = true;
    w->transport().TransportController(TransportControlSkipForwards1); // 0.4 s
    ASSERT_EQ(listedIds(), QList<qint64>({b, a, c}));
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    // The scroll goes to the new row as well, not to the row the marker had before the step.
    EXPECT_EQ(list()->mScrollPosition, 1);
    EXPECT_NEAR(storedPosition(a), 1.4, 1e-9);
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 1.4, 1e-9);
}

TEST_F(MarkerNudge, AltStepWithoutASelectionMovesOnlyThePlayhead) {
    Window1* w = openWithTrack();
    const qint64 a = addMarker(1.0, 0);
    rebuildList();
    list()->clearSelection();
    state().key_AltDown = true;
    const qint64 undoIndex = ModuleUndoStack::undoStackIndex;
    w->transport().TransportController(TransportControlSkipForwards2); // 1 s
    // With nothing selected there is no marker to follow, so the playhead keeps the plain step of
    // 1 s.
    EXPECT_DOUBLE_EQ(state().mPlayheadPositionInSeconds, 1.0);
    EXPECT_DOUBLE_EQ(storedPosition(a), 1.0);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, undoIndex);
    // An Alt step that moves no marker must not leave a snapshot, as undoing it would appear to do
    // nothing.
    EXPECT_EQ(undoRows(), 0);
}

TEST_F(MarkerNudge, StepWithoutAltLeavesTheSelectedMarkers) {
    Window1* w = openWithTrack();
    const qint64 a = addMarker(1.0, 0);
    rebuildList();
    select({0});
    // Set explicitly, as the selected marker would go to 2.0 if Alt counted as held.
    state().key_AltDown = false;
    w->transport().TransportController(TransportControlSkipForwards2);
    EXPECT_DOUBLE_EQ(storedPosition(a), 1.0);
    EXPECT_EQ(undoRows(), 0);
}

// Positions are limited to the range from 0 to the clip's length: 0.1 - 1 would give -0.9 and
// becomes 0, 59.9 + 1 would give 60.9 and becomes 60.
TEST_F(MarkerNudge, MarkersStayWithinTheClip) {
    TrackSetup t;
    t.duration = 60.0;
    Window1* w = openWithTrack(t);
    const qint64 early = addMarker(0.1, 0);
    const qint64 late = addMarker(59.9, 0);
    rebuildList();
    state().key_AltDown = true;

    select({0});
    state().mPlayheadPositionInSeconds = 0.1;
    w->transport().TransportController(TransportControlSkipBackwards2); // 1 s back
    EXPECT_EQ(storedPosition(early), 0.0);
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 0.0);

    // Row 1 is still the late marker: the first step moved the early one from 0.1 to 0, which
    // leaves the order as it was.
    select({1});
    state().mPlayheadPositionInSeconds = 59.9;
    w->transport().TransportController(TransportControlSkipForwards2);
    EXPECT_DOUBLE_EQ(storedPosition(late), 60.0);
}

TEST_F(MarkerNudge, MarkersOfALockedTypeMoveToo) {
    Window1* w = openWithTrack();
    const qint64 locked = addMarker(1.0, 1);
    const qint64 free = addMarker(2.0, 0);
    // Locks the type of the first marker only; the rebuild below comes after it, so the list is
    // made with the lock in place.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ? WHERE ID = ?",
                                             {0, typeOfLane(1)}));
    rebuildList();
    select({0, 1});
    state().key_AltDown = true;
    const qint64 rowsBefore = undoRows();
    w->transport().TransportController(TransportControlSkipForwards2);
    // Both markers move by the full second, so the lock neither holds its own marker back nor
    // stops the other.
    EXPECT_DOUBLE_EQ(storedPosition(locked), 2.0);
    EXPECT_DOUBLE_EQ(storedPosition(free), 3.0);
    EXPECT_EQ(undoRows() - rowsBefore, 2); // the snapshot holds the locked marker too
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    // The playhead goes to the upper selected marker, the locked one.
    EXPECT_DOUBLE_EQ(state().mPlayheadPositionInSeconds, 2.0);
    EXPECT_DOUBLE_EQ(primary()->requestedPosition, 2.0);
}

TEST_F(MarkerNudge, UndoPutsTheNudgedMarkersBack) {
    Window1* w = openWithTrack();
    const qint64 a = addMarker(1.0, 0);
    rebuildList();
    select({0});
    state().key_AltDown = true;
    // Takes the snapshot with the marker at 1.0 and then moves it to 2.0, which gives the recall
    // below something to restore.
    w->transport().TransportController(TransportControlSkipForwards2);
    ASSERT_DOUBLE_EQ(storedPosition(a), 2.0);
    ASSERT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable());
    // Looked up by track and not by a, so the check does not depend on the recalled marker keeping
    // its ID.
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        "SELECT POSITION FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ?", {trackId});
    ASSERT_TRUE(rows);
    rows->moveFirst();
    // Makes sure the recall left a row at all before its column is read.
    ASSERT_FALSE(rows->afterLastRow());
    EXPECT_DOUBLE_EQ(rows->doubleColumn("POSITION"), 1.0);
}
