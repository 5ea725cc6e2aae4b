/*
 * Checks how markers are written to and read from the MARKERS table. Creation takes the track,
 * frame rate and offset from the loaded track, rounds the time to a frame and inserts a row, but
 * does not hand the new row's id back to the object. Tests that go on to update a marker therefore
 * load the track's list first and work on a marker from it, which carries its id. The later tests
 * store rows with raw SQL to see how odd values, odd ids and failing queries are read. The save
 * flag, the log and the shown messages are checked along with the rows.
 */
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "model/Marker.h"

#include <cmath>

namespace {

// Adds a loaded track and the id of the newest marker row to the model fixture. Many checks read
// the table directly through cell() and typeOf() instead of trusting the object under test.
class MarkerRecord : public ModelFixture {
protected:
    // Stores a track with a frame format and an offset and loads it.
    Track loadedTrackWith(qint64 frameRate, double offset = 0.0) {
        Track t;
        t.trackName = QStringLiteral("Show");
        t.tcFrameRate = frameRate;
        t.tcOffset = offset;
        EXPECT_TRUE(t.StoreNewDBRecord());
        loadTrack(t);
        // The returned copy carries the id given by the store, which tests use to load the track's
        // markers.
        return t;
    }
    // Creation leaves the object's markerUID alone, so this is how a test finds the row it has
    // just made. It must be called before another marker is inserted.
    qint64 lastMarkerId() { return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS")); }
};

// One row of the rounding table: a time in seconds, the frame format, and the time that should be
// stored.
struct RoundingCase {
    double time;
    qint64 frameRate;
    double expected;
};

TEST_F(MarkerRecord, CreationRoundsToAFrameOfTheLoadedTrackAtEveryFormat) {
    // The time is rounded to the nearest whole frame and turned back into seconds. 12.3456 at 25
    // is 308.64 frames, so 309 / 25 = 12.36. 7.49 at 25 is 187.25 frames, so 187 / 25 = 7.48. A
    // rate of 1000 means whole milliseconds.
    const RoundingCase cases[] = {
        {12.3456, 25, 12.36},
        {1.99, 30, 2.0},                    // within half a frame of the next second
        {10.02, 24, 10.0},                  // 0.48 of a frame rounds down
        {10.03, 24, 10.0 + 1.0 / 24.0},     // 0.72 of a frame rounds up
        {0.99, 24, 1.0},
        {5.0004, 1000, 5.0},
        {5.0006, 1000, 5.001},
        {7.49, 25, 7.48},
        {3600.018, 30, 3600.0 + 1.0 / 30.0}, // 0.54 of a frame
        {3600.016, 30, 3600.0},             // 0.48 of a frame,
    };
    for (const RoundingCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 s at %2").arg(c.time).arg(c.frameRate).toStdString());
        // Each row stores and loads a new track, because creation rounds by the loaded track's
        // format.
        loadedTrackWith(c.frameRate);
        Marker m;
        m.markerTypeIndexLookup = 1;
        ASSERT_TRUE(m.CreateMarkerAtTime(c.time));
        EXPECT_NEAR(m.markerPositionSeconds, c.expected, 1e-9);
        // The object and the row must agree, so the rounded time has to be written back to the
        // marker as well as stored.
        EXPECT_DOUBLE_EQ(cell("MARKERS", lastMarkerId(), "POSITION").toDouble(), m.markerPositionSeconds);
    }
}

TEST_F(MarkerRecord, CreationWritesEveryColumnOfTheNewRow) {
    const Track track = loadedTrackWith(25, 3600.0);
    Marker m;
    m.markerTypeIndexLookup = 4;
    m.markerLabel = QStringLiteral("Go 1");
    m.markerFade = 2.5;
    ASSERT_TRUE(m.CreateMarkerAtTime(10.0));
    const qint64 id = lastMarkerId();
    EXPECT_EQ(cell("MARKERS", id, "TRACK_LIST_INDEX_LOOKUP").toLongLong(), track.dbIndexID);
    EXPECT_EQ(cell("MARKERS", id, "MARKER_TYPE_INDEX_LOOKUP").toLongLong(), 4);
    EXPECT_EQ(cell("MARKERS", id, "NOTE").toString(), "Go 1");
    EXPECT_DOUBLE_EQ(cell("MARKERS", id, "FADE").toDouble(), 2.5);
    // These two columns get their own names as text, not an empty value.
    EXPECT_EQ(cell("MARKERS", id, "EXEC_REF").toString(), "EXEC_REF");
    EXPECT_EQ(cell("MARKERS", id, "EXEC_ACTION").toString(), "EXEC_ACTION");
    // The track's offset is copied into the marker's row when the marker is made.
    EXPECT_DOUBLE_EQ(cell("MARKERS", id, "POSITION_OFFSET").toDouble(), 3600.0);
    EXPECT_EQ(cell("MARKERS", id, "M_SELECTED").toString(), "False");
    // The selection is stored as the word "True" or "False", not as a number. The reading side
    // depends on that word.
    EXPECT_EQ(typeOf("MARKERS", id, "M_SELECTED"), "text");
    // These columns must stay NULL. typeOf() tells NULL from an empty text, which comparing the
    // value as a string would not.
    for (const char* c : {"MARKERS_ID", "MARKER_EXPORT_PAGE", "MARKER_EXPORT_EXEC_ID", "MARKER_EXPORT_SEQ_ID",
                          "MARKER_EXPORT_SEQ_NAME", "MARKER_EXPORT_CUE_ID"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(typeOf("MARKERS", id, c), "null");
    }
    EXPECT_EQ(m.markerUID, 0); // the caller learns the row by rebuilding its list
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
    EXPECT_TRUE(logged(QStringLiteral("AddedMarker")));
}

TEST_F(MarkerRecord, APastedSelectedMarkerKeepsItsSelectionAndItsId) {
    loadedTrackWith(30);
    Marker m;
    // The old id stays in the object and does not choose the new row, which is why the row is
    // looked up through lastMarkerId().
    m.markerUID = 77;
    m.mSelected = true;
    ASSERT_TRUE(m.CreateMarkerAtTime(1.0));
    EXPECT_EQ(cell("MARKERS", lastMarkerId(), "M_SELECTED").toString(), "True");
    EXPECT_EQ(m.markerUID, 77);
}

TEST_F(MarkerRecord, AFailedInsertStillMarksTheProjectChanged) {
    loadedTrackWith(30);
    // With the table gone the insert is certain to fail, while the track is still loaded and the
    // rounding can still be done.
    ModuleDatabase::myDB()->execute(QStringLiteral("DROP TABLE MARKERS"));
    Marker m;
    EXPECT_FALSE(m.CreateMarkerAtTime(12.3456));
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_FALSE(logged(QStringLiteral("AddedMarker")));
    // 12.3456 at 30 is 370.368 frames, so 370 / 30 = 12.3333. The time is rounded before the
    // insert is tried and is not put back when it fails.
    EXPECT_NEAR(m.markerPositionSeconds, 12.333333333, 1e-6); // it keeps the rounded time
    EXPECT_EQ(messages.dialog.size(), 1);
}

TEST_F(MarkerRecord, NoMarkerIsMadeWithoutALoadedTrack) {
    // No track is loaded here, so there is nothing to take an id or a frame rate from. Creation
    // must refuse and leave the table empty.
    Marker m;
    EXPECT_FALSE(m.CreateMarkerAtTime(1.0));
    EXPECT_EQ(rowCount("MARKERS"), 0);
}

TEST_F(MarkerRecord, APositionUpdateStoresTheRoundedValueAndTheTracksCurrentOffset) {
    Track track = loadedTrackWith(25, 10.0);
    Marker created;
    ASSERT_TRUE(created.CreateMarkerAtTime(1.0));
    // The created object still has id 0, so it cannot address its row. The copy read from the
    // table can.
    QList<Marker> list = Marker::loadForTrack(track.dbIndexID);
    ASSERT_EQ(list.size(), 1);
    Marker m = list.first();
    // The track's offset changes after the marker was made.
    track.tcOffset = 20.0;
    // Only the row is changed, as loadTrack() is not called again. The 20.0 found below therefore
    // comes from the stored track.
    ASSERT_TRUE(track.UpdateDBRecord());
    m.markerPositionSeconds = 3.01;
    // Creating the marker has already set the flag. Clearing it makes the later check speak for
    // the update alone.
    App().SaveNeeded = false;
    ASSERT_TRUE(m.UpdateDBCurrentPosition());
    // 3.01 at 25 is 75.25 frames, which rounds to 75, or 3.0 s. Unlike creation, the update rounds
    // just the stored value and leaves the object at 3.01.
    EXPECT_DOUBLE_EQ(cell("MARKERS", m.markerUID, "POSITION").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(m.markerPositionSeconds, 3.01);
    EXPECT_DOUBLE_EQ(cell("MARKERS", m.markerUID, "POSITION_OFFSET").toDouble(), 20.0);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(logged(QStringLiteral("^*^*^*^*^*^**^*^*^*^*^*^*^*^*^*^*^*^*^^*MARKER POSITION NOW = 3")));
}

TEST_F(MarkerRecord, EachUpdateWritesOnlyItsOwnColumns) {
    const Track track = loadedTrackWith(30);
    Marker created;
    created.markerTypeIndexLookup = 2;
    created.markerLabel = QStringLiteral("label");
    created.markerFade = 1.0;
    ASSERT_TRUE(created.CreateMarkerAtTime(5.0));
    Marker m = Marker::loadForTrack(track.dbIndexID).first();
    const qint64 id = m.markerUID;
    // These two changes stay in the object. If one of the updates below wrote more than its own
    // column, the checks at the end would find them in the row.
    m.markerLabel = QStringLiteral("not written");
    m.markerPositionSeconds = 99.0;

    m.markerFade = 4.5;
    ASSERT_TRUE(m.UpdateDBMarkerFade());
    m.markerTypeIndexLookup = 6;
    ASSERT_TRUE(m.UpdateDBMarkerType());
    EXPECT_EQ(typeOf("MARKERS", id, "MARKER_TYPE_INDEX_LOOKUP"), "integer");
    m.mSelected = true;
    ASSERT_TRUE(m.UpdateDBSelectionStatus());
    EXPECT_EQ(cell("MARKERS", id, "M_SELECTED").toString(), "True");
    EXPECT_EQ(typeOf("MARKERS", id, "M_SELECTED"), "text");
    // Switching back matters too: clearing the selection must write the word "False" and not leave
    // the old "True" behind.
    m.mSelected = false;
    ASSERT_TRUE(m.UpdateDBSelectionStatus());
    EXPECT_EQ(cell("MARKERS", id, "M_SELECTED").toString(), "False");

    // Fade and type hold their new values, while the note and the position are still those from
    // creation.
    EXPECT_DOUBLE_EQ(cell("MARKERS", id, "FADE").toDouble(), 4.5);
    EXPECT_EQ(cell("MARKERS", id, "MARKER_TYPE_INDEX_LOOKUP").toLongLong(), 6);
    EXPECT_EQ(cell("MARKERS", id, "NOTE").toString(), "label");
    EXPECT_DOUBLE_EQ(cell("MARKERS", id, "POSITION").toDouble(), 5.0);
}

TEST_F(MarkerRecord, AnUpdateOfADeletedRowTouchesNoOtherRow) {
    const Track track = loadedTrackWith(30);
    Marker a, b;
    ASSERT_TRUE(a.CreateMarkerAtTime(1.0));
    ASSERT_TRUE(b.CreateMarkerAtTime(2.0));
    QList<Marker> list = Marker::loadForTrack(track.dbIndexID);
    ASSERT_EQ(list.size(), 2);
    ASSERT_TRUE(ModuleDatabase::dbaRemoveRow(QStringLiteral("MARKERS"), QStringLiteral("ID"), list[0].markerUID));
    // The version is read after the deletion, so a difference later on could only come from the
    // updates.
    const quint64 before = ModuleDatabase::dataVersion();
    App().SaveNeeded = false;
    Marker gone = list[0];
    gone.markerFade = 9.0;
    gone.mSelected = true;
    // An update that matches no row returns false, and it counts as no change: neither the data
    // version nor the save flag moves. An update that ends in an error behaves differently, as the
    // next test shows.
    EXPECT_FALSE(gone.UpdateDBMarkerFade());
    EXPECT_FALSE(gone.UpdateDBSelectionStatus());
    EXPECT_FALSE(gone.UpdateDBCurrentPosition());
    EXPECT_EQ(ModuleDatabase::dataVersion(), before);
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(MarkerRecord, AnUpdateErrorIsShownAndStillMarksTheProjectChanged) {
    const Track track = loadedTrackWith(30);
    Marker created;
    ASSERT_TRUE(created.CreateMarkerAtTime(1.0));
    Marker m = Marker::loadForTrack(track.dbIndexID).first();
    // The trigger makes an UPDATE on this table fail with the text "locked". The row itself
    // exists, so this is a real database error and not a missing row.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON MARKERS BEGIN SELECT RAISE(ABORT, 'locked'); END");
    App().SaveNeeded = false;
    EXPECT_FALSE(m.UpdateDBMarkerFade());
    EXPECT_EQ(messages.standard, QStringList{"DB Error: locked"});
    // After an error the project is marked as changed, although false is returned just as for a
    // deleted row.
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(MarkerRecord, TheListIsTheTracksRowsInPositionOrderWithTheirSelection) {
    const Track track = loadedTrackWith(30);
    // The markers are made out of order so that the sorted result cannot come from the order of
    // insertion. The one at 3.0 is the selected one.
    for (double t : {5.0, 1.0, 3.0}) {
        Marker m;
        m.mSelected = t == 3.0;
        ASSERT_TRUE(m.CreateMarkerAtTime(t));
    }
    Track other;
    ASSERT_TRUE(other.StoreNewDBRecord());
    // A row of another track whose position falls between the others. It must not turn up in the
    // list.
    exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, M_SELECTED) VALUES (?, 2.0, 'true')",
         {QVariant(other.dbIndexID)});
    exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, M_SELECTED) VALUES (?, 4.0, '1')",
         {QVariant(track.dbIndexID)});
    const QList<Marker> list = Marker::loadForTrack(track.dbIndexID);
    ASSERT_EQ(list.size(), 4);
    QList<double> positions;
    for (const Marker& m : list)
        positions << m.markerPositionSeconds;
    EXPECT_EQ(positions, (QList<double>{1.0, 3.0, 4.0, 5.0}));
    // After sorting, index 1 is the marker at 3.0 stored with "True", and index 2 is the row at
    // 4.0 stored with '1'.
    EXPECT_TRUE(list[1].mSelected);
    EXPECT_FALSE(list[2].mSelected); // only the word "True" selects
    EXPECT_EQ(list[0].markerExecRef, "EXEC_REF");
    EXPECT_GT(list[0].markerUID, 0);
}

TEST_F(MarkerRecord, WithoutTheModelViewTheMainWindowAndTheTrackRowAnswer) {
    Track t;
    t.tcFrameRate = 25;
    t.tcOffset = 42.0;
    ASSERT_TRUE(t.StoreNewDBRecord());
    // Without a view, the track id and the frame rate come from the main window. The offset is not
    // among the values set there, so 42.0 has to be read from the track's row.
    ModelServices::setLoadedTrackView(nullptr);
    mainWindow.trackLoaded = true;
    mainWindow.trackId = t.dbIndexID;
    mainWindow.frameRate = 25;
    Marker m;
    ASSERT_TRUE(m.CreateMarkerAtTime(12.3456));
    EXPECT_DOUBLE_EQ(m.markerPositionSeconds, 12.36);
    const qint64 id = lastMarkerId();
    EXPECT_EQ(cell("MARKERS", id, "TRACK_LIST_INDEX_LOOKUP").toLongLong(), t.dbIndexID);
    EXPECT_DOUBLE_EQ(cell("MARKERS", id, "POSITION_OFFSET").toDouble(), 42.0);
}

TEST_F(MarkerRecord, RememberCurrentPositionNotesThePosition) {
    Marker m;
    m.markerPositionSeconds = 8.25;
    // The position is copied into a field of the object, so moving the marker afterwards does not
    // change the note. No stored row is needed.
    m.rememberCurrentPosition();
    m.markerPositionSeconds = 9.0;
    EXPECT_DOUBLE_EQ(m.mSelectedPositionBeforeMove, 8.25);
}

} // namespace

namespace {

TEST_F(MarkerRecord, TimesFromAHandEditedRowAreBroughtIntoTheTimeRange) {
    Track track;
    track.tcFrameRate = 25;
    ASSERT_TRUE(track.StoreNewDBRecord());
    // SQLite keeps 9e999 as an infinity; 1e308 as it is.
    exec("UPDATE TRACK_LIST SET TRACK_OFFSET = 9e999, TRACK_FILE_SECONDARY_OFFSET = -1e308, "
         "PERSISTANT_USER_POSITION = 1e300 WHERE ID = ?",
         {QVariant(track.dbIndexID)});
    exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, FADE) VALUES (?, 1e308, -9e999)",
         {QVariant(track.dbIndexID)});
    exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, FADE) VALUES (?, 2.5, 1.5)",
         {QVariant(track.dbIndexID)});
    // The list is in position order, so the ordinary row comes first although it was inserted
    // second.
    const QList<Marker> list = Marker::loadForTrack(track.dbIndexID);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].markerPositionSeconds, 2.5);
    EXPECT_EQ(list[0].markerFade, 1.5);
    // Values beyond the limit are set to the limit with their sign kept, for huge finite numbers
    // and infinities alike.
    EXPECT_EQ(list[1].markerPositionSeconds, ModuleGlobal::kTimeLimitSeconds);
    EXPECT_EQ(list[1].markerFade, -ModuleGlobal::kTimeLimitSeconds);

    Track read;
    // The same limits apply to the times of the track's own row.
    ASSERT_TRUE(read.LoadRecordFromDB(track.dbIndexID));
    EXPECT_EQ(read.tcOffset, ModuleGlobal::kTimeLimitSeconds);
    EXPECT_EQ(read.trackFileSecondaryOffset, -ModuleGlobal::kTimeLimitSeconds);
    EXPECT_EQ(read.mLastPlayedPosition, ModuleGlobal::kTimeLimitSeconds);
}

TEST_F(MarkerRecord, AMarkerStoredWithIdZeroOrBelowKnowsItsTrack) {
    Track track;
    track.tcOffset = 42.0;
    ASSERT_TRUE(track.StoreNewDBRecord());
    // SQLite accepts 0 and negative ids when they are given explicitly. 0 is also the id of a
    // marker that has not been stored, so the lookup must go by whether the row exists and not by
    // the sign of the id.
    for (qint64 id : {0, -7}) {
        SCOPED_TRACE(id);
        exec("INSERT INTO MARKERS (ID, TRACK_LIST_INDEX_LOOKUP, POSITION) VALUES (?, ?, 1.0)",
             {QVariant(id), QVariant(track.dbIndexID)});
        Marker m;
        m.markerUID = id;
        EXPECT_EQ(m.markerTrackID(), track.dbIndexID);
        EXPECT_EQ(m.markerPositionOffsetSeconds(), 42.0);
    }
}

} // namespace

namespace {

// Markers read straight off the query hold what fromRow makes of the same
// rows, for every storage class a hand-edited project may hold in a column.
TEST_F(MarkerRecord, MarkersReadOffTheQueryEqualThoseMadeFromItsRows) {
    Track track;
    ASSERT_TRUE(track.StoreNewDBRecord());
    // ID, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE, FADE, EXEC_REF, M_SELECTED
    const char* const rows[] = {
        "0, 2.5, 3, 'note', 1.5, 'EXEC_REF', 'True'",
        "-7, 3, 2.9, 5, 0, NULL, 'true'",
        "9007199254740993, '1.5abc', '3x', x'C3A9', '0.5s', x'41', x'54727565'",
        "NULL, x'332E35', NULL, NULL, NULL, 'e', 1",
        "NULL, ' 4e1x', x'37', 'é', -9e999, '', 'False'",
        "NULL, 1e308, 9.3e18, 'x', 'abc', 2.5, NULL",
        "NULL, NULL, -4, '', ' 2 ', 'r', 'True '",
    };
    // The values are pasted into the statement as SQL literals, because binding them would not
    // keep the blob, text and number forms written above. The track id is still bound.
    for (const char* values : rows)
        exec(QStringLiteral(
                 "INSERT INTO MARKERS (ID, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE, FADE, EXEC_REF, "
                 "M_SELECTED, TRACK_LIST_INDEX_LOOKUP) VALUES (") +
                 QString::fromUtf8(values) + QStringLiteral(", ?)"),
             {QVariant(track.dbIndexID)});
    // The expected list is ordered by position like the one from readForTrack(), since the two are
    // compared index by index.
    const RowSetPtr set = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY POSITION"),
        {QVariant(track.dbIndexID)});
    ASSERT_TRUE(set);
    QList<Marker> expected;
    for (set->moveFirst(); !set->afterLastRow(); set->moveNext())
        expected << Marker::fromRow(set->currentRow());
    ASSERT_EQ(expected.size(), std::size(rows));

    QList<Marker> read;
    // The markers are handed over one at a time as rvalues, so the callback can move them into its
    // list without copying.
    ASSERT_TRUE(Marker::readForTrack(track.dbIndexID, [&read](Marker&& m) { read << std::move(m); }));
    ASSERT_EQ(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const Marker& a = read[i];
        const Marker& b = expected[i];
        EXPECT_EQ(a.markerUID, b.markerUID);
        // Bit for bit: NaN never appears, and -0.0 must stay -0.0.
        EXPECT_EQ(std::signbit(a.markerPositionSeconds), std::signbit(b.markerPositionSeconds));
        EXPECT_EQ(a.markerPositionSeconds, b.markerPositionSeconds);
        EXPECT_EQ(a.markerTypeIndexLookup, b.markerTypeIndexLookup);
        EXPECT_EQ(a.markerLabel, b.markerLabel);
        EXPECT_EQ(a.markerFade, b.markerFade);
        EXPECT_EQ(a.markerExecRef, b.markerExecRef);
        EXPECT_EQ(a.mSelected, b.mSelected);
    }
    // A few of the values spelled out, so that both ways cannot drift together.
    const auto byId = [&read](qint64 id) {
        // The result is dereferenced without a check for end(), so the id asked for must be one of
        // those written out in the rows.
        return *std::find_if(read.begin(), read.end(), [id](const Marker& m) { return m.markerUID == id; });
    };
    // This id is 2^53 + 1, which a double cannot hold. It is found only if ids stay 64-bit
    // integers all the way.
    const Marker big = byId(9007199254740993);
    // Text in a number column counts by its leading number: '1.5abc' gives 1.5, '3x' gives 3 and
    // '0.5s' gives 0.5. A blob in a text column is read as UTF-8 text.
    EXPECT_EQ(big.markerPositionSeconds, 1.5);
    EXPECT_EQ(big.markerTypeIndexLookup, 3);
    EXPECT_EQ(big.markerLabel, QStringLiteral("é"));
    EXPECT_EQ(big.markerFade, 0.5);
    EXPECT_EQ(big.markerExecRef, QStringLiteral("A"));
    EXPECT_TRUE(big.mSelected); // the blob holds the word
    const Marker minus = byId(-7);
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(minus.markerTypeIndexLookup, 2);
    EXPECT_EQ(minus.markerLabel, QStringLiteral("5"));
    // The stored word was 'true' in lower case, which does not select.
    EXPECT_FALSE(minus.mSelected);
    // This row was inserted with a NULL id and got one from SQLite, so it is found by its values.
    // The position 1e308 is brought down to the limit, and the fade 'abc' has no leading number
    // and reads as 0.
    EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](const Marker& m) {
        return m.markerPositionSeconds == ModuleGlobal::kTimeLimitSeconds && m.markerFade == 0.0;
    }));
}

TEST_F(MarkerRecord, AFailedMarkerQueryIsShownAndReported) {
    Track track;
    ASSERT_TRUE(track.StoreNewDBRecord());
    exec("DROP TABLE MARKERS");
    // Counts the markers handed to the callback; a failed query must not deliver any.
    int handed = 0;
    EXPECT_FALSE(Marker::readForTrack(track.dbIndexID, [&handed](Marker&&) { ++handed; }));
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(messages.all().size(), 1);
    // value(0) returns an empty string when the list is empty, so a missing message fails the
    // check instead of reading past the end.
    EXPECT_TRUE(messages.all().value(0).startsWith(QStringLiteral("Error: ")))
        << messages.all().value(0).toStdString();
    // loadForTrack() answers a failed query with an empty list, which a caller cannot tell from a
    // track without markers. It is called last so that a further message could not upset the count
    // above.
    EXPECT_TRUE(Marker::loadForTrack(track.dbIndexID).isEmpty());
}

} // namespace
