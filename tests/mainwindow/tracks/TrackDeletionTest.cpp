// Deleting tracks from the track list.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "model/Track.h"

#include <QItemSelectionModel>
#include <QTest>

// Checks what deleting selected tracks does to the confirmation text, the TRACK_LIST and MARKERS
// rows, the track loaded afterwards, the undo index and the save flag. Tracks are written to the
// database before the window opens, so that the list shows them from the start. A test then
// selects rows without clicking them and calls Process_DeleteTrackSelectedRow. Where a question is
// expected, its answer has to be queued in dialogs.answers first, because the call asks and acts
// in one go.
class TrackDeletion : public TracksFixture {
protected:
    // n tracks "T0" ... with one film each and k markers on track i.
    QList<qint64> makeTracks(int n) {
        // Track i sits at sorting number i + 1 and, as the inner loop includes k = i, gets i + 1
        // markers: T0 has one at 1.0, T2 has three at 1.0, 2.0 and 3.0. The counts all differ, so
        // a test can tell whose markers were counted or removed.
        QList<qint64> ids;
        for (int i = 0; i < n; ++i) {
            ids << addMediaTrack(QStringLiteral("T%1").arg(i), i + 1,
                                 mediaFile(QStringLiteral("t%1.mov").arg(i)));
            for (int k = 0; k <= i; ++k)
                addMarker(ids.last(), k + 1.0);
        }
        return ids;
    }
    // Goes through the selection model instead of the mouse, so the loaded track stays as it is.
    // The window must be open. Each row is added with Select after one clear, which lets rows that
    // are not neighbours add up.
    void selectRows(const QList<int>& rows) {
        lbSourceList* list = window->form().lbSources;
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Empty filters make this count the whole table, not the rows the list shows.
    qint64 tracksLeft() const { return ModuleDatabase::dbaReturnRowCount("TRACK_LIST", {}, {}); }
};

TEST_F(TrackDeletion, ConfirmationForOneTrackCountsThatTracksMarkers) {
    const QList<qint64> ids = makeTracks(3);
    Window1* w = openWindow();
    // Opening the window loads the first track, so T0 is the loaded one while T2 gets selected
    // below.
    ASSERT_EQ(w->state().LoadedTrack->dbIndexID, ids[0]);
    // The selected track is not the loaded one: its own 3 markers count.
    selectRows({2});
    dialogs.answers.enqueue("CancelButton");
    w->form().lbSources->Process_DeleteTrackSelectedRow();
    ASSERT_EQ(dialogs.questions.size(), 1);
    const MessageDialogRequest& q = dialogs.questions.first();
    // T2 was made with i = 2 and so has 2 + 1 = 3 markers. Counting for the loaded T0 would give
    // 1.
    EXPECT_EQ(q.message, "Permanently delete track and 3 markers?");
    EXPECT_EQ(q.explanation, "Do you want to delete track 'T2' and its 3 Markers? THIS CANNOT BE UNDONE");
    EXPECT_EQ(q.actionButton.caption, "Delete");
    EXPECT_TRUE(q.actionButton.visible);
    EXPECT_TRUE(q.cancelButton.visible);
    EXPECT_EQ(q.cancelButton.caption, "Cancel");
    EXPECT_FALSE(q.alternateActionButton.visible);
    EXPECT_EQ(q.alternateActionButton.caption, "not visible");
}

TEST_F(TrackDeletion, ConfirmationForSeveralTracks) {
    makeTracks(4);
    Window1* w = openWindow();
    // Row 2 is left out on purpose: the 3 in the question has to be the number of selected rows,
    // as the span from 0 to 3 would give 4.
    selectRows({0, 1, 3});
    dialogs.answers.enqueue("CancelButton");
    w->form().lbSources->Process_DeleteTrackSelectedRow();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions.first().message, "Delete 3 Tracks?");
    EXPECT_EQ(dialogs.questions.first().explanation,
              "Do you want to delete 3 Tracks and Vardelos? THIS CANNOT BE UNDONE");
}

TEST_F(TrackDeletion, CancelOrNoAnswerChangesNothing) {
    const QList<qint64> ids = makeTracks(3);
    Window1* w = openWindow();
    // Both passes share one window and one set of tracks, which works only as long as the first
    // pass has changed nothing.
    for (const char* answer : {"CancelButton", ""}) {
        SCOPED_TRACE(answer);
        selectRows({1, 2});
        // Holding the pointer lets the last check compare identity: a reload of the same track
        // would give another Track object and fail, even with the same ID.
        const std::shared_ptr<Track> loaded = w->state().LoadedTrack;
        dialogs.answers.enqueue(answer);
        w->form().lbSources->Process_DeleteTrackSelectedRow();
        EXPECT_EQ(tracksLeft(), 3);
        EXPECT_EQ(markerCount(ids[2]), 3);
        EXPECT_EQ(w->form().lbSources->rowCount(), 3);
        EXPECT_EQ(w->form().lbSources->selectedRowIndexes(), QList<int>({1, 2}));
        EXPECT_EQ(w->state().LoadedTrack, loaded);
    }
}

TEST_F(TrackDeletion, NothingSelectedAsksNothing) {
    makeTracks(2);
    Window1* w = openWindow();
    w->form().lbSources->clearSelection();
    w->form().lbSources->Process_DeleteTrackSelectedRow();
    // No answer was queued either; with an empty selection the call has to return before it gets
    // to the dialog.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(tracksLeft(), 2);
}

TEST_F(TrackDeletion, TheNextTrackShownFollowsTheLastClickedRow) {
    // The row shown is mRow, cut down to the last row left. With 5 tracks, mRow 2 and row 2
    // deleted, row 2 now holds track 3. With mRow 4 and row 4 deleted, 4 rows are left, so row 3
    // is shown. With 6 tracks and rows 2 to 5 deleted, mRow 5 becomes row 1. In the last case mRow
    // is 0, so track 0 is shown although row 3 was deleted.
    const struct {
        int tracks;
        qint64 mRow;
        QList<int> deleted;
        // The index, among the tracks made, of the track shown afterwards.
        int shownTrack;
        int shownRow;
    } cases[] = {
        {5, 2, {2}, 3, 2},          {5, 4, {4}, 3, 3}, {5, 4, {1, 2, 3, 4}, 0, 0},
        {6, 5, {2, 3, 4, 5}, 1, 1}, {5, 0, {3}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.deleted.begin(), c.deleted.end())));
        // The cases share one database, so both tables are emptied and the old window is destroyed
        // before the next tracks are made and read by a new window.
        ModuleDatabase::RemoveAllRows("TRACK_LIST", {}, {});
        ModuleDatabase::RemoveAllRows("MARKERS", {}, {});
        destroyWindow();
        const QList<qint64> ids = makeTracks(c.tracks);
        Window1* w = openWindow();
        lbSourceList* list = w->form().lbSources;
        // Set by hand, since selectRows does not click and mRow stands for the last clicked row.
        list->mRow = c.mRow;
        selectRows(c.deleted);
        // Cleared after the setup, so that a true flag at the end can come only from the deletion.
        App().SaveNeeded = false;
        // Any value other than -1 would do; it makes the reset visible.
        ModuleUndoStack::undoStackIndex = 4;
        dialogs.answers.enqueue("ActionButton");
        list->Process_DeleteTrackSelectedRow();

        EXPECT_EQ(tracksLeft(), c.tracks - c.deleted.size());
        // Deleted tracks lose all their markers, the others keep their i + 1.
        for (int i = 0; i < c.tracks; ++i)
            EXPECT_EQ(markerCount(ids[i]), c.deleted.contains(i) ? 0 : i + 1) << "track " << i;
        EXPECT_EQ(list->rowCount(), c.tracks - c.deleted.size());
        EXPECT_EQ(w->state().LoadedTrack->dbIndexID, ids[c.shownTrack]);
        EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, ids[c.shownTrack]);
        EXPECT_EQ(list->selectedRowIndexes(), QList<int>({c.shownRow}));
        // Column 0 numbers the rows that are left: in the first case track 3 moves up to row 2 and
        // reads "3.".
        EXPECT_EQ(list->cellText(c.shownRow, 0), QString::number(c.shownRow + 1) + ".");
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
        // The deletion has to be saved like any change.
        EXPECT_TRUE(App().SaveNeeded);
    }
}

TEST_F(TrackDeletion, DeletingTheOnlyTrackLeavesTheEmptyState) {
    const QList<qint64> ids = makeTracks(1);
    // A stray marker row of no track goes too.
    addMarker(ids[0] + 50, 1.0);
    Window1* w = openWindow();
    Window1Form& f = w->form();
    f.lbSources->selectOnlyRow(0);
    ModuleUndoStack::undoStackIndex = 3;
    App().SaveNeeded = true;
    dialogs.answers.enqueue("ActionButton");
    f.lbSources->Process_DeleteTrackSelectedRow();

    EXPECT_EQ(tracksLeft(), 0);
    // Counted without a filter, so the stray row, which belongs to no track, has to be gone as
    // well.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount("MARKERS", {}, {}), 0);
    EXPECT_EQ(f.lbSources->rowCount(), 0);
    EXPECT_TRUE(f.LabelAddTracksHint->isVisible());
    // The empty state is a Track with ID 0, not a null pointer, so code that reads LoadedTrack
    // still finds an object.
    ASSERT_TRUE(w->state().LoadedTrack);
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, 0);
    EXPECT_TRUE(w->state().mMarkersToDraw.isEmpty());
    EXPECT_EQ(f.ListboxMarkers->rowCount(), 0);
    EXPECT_FALSE(f.canvasTimeline1->isVisible());
    EXPECT_EQ(f.UITrackProgressLabels1->TrackLabel, "");
    EXPECT_EQ(f.UITrackProgressLabels1->mDurationSeconds, 0.0);
    // All four players are given the silence file in place of the deleted track's media.
    for (FakeMoviePlayer* p : {primary(), secondary(), tertiary(), routed()})
        EXPECT_EQ(p->file(), SilenceFile::path());
    // The views are parked far outside the visible area.
    for (FakeMoviePlayer* p : {primary(), secondary(), tertiary()})
        EXPECT_EQ(p->view()->pos(), QPoint(-10000, -10000));
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    // An untitled project without tracks has nothing left to save.
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(TrackDeletion, DeletingTheLastTrackOfAProjectFileKeepsItToSave) {
    makeTracks(2);
    // The project file name is what sets this case apart from the one before: there the flag goes
    // from true to false, here from false to true.
    ModuleGlobal::globalDbFile = media.file("Show.vdlop");
    Window1* w = openWindow();
    w->form().lbSources->selectAll();
    App().SaveNeeded = false;
    dialogs.answers.enqueue("ActionButton");
    w->form().lbSources->Process_DeleteTrackSelectedRow();
    EXPECT_EQ(tracksLeft(), 0);
    // The file still holds the tracks until it is saved.
    EXPECT_TRUE(App().SaveNeeded);
}
