// The internal marker clipboard, deletion with its confirmation, and the
// commit of a timeline drag.
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QFile>

#include <QTest>

namespace {
// Marker type IDs. In the tests below kVideo is the type that gets locked, by setting its
// MARKER_TYPE_EDITABLE flag to 0.
constexpr qint64 kChoreo = 1;
constexpr qint64 kAudio = 2;
constexpr qint64 kVideo = 3;

// Keeps the order of the stored markers, which is by time and not by creation; the expected lists
// below are therefore ascending.
QList<double> positions(const QList<MarkersFixture::Stored>& markers) {
    QList<double> out;
    for (const auto& m : markers)
        out << m.position;
    return out;
}
} // namespace

TEST_F(MarkersFixture, CopyTakesSelectedMarkersOfEditableTypesOnly) {
    Window1* w = openOnTrack();
    addMarker(2.0, kChoreo, "one", true);
    addMarker(4.0, kAudio, "two", true);
    addMarker(5.0, kVideo, "locked", true);
    addMarker(6.0, kChoreo, "not selected", false);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    // Comes after the markers and the type flag are in place, so that the list and
    // `mMarkersToDraw` are built from both.
    rebuild();
    App().SaveNeeded = false;
    markers().markersClipboardCopyToClipboard();
    const auto& clipboard = w->state().mMarkersClipboard;
    // The size is asserted because the two entries are indexed right after. Of the four markers,
    // the locked one and the unselected one drop out.
    ASSERT_EQ(clipboard.size(), 2);
    // The same objects as the list's, not copies.
    EXPECT_EQ(clipboard[0], w->state().mMarkersToDraw[0]);
    EXPECT_EQ(clipboard[1], w->state().mMarkersToDraw[1]);
    EXPECT_TRUE(w->menuItemEnabled("EditPasteMarker"));
    // Copy writes nothing and takes no snapshot.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(MarkersFixture, PasteKeepsTheSpacingAtThePlayheadAndSelectsOnlyThePasted) {
    Window1* w = openOnTrack(120.0, 25);
    addMarker(2.0, kChoreo, "one", true);
    addMarker(4.0, kAudio, "two", true);
    addMarker(30.0, kChoreo, "other", false);
    rebuild();
    markers().markersClipboardCopyToClipboard();
    setPlayhead(10.0);
    markers().markersClipboardPasteAtPlayhead();
    // The earliest copied marker lands on the playhead and the others keep their distance: the
    // shift is 10 - 2 = 8, so 2 and 4 become 10 and 12.
    EXPECT_EQ(positions(stored()), (QList<double>{2.0, 4.0, 10.0, 12.0, 30.0}));
    EXPECT_EQ(list()->selectedRows(), (QList<int>{2, 3}));
    EXPECT_EQ(rows().at(2).note, "one");
    EXPECT_EQ(rows().at(3).type, "Audio");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->state().mMarkersToDraw[i]->mSelected, i == 2 || i == 3) << i;
    // The index goes from -1 to 0: one snapshot for the whole paste, not one for each marker, so a
    // single undo can take it back.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    // A second paste measures from the first paste's times.
    setPlayhead(20.0);
    markers().markersClipboardPasteAtPlayhead();
    EXPECT_EQ(positions(stored()), (QList<double>{2.0, 4.0, 10.0, 12.0, 20.0, 22.0, 30.0}));
    EXPECT_EQ(list()->selectedRows(), (QList<int>{4, 5}));
}

TEST_F(MarkersFixture, PasteNearTheEndStopsAtTheClipLength) {
    openOnTrack(60.0);
    addMarker(1.0, kChoreo, "", true);
    addMarker(3.0, kChoreo, "", true);
    rebuild();
    markers().markersClipboardCopyToClipboard();
    setPlayhead(59.0);
    markers().markersClipboardPasteAtPlayhead();
    // The shift is 59 - 1 = 58, which would put the second marker at 61. It is held at the clip
    // length of 60, so the spacing shrinks from 2 s to 1 s.
    EXPECT_EQ(positions(stored()), (QList<double>{1.0, 3.0, 59.0, 60.0}));
}

TEST_F(MarkersFixture, PasteWhileThePlayerKnowsNoDurationKeepsTheMarkersApart) {
    Window1* w = openOnTrack(60.0);
    addMarker(1.0, kChoreo, "", true);
    addMarker(3.0, kChoreo, "", true);
    rebuild();
    markers().markersClipboardCopyToClipboard();
    setPlayhead(10.0);
    // The player is still opening its media (or lost it): no duration.
    player(MoviePlayerRole::Primary)->mDuration = 0.0;
    EXPECT_DOUBLE_EQ(markers().markerPositionLimit(), 60.0); // the probed duration
    // With the probed duration gone as well, no length is known and the limit becomes 0.
    w->state().LoadedTrack->trackFilePrimaryProbeDuration = 0.0;
    EXPECT_DOUBLE_EQ(markers().markerPositionLimit(), 0.0);
    // A limit of 0 has to mean "no limit" here. Taken as a real end, it would push both markers
    // onto the same place instead of 10 and 12.
    markers().markersClipboardPasteAtPlayhead();
    EXPECT_EQ(positions(stored()), (QList<double>{1.0, 3.0, 10.0, 12.0}));
}

TEST_F(MarkersFixture, PasteGoesToTheTrackLoadedNow) {
    Window1* w = openOnTrack();
    addMarker(2.0, kChoreo, "copied", true);
    rebuild();
    markers().markersClipboardCopyToClipboard();
    // `stored()` reads the markers of the track in `trackId`, so the first ID is kept to look at
    // that track again at the end.
    const qint64 first = trackId;
    const QString file = media.file("other.wav");
    // Creates an empty file, so that the path exists when the track is loaded; the temporary QFile
    // closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    trackId = addTrack("Other", 2, file, 90.0, 25);
    w->tracks().LoadTrackIntoWindow1(trackId, 0.0);
    setPlayhead(7.0);
    markers().markersClipboardPasteAtPlayhead();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_DOUBLE_EQ(stored().first().position, 7.0);
    EXPECT_EQ(stored().first().note, "copied");
    trackId = first;
    // The first track still has its one marker: the paste neither moved it nor added to it.
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(MarkersFixture, CutDeletesWithoutAskingAndUndoBringsTheMarkersBack) {
    openOnTrack();
    addMarker(2.0, kChoreo, "a", true);
    addMarker(4.0, kAudio, "b", false);
    addMarker(6.0, kChoreo, "c", true);
    rebuild();
    // Unlike the Delete key, cutting asks no question; the markers stay available in the
    // clipboard.
    markers().markersClipboardCutToClipboard1();
    EXPECT_TRUE(entries.messages.isEmpty());
    EXPECT_EQ(positions(stored()), QList<double>{4.0});
    EXPECT_EQ(window->state().mMarkersClipboard.size(), 2);
    markers().Undo_FromStack();
    EXPECT_EQ(positions(stored()), (QList<double>{2.0, 4.0, 6.0}));
    // The cut markers can still be pasted.
    setPlayhead(50.0);
    markers().markersClipboardPasteAtPlayhead();
    // The clipboard still holds the markers from 2.0 and 6.0, so the shift is 48 and they land at
    // 50 and 54.
    EXPECT_EQ(positions(stored()), (QList<double>{2.0, 4.0, 6.0, 50.0, 54.0}));
}

TEST_F(MarkersFixture, DeleteKeyAsksAndSkipsLockedMarkers) {
    openOnTrack();
    addMarker(2.0, kChoreo, "a", true);
    addMarker(4.0, kVideo, "locked", true);
    addMarker(6.0, kAudio, "c", true);
    addMarker(8.0, kAudio, "d", false);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    // Row 1 is taken as the last clicked row. After the deletion the list holds 4.0 and 8.0, so
    // row 1 is then the marker at 8.0, which becomes the selected one.
    list()->mRow = 1;
    entries.messageAnswers = {"ActionButton"};
    // Sent as a real key event, so the list's own key handling is tested along with the deletion.
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(entries.messages.size(), 1);
    const MessageDialogRequest& asked = entries.messages.first();
    EXPECT_EQ(asked.message, "Delete Markers");
    // The question counts the selected markers, the locked one included, so it says 3 although two
    // are deleted.
    EXPECT_EQ(asked.explanation, "Do you want to delete 3 markers?");
    EXPECT_EQ(asked.actionButton.caption, "Delete");
    EXPECT_FALSE(asked.alternateActionButton.visible);
    EXPECT_TRUE(asked.cancelButton.visible);
    EXPECT_EQ(positions(stored()), (QList<double>{4.0, 8.0}));
    // The row now at the last clicked place is the only selected one.
    EXPECT_EQ(list()->selectedRows(), QList<int>{1});
    EXPECT_EQ(stored().at(1).selected, "True");
    EXPECT_EQ(stored().at(0).selected, "False");
}

TEST_F(MarkersFixture, DeleteDialogForOneMarkerAndItsCancel) {
    openOnTrack();
    addMarker(2.0, kChoreo, "a", true);
    addMarker(4.0, kChoreo, "b", false);
    rebuild();
    // An empty answer must count as a refusal, just like the cancel button.
    for (const char* answer : {"CancelButton", ""}) {
        SCOPED_TRACE(answer);
        entries.messages.clear();
        entries.messageAnswers = {QString::fromLatin1(answer)};
        // False means that nothing was deleted; the confirmed deletion below returns true. A
        // refusal also leaves no undo snapshot.
        EXPECT_FALSE(markers().ListboxMarkers_KeyDown(127));
        ASSERT_EQ(entries.messages.size(), 1);
        EXPECT_EQ(entries.messages.first().message, "Delete Marker");
        EXPECT_EQ(entries.messages.first().explanation, "Do you want to delete 1 marker?");
        EXPECT_EQ(stored().size(), 2);
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    }
    entries.messageAnswers = {"ActionButton"};
    EXPECT_TRUE(markers().ListboxMarkers_KeyDown(8)); // Backspace
    EXPECT_EQ(positions(stored()), QList<double>{4.0});
}

TEST_F(MarkersFixture, DeleteWithNothingSelectedAsksNothingAndPassesTheKeyOn) {
    openOnTrack();
    addMarker(2.0, kChoreo);
    rebuild();
    EXPECT_FALSE(markers().ListboxMarkers_KeyDown(127));
    EXPECT_TRUE(entries.messages.isEmpty());
    // Keys the list does not answer (a digit: a marker-type key) go on.
    EXPECT_FALSE(markers().ListboxMarkers_KeyDown('1'));
}

TEST_F(MarkersFixture, DragCommitClampsEachMarkerAndSkipsLockedOnes) {
    Window1* w = openOnTrack(60.0, 25);
    addMarker(2.0, kChoreo);
    addMarker(50.0, kAudio);
    addMarker(30.0, kVideo);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    w->state().mMarkersToMove.clear();
    for (const auto& m : w->state().mMarkersToDraw) {
        // The drag distance is added to the remembered position, so each marker must remember its
        // start before the commit.
        m->rememberCurrentPosition();
        w->state().mMarkersToMove << m;
    }
    EXPECT_TRUE(markers().MarkersHaveUpdatedToDB(15.0));
    // Each marker is limited on its own: 2 + 15 = 17, while 50 + 15 = 65 stops at 60. The locked
    // marker stays at 30.
    EXPECT_EQ(positions(stored()), (QList<double>{17.0, 30.0, 60.0}));
    // The second drag must start from the new positions. Without this the marker now at 60 would
    // be measured from 50 and end at 30 instead of 40.
    for (const auto& m : w->state().mMarkersToDraw)
        m->rememberCurrentPosition();
    EXPECT_TRUE(markers().MarkersHaveUpdatedToDB(-20.0));
    EXPECT_EQ(positions(stored()), (QList<double>{0.0, 30.0, 40.0}));
}
