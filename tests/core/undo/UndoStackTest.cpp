/*
 * Drives the marker undo stack on real database tables and checks the state after each move. A
 * push copies the loaded track's markers into UNDO_MARKERS before the caller edits them; a recall
 * puts the snapshot at undoStackIndex back into MARKERS and lowers the index by one. The first
 * recall after a push also stores the present markers as a further snapshot, which a later redo
 * returns to. The index, the started flag and the scroll and playhead arrays are global state that
 * must stay in step with the table, and the tests count on beginning with an empty stack.
 */
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/undo/ModuleUndoStack.h"
#include "support/Fakes.h"

#include <QMap>
#include <vector>

namespace {

// One marker as the undo stack keeps it.
struct M {
    double position;
    qint64 type;
    QString note;
    double fade;
    QString selected;
    // Compares the doubles exactly, which works because positions and fades used here, such as 2.5
    // and 1.5, have exact binary forms.
    bool operator==(const M&) const = default;
};
using State = QList<M>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as M;
// without it a failed comparison would print raw bytes.
void PrintTo(const M& m, std::ostream* os) {
    *os << "{" << m.position << ", " << m.type << ", \"" << m.note.toStdString() << "\", " << m.fade << ", "
        << m.selected.toStdString() << "}";
}

constexpr qint64 kTrack = 5;
// The second track holds one marker as a control: a push or recall for the loaded track must leave
// it alone.
constexpr qint64 kOtherTrack = 9;

// The states list their markers by rising position, because the lists are compared in order and
// the rows are read back sorted by POSITION.
const State S0 = {{1.0, 1, "intro", 0.0, "False"}, {2.5, 2, "verse", 1.5, "True"}};
const State S1 = {
    {1.0, 1, "intro", 0.0, "False"}, {2.5, 2, "verse", 1.5, "True"}, {4.0, 3, "chorus", 0.0, "False"}};
// Against S1 this renames one marker and drops another, so going back from S2 has to undo a
// changed row as well as a removed one.
const State S2 = {{1.0, 1, "intro renamed", 0.0, "False"}, {4.0, 3, "chorus", 0.0, "False"}};
const State S3 = {};

class UndoStack : public CoreFixture {
protected:
    // The base set-up comes first, since adding a marker needs the MARKERS table. The stack takes
    // the loaded track from the fake main window, so tests switch tracks by changing these two
    // fields.
    void SetUp() override {
        CoreFixture::SetUp();
        mainWindow.trackLoaded = true;
        mainWindow.trackId = kTrack;
        addMarker(kOtherTrack, {3.0, 1, "other track", 0.0, "False"});
    }

    static void addMarker(qint64 track, const M& m) {
        DatabaseRow row;
        row.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", track);
        row.setDoubleColumn("POSITION", m.position);
        row.setIntegerColumn("MARKER_TYPE_INDEX_LOOKUP", m.type);
        row.setTextColumn("NOTE", m.note);
        row.setDoubleColumn("FADE", m.fade);
        row.setTextColumn("M_SELECTED", m.selected);
        ASSERT_TRUE(ModuleDatabase::dbaAddRow("MARKERS", row));
    }

    // The caller's edit: the track's markers become the given state.
    static void setMarkers(const State& state) {
        // Limited to kTrack, so the control marker survives. The call must also report success
        // when there is nothing to remove, as on the first use in a test.
        ASSERT_TRUE(ModuleDatabase::dbaRemoveMultipleRows("MARKERS", "TRACK_LIST_INDEX_LOOKUP", kTrack));
        for (const M& m : state)
            addMarker(kTrack, m);
    }

    static State rowsToState(const RowSetPtr& rows) {
        State s;
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
            s << M{rows->doubleColumn("POSITION"), rows->intColumn("MARKER_TYPE_INDEX_LOOKUP"),
                   rows->stringColumn("NOTE"), rows->doubleColumn("FADE"), rows->stringColumn("M_SELECTED")};
        return s;
    }

    static State markersOf(qint64 track) {
        return rowsToState(
            ModuleDatabase::dbaReturnRowSet("MARKERS", "POSITION", "TRACK_LIST_INDEX_LOOKUP", track));
    }

    // Every snapshot by its index: those with rows in UNDO_MARKERS and those
    // with positions stored (a snapshot of no markers has no rows).
    static QMap<qint64, State> snapshots() {
        QList<qint64> indexes;
        // One position entry stands for one snapshot, so with two entries the keys 0 and 1 appear
        // even if neither has rows.
        for (qint64 k = 0; k < ModuleUndoStack::uMarkerListScrollPosArray.size(); ++k)
            indexes << k;
        // Rows whose index has no position entry are added too, so leftovers show up as an extra
        // key: rows at 3 beside three entries would give a fourth snapshot and fail the
        // comparison.
        RowSetPtr rows =
            ModuleDatabase::dbaReturnRowSetSQL("SELECT DISTINCT UNDO_STACK_INDEX FROM UNDO_MARKERS");
        // Relies on a new row set already standing on its first row.
        for (; !rows->afterLastRow(); rows->moveNext())
            if (!indexes.contains(rows->intColumn("UNDO_STACK_INDEX")))
                indexes << rows->intColumn("UNDO_STACK_INDEX");
        QMap<qint64, State> all;
        for (qint64 k : indexes)
            all[k] = rowsToState(ModuleDatabase::dbaReturnRowSetSQL(
                "SELECT * FROM UNDO_MARKERS WHERE UNDO_STACK_INDEX = ? ORDER BY POSITION", {k}));
        return all;
    }

    // The main window's commands.
    static bool undo() {
        // The index names the snapshot to restore next; at -1 there is none, and the recall is not
        // tried.
        return ModuleUndoStack::undoStackIndex >= 0 && ModuleUndoStack::uRecallMarkersFromUndoTable();
    }
    static bool redo() {
        if (!ModuleUndoStack::canRedo())
            return false;
        // The recall restores the snapshot at the index and then lowers it by one, so adding two
        // moves one state forward. From -1 the index becomes 1, snapshot 1 is restored and the
        // index ends at 0. The canRedo check has to come first, while the index is still
        // unchanged.
        ModuleUndoStack::undoStackIndex += 2;
        return undo();
    }
};

TEST_F(UndoStack, UndoAndRedoWalkEveryRecordedStateBackAndForth) {
    enum Action { Start, PushAndEdit, Undo, Redo, RedoUnavailable };
    struct Step {
        Action action;
        State editTo; // for PushAndEdit
        // The snapshots afterwards by index; an empty map with Start.
        QMap<qint64, State> snapshots;
        // The snapshot the next undo would restore, or -1 when there is nothing further back.
        qint64 index;
        // True after a recall and false after a push or a clear. While it is false, the next undo
        // first stores the present markers.
        bool started;
        State markersNow;
        int restoredScroll; // the scroll position the recall hands back, -1 for no recall
    };
    // The marker list is scrolled to 10 × the step number when each step begins,
    // so each snapshot's scroll position tells when it was taken.
    const QMap<qint64, State> three = {{0, S0}, {1, S1}, {2, S2}};
    // Step 8 pushes S1 with an undo under way and the index at 0. It lands at 2, not 1, and
    // replaces the S2 stored there, so S1 appears twice. S3 was never pushed: the undo of step 9
    // stores it at 3.
    const QMap<qint64, State> four = {{0, S0}, {1, S1}, {2, S1}, {3, S3}};
    // In step 3 the index is 1 and no undo has started, so S2 is stored at 2 with scroll 30, S1
    // comes back with its scroll of 20 from step 2, and the index drops to 0. Step 5 raises the
    // index from -1 to 1 and reaches the same S1 going forward.
    const std::vector<Step> steps = {
        {Start, {}, {}, -1, false, S0, -1},
        {PushAndEdit, S1, {{0, S0}}, 0, false, S1, -1},
        {PushAndEdit, S2, {{0, S0}, {1, S1}}, 1, false, S2, -1},
        {Undo, {}, three, 0, true, S1, 20},
        {Undo, {}, three, -1, true, S0, 10},
        {Redo, {}, three, 0, true, S1, 20},
        {Redo, {}, three, 1, true, S2, 30},
        {Undo, {}, three, 0, true, S1, 20},
        {PushAndEdit, S3, {{0, S0}, {1, S1}, {2, S1}}, 2, false, S3, -1},
        {Undo, {}, four, 1, true, S1, 80},
        {Undo, {}, four, 0, true, S1, 20},
        {Undo, {}, four, -1, true, S0, 10},
        {Redo, {}, four, 0, true, S1, 20},
        {Redo, {}, four, 1, true, S1, 80},
        {Redo, {}, four, 2, true, S3, 90},
        {RedoUnavailable, {}, four, 2, true, S3, -1},
    };
    const State other = markersOf(kOtherTrack);
    setMarkers(S0);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        mainWindow.scroll = static_cast<int>(10 * i);
        mainWindow.playhead = 100.0 + static_cast<double>(i);
        switch (step.action) {
        case Start:
            ModuleUndoStack::uClearOutUndoStack();
            break;
        case PushAndEdit:
            // The push comes before the edit, so the snapshot holds the state the edit is about to
            // replace.
            ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
            setMarkers(step.editTo);
            break;
        case Undo:
            ASSERT_TRUE(undo());
            break;
        case Redo:
            ASSERT_TRUE(redo());
            break;
        case RedoUnavailable:
            // With the index at 2 a redo would need snapshot 4, but the last one is 3.
            ASSERT_FALSE(redo());
            break;
        }
        EXPECT_EQ(snapshots(), step.snapshots);
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, step.index);
        EXPECT_EQ(ModuleUndoStack::uUndoHasStarted, step.started);
        EXPECT_EQ(markersOf(kTrack), step.markersNow);
        // Both arrays need one entry for each snapshot, including the one a first undo adds and
        // without the ones a push drops.
        EXPECT_EQ(ModuleUndoStack::uMarkerListScrollPosArray.size(), step.snapshots.size());
        EXPECT_EQ(ModuleUndoStack::uPlayheadPositionArray.size(), step.snapshots.size());
        if (step.restoredScroll >= 0) {
            EXPECT_EQ(ModuleUndoStack::uMarkerListScrollPos, step.restoredScroll);
            // Scroll and playhead were set from the same step number: a scroll of 20 means step 2,
            // hence a playhead of 102.
            EXPECT_EQ(ModuleUndoStack::uPlayheadPosition, 100.0 + step.restoredScroll / 10);
        }
        EXPECT_EQ(markersOf(kOtherTrack), other);
    }
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join('\n').toStdString();
}

TEST_F(UndoStack, RestoreGivesNewIdsAndClearsExportColumns) {
    // Inserted against position order, so the restore (which inserts in
    // position order) cannot give the old IDs back.
    ASSERT_TRUE(ModuleDatabase::dbaRemoveMultipleRows("MARKERS", "TRACK_LIST_INDEX_LOOKUP", kTrack));
    // The marker at 2.5 gets the lower ID and the one at 1.0 the higher.
    addMarker(kTrack, S0[1]);
    addMarker(kTrack, S0[0]);
    const qint64 idAtOne = ModuleDatabase::dbaSingleIntegerQuery("MARKERS", "POSITION", 1.0, "ID", "");
    // Filters by position alone, which is enough because the other track's marker lies at 3.0.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE MARKERS SET MARKER_EXPORT_PAGE = 1, MARKER_EXPORT_CUE_ID = 7, NOTE = NULL, FADE = NULL "
        "WHERE POSITION = 2.5"));
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    // Being the first recall after the push, it stores the same markers once more at 1 before
    // restoring 0. The check of UNDO_MARKERS at the end thus covers rows written by both routes.
    ASSERT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable());

    RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSet("MARKERS", "POSITION", "TRACK_LIST_INDEX_LOOKUP", kTrack);
    ASSERT_EQ(rows->rowCount(), 2);
    // Depends on freed IDs being handed out again: if the two rows had 2 and 3, the marker at 1.0
    // held 3 and now takes the freed 2.
    EXPECT_LT(rows->intColumn("ID"), idAtOne); // the marker at 1.0 now comes first
    for (; !rows->afterLastRow(); rows->moveNext()) {
        EXPECT_FALSE(rows->column("MARKER_EXPORT_PAGE").isValid());
        EXPECT_FALSE(rows->column("MARKER_EXPORT_CUE_ID").isValid());
    }
    // A NULL note and fade come back as the empty text and 0; the selection stays.
    const State expected = {{1.0, 1, "intro", 0.0, "False"}, {2.5, 2, "", 0.0, "True"}};
    EXPECT_EQ(markersOf(kTrack), expected);
    // The snapshot rows never carry a marker ID or a cue number.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowSetSQL("SELECT * FROM UNDO_MARKERS WHERE MARKERS_ID IS NOT NULL OR "
                                                 "MARKER_EXPORT_CUE_ID IS NOT NULL")
                  ->rowCount(),
              0);
}

TEST_F(UndoStack, EmptyTrackSnapshotStillRestores) {
    setMarkers({});
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    // With no markers there are no snapshot rows, so the position entry is the only sign that the
    // push took place.
    EXPECT_EQ(ModuleUndoStack::uMarkerListScrollPosArray.size(), 1);
    setMarkers(S1);
    ASSERT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable());
    // A snapshot without rows must still clear the track, not count as a failed lookup.
    EXPECT_TRUE(markersOf(kTrack).isEmpty());
}

TEST_F(UndoStack, NothingHappensWithoutALoadedTrackOrAnEmptyStack) {
    setMarkers(S1);
    EXPECT_FALSE(ModuleUndoStack::uRecallMarkersFromUndoTable()); // empty stack
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);

    mainWindow.trackLoaded = false;
    EXPECT_FALSE(ModuleUndoStack::uCopyMarkersToUndoTable());
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    EXPECT_TRUE(snapshots().isEmpty());
    EXPECT_TRUE(ModuleUndoStack::uMarkerListScrollPosArray.isEmpty());

    mainWindow.trackLoaded = true;
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    setMarkers(S2);
    mainWindow.trackLoaded = false;
    // The refusal has to come before the present markers are stored, or S2 would appear as a
    // second snapshot.
    EXPECT_FALSE(ModuleUndoStack::uRecallMarkersFromUndoTable());
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_FALSE(ModuleUndoStack::uUndoHasStarted);
    EXPECT_EQ(snapshots().size(), 1);
    EXPECT_EQ(markersOf(kTrack), S2);
}

TEST_F(UndoStack, FailedPushLeavesTheStackAsItWas) {
    setMarkers(S0);
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    setMarkers(S1);
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    setMarkers(S2);
    ASSERT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable()); // stores S2 at 2, restores S1
    const auto before = snapshots();
    ASSERT_EQ(before.size(), 3);

    // A push now would land at 2 and drop snapshot 2; make its select fail.
    ModuleDatabase::myDB()->execute("ALTER TABLE MARKERS RENAME TO MARKERS_GONE");
    // The push must not drop snapshot 2 or trim the arrays before its select has succeeded. The
    // comparison below still works with MARKERS renamed, as snapshots() reads only UNDO_MARKERS.
    EXPECT_FALSE(ModuleUndoStack::uCopyMarkersToUndoTable());
    EXPECT_EQ(messages.dialog.size(), 1);
    EXPECT_TRUE(messages.dialog.value(0).startsWith("DB Error: "));
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_TRUE(ModuleUndoStack::uUndoHasStarted);
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(ModuleUndoStack::uMarkerListScrollPosArray.size(), 3);
    EXPECT_EQ(ModuleUndoStack::uPlayheadPositionArray.size(), 3);
}

TEST_F(UndoStack, ClearEmptiesEveryTracksSnapshots) {
    setMarkers(S1);
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    mainWindow.trackId = kOtherTrack;
    // The index runs on across tracks: this snapshot lands at 1, above the first track's at 0.
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    // Leaves the index at 0, the started flag set and a redo available, so the clear has each of
    // these to reset.
    ASSERT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable());
    ModuleUndoStack::uMarkerListScrollPos = 4;

    ModuleUndoStack::uClearOutUndoStack();
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount("UNDO_MARKERS", "", QVariant()), 0);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    EXPECT_FALSE(ModuleUndoStack::uUndoHasStarted);
    EXPECT_TRUE(ModuleUndoStack::uMarkerListScrollPosArray.isEmpty());
    EXPECT_TRUE(ModuleUndoStack::uPlayheadPositionArray.isEmpty());
    EXPECT_EQ(ModuleUndoStack::uMarkerListScrollPos, 4); // read only after a recall
    EXPECT_FALSE(ModuleUndoStack::canRedo());

    // The next push stores snapshot 0 again.
    ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
}

} // namespace
