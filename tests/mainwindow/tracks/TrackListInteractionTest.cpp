// Clicks, double-clicks, keys, the context menu and the buttons of the track list.
#include "controls/IconAddTrack.h"
#include "controls/IconEdit.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/tracks/Container_SourceListButtons.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>

using namespace ModuleGlobal;

// Drives the track list both with real mouse and key events and by calling the Window1Tracks
// handlers directly, the latter where the return value matters. Rows are reached by their pixel
// position. Players, dialogs and the track editor are the fixture's own recorders, so a test reads
// opener.openings or dialogs.questions to see what would have opened.
class TrackListInteraction : public TracksFixture {
protected:
    // Rows are 25 pixels high and 12 is about half of that: row 1 is hit at y = 37. A row number
    // beyond the last one gives a point in the empty space below.
    QPoint rowCentre(int row) const { return QPoint(100, row * 25 + 12); }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        // The viewport, not the list widget itself, receives mouse events in a Qt item view.
        QTest::mouseClick(window->form().lbSources->viewport(), button, modifiers, rowCentre(row));
    }
    // The position stored in the track's database row, as opposed to the playhead held in the
    // window's state.
    double remembered(qint64 id) const { return trackColumn(id, "PERSISTANT_USER_POSITION").toDouble(); }
};

TEST_F(TrackListInteraction, AClickStoresTheLeftTracksPositionAndComingBackRestoresIt) {
    // With this on, a track would start at 0 and the restored 12.5 could not be seen.
    mPreferences->pSkipToStartOnTrackChange = false;
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_EQ(w->state().mCurrentTrack_DB_IndexID, a);
    w->transport().UpdateMoviePosition(12.5);

    click(1);
    // The position is written for the track being left, at the moment another one is chosen.
    EXPECT_EQ(remembered(a), 12.5);
    EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, b);
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, b);
    EXPECT_EQ(f.lbSources->mRow, 1);
    EXPECT_EQ(f.lbSources->selectedRowIndexes(), QList<int>({1}));
    // Fired by hand instead of waiting for it; the playhead is read only after the timer has run.
    f.TimerDrawTimelineBuffer->fire();
    // B has no stored position yet, so it starts at 0 and does not take over A's 12.5.
    EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 0.0);

    w->transport().UpdateMoviePosition(7.0);
    click(0);
    EXPECT_EQ(remembered(b), 7.0);
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
    f.TimerDrawTimelineBuffer->fire();
    // A's stored 12.5 is back, although B was left at 7.0 in between.
    EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 12.5);
    EXPECT_EQ(primary()->position(), 12.5);
}

TEST_F(TrackListInteraction, WithSkipToStartTheTrackStartsAtZeroButItsPositionIsKept) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    w->transport().UpdateMoviePosition(12.5);
    click(1);
    // Coming back to A leaves B. A's own row must not be overwritten by the start at zero.
    click(0);
    w->form().TimerDrawTimelineBuffer->fire();
    EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
    EXPECT_EQ(remembered(a), 12.5);
}

TEST_F(TrackListInteraction, AFirstClickWithoutACurrentTrackWritesNothing) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    // ID 0 means that there is no current track, so the position 3.0 set next has no row to go to.
    w->state().mCurrentTrack_DB_IndexID = 0;
    w->transport().UpdateMoviePosition(3.0);
    App().SaveNeeded = false;
    click(1);
    EXPECT_EQ(remembered(a), 0.0);
    EXPECT_EQ(remembered(b), 0.0);
    // Nothing was written, so choosing a track alone must not mark the project as changed.
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, b);
}

TEST_F(TrackListInteraction, ModifiedAndContextClicksOnlyRecordTheTime) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool contextual;
    } cases[] = {{Qt::ControlModifier, false},
                 {Qt::MetaModifier, false},
                 {Qt::ShiftModifier, false},
                 {Qt::NoModifier, true}};
    for (const auto& c : cases) {
        const qsizetype times = list->mouseDownTime.size();
        // Called directly to see the return value: false leaves the press to the list, which then
        // does its own selecting. The position is that of row 1, so a plain click there would load
        // B.
        EXPECT_FALSE(w->tracks().lbSources_MouseDown(10, rowCentre(1).y(), c.modifiers, c.contextual));
        // The time is recorded even for these presses, as the double-click test depends on it.
        EXPECT_EQ(list->mouseDownTime.size(), times + 1);
        EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, a);
        EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
    }
    // A Ctrl click adds the row to the selection and loads nothing.
    click(1, Qt::ControlModifier);
    // Row 0 was already selected when the window opened, so the Ctrl click makes it two.
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({0, 1}));
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
}

TEST_F(TrackListInteraction, APressBelowTheLastRowIsTakenAndChangesNothing) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    list->selectAll();
    App().SaveNeeded = false;
    // With 25 pixel rows, y = 300 is row 12, while the two rows end at y = 50. True means the
    // press is taken, so the list does not get to clear the selection.
    EXPECT_TRUE(w->tracks().lbSources_MouseDown(10, 300, Qt::NoModifier, false));
    // The same through a real click, at y = 7 * 25 + 12 = 187.
    click(7);
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({0, 1}));
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(TrackListInteraction, APressOnAnEmptyListIsLeftToTheList) {
    Window1* w = openWindow();
    // Any press on an empty list is below the last row too, but here the answer is false: the
    // check for no rows has to win over the one for empty space.
    EXPECT_FALSE(w->tracks().lbSources_MouseDown(10, 10, Qt::NoModifier, false));
    EXPECT_EQ(w->form().lbSources->mouseDownTime.size(), 1);
}

TEST_F(TrackListInteraction, DoubleClickTestLooksAtTheSubSecondRemainderOnly) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // Only the milliseconds within the second count: 1100 leaves 100 and opens, 2500 leaves 500
    // and does not. Remainders of 50 and 100 pass, 200 is already too long.
    const struct {
        int msAgo;
        bool opens;
    } cases[] = {{200, false}, {1100, true}, {50, true}, {2500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msAgo);
        opener.openings.clear();
        // The window system's times: the double-click's, and a press before it.
        list->mouseEventTime = 100000;
        list->mouseDownTime << list->mouseEventTime - c.msAgo;
        w->tracks().lbSources_DoubleClick();
        // Counted rather than compared with an empty list: comparing two empty QList<bool> can
        // hand memcmp a null pointer, which the undefined-behaviour checks stop on.
        EXPECT_EQ(opener.openings.count(true), c.opens ? 1 : 0);
        EXPECT_EQ(opener.openings.size(), c.opens ? 1 : 0);
    }
}

TEST_F(TrackListInteraction, ADoubleClickLoadsTheRowAndEditsItPausedHoweverLongTheLoadTakes) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    QWidget* rows = w->form().lbSources->viewport();
    // A quick load, and one slower than the double-click test's limit: the
    // second press loads the row before the double-click is handled, and the
    // user's pace, not the load, decides.
    for (const int loadMs : {0, 400}) {
        SCOPED_TRACE(loadMs);
        // Goes back to A, so that in the second pass too the click on row 1 has a track to load.
        click(0);
        opener.openings.clear();
        w->transport().TransportController(TransportControlPlay);
        // Makes the fake player's open take this long, which stands in for a slow file.
        primary()->openTakesMs = loadMs;
        // What Qt delivers for a double-click: press, release, double-click,
        // release. The second press never comes as a press of its own. A hand
        // leaves some 300 ms between the clicks (the events' own times), well
        // inside the desktop's double-click interval.
        click(1);
        QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, rowCentre(1), 300);
        QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, rowCentre(1));
        // Reset at once, so the click that starts the next pass is not slowed down.
        primary()->openTakesMs = 0;
        EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, b);
        EXPECT_EQ(w->state().LoadedTrack->dbIndexID, b);
        EXPECT_EQ(w->form().lbSources->mRow, 1);
        // Playback was started before the clicks, so false here shows that it was stopped.
        EXPECT_FALSE(w->state().mIsPlaying);
        // Exactly one opening, with true for editing an existing track; New Track opens with
        // false.
        EXPECT_EQ(opener.openings, QList<bool>({true}));
    }
}

TEST_F(TrackListInteraction, EditStepsOpenNothingOnAnEmptyList) {
    Window1* w = openWindow();
    // There is neither a row to edit nor an earlier press to measure against.
    w->tracks().lbSources_DoubleClick();
    w->tracks().lbSources_DoubleClick();
    EXPECT_TRUE(opener.openings.isEmpty());
}

TEST_F(TrackListInteraction, ContextMenuOffersTheSameItemsWheneverTheListHasRows) {
    Window1* w = openWindow();
    QMenu empty;
    // False means no menu is to be shown, and the menu passed in stays empty.
    EXPECT_FALSE(w->tracks().lbSources_ConstructContextualMenu(empty, 0, 0));
    EXPECT_TRUE(empty.actions().isEmpty());
    addTrack("A", 1);
    // addTrack writes only to the database; the window is already open, so the list has to be read
    // again.
    w->form().lbSources->LoadListboxFromDB();
    QMenu menu;
    // y = 500 is far below the single row: what counts is that the list has rows, not what lies
    // under the pointer.
    ASSERT_TRUE(w->tracks().lbSources_ConstructContextualMenu(menu, 5, 500));
    QStringList items;
    for (QAction* a : menu.actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"Delete...", "-", "Edit Track...", "Frame Rate"}));
    QStringList rates;
    // Relies on Frame Rate being the last item, which the check above has confirmed; other actions
    // have no submenu.
    for (QAction* a : menu.actions().last()->menu()->actions())
        rates << a->text();
    EXPECT_EQ(rates, QStringList({"24 fps", "25 fps", "30 fps", "1/100 seconds"}));
}

TEST_F(TrackListInteraction, MenuItemsDeleteAndEdit) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // A context click selects the row under it but keeps the current track.
    click(1, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, a);
    EXPECT_TRUE(w->tracks().lbSources_ContextualMenuAction("Edit Track..."));
    // The editor opens although the selected row B is not the current track, and A stays current.
    EXPECT_EQ(opener.openings, QList<bool>({true}));
    EXPECT_EQ(w->state().mCurrentTrack_DB_IndexID, a);
    // Selected again, so that Delete works on B whatever the edit step left behind.
    list->selectOnlyRow(1);
    dialogs.answers.enqueue("ActionButton");
    EXPECT_TRUE(w->tracks().lbSources_ContextualMenuAction("Delete..."));
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(list->rowCount(), 1);
    // An unknown item is reported as handled as well.
    EXPECT_TRUE(w->tracks().lbSources_ContextualMenuAction("Something else"));
}

TEST_F(TrackListInteraction, FrameRateItemsWriteTheSelectedRowsAndReloadTheLoadedTrack) {
    // The first three labels are stored as the number they show; the last one is stored as 1000,
    // so the value cannot be read off the label.
    const struct {
        const char* item;
        qint64 stored;
    } cases[] = {{"24 fps", 24}, {"25 fps", 25}, {"30 fps", 30}, {"1/100 seconds", 1000}};
    // All three start at 25. The "25 fps" case still proves a write, because the pass before it
    // has left B and C at 24.
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"), {}, {}, 60.0, 25);
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"), {}, {}, 60.0, 25);
    const qint64 c = addMediaTrack("C", 3, mediaFile("c.mov"), {}, {}, 60.0, 25);
    const qint64 marker = addMarker(b, 1.234);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.item);
        list->clearSelection();
        // Rows 1 and 2 are B and C, so the loaded track A is not among the rows to change.
        for (int row : {1, 2})
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w->transport().TransportController(TransportControlPlay);
        // Keeps the old Track alive, so a newly read one cannot get the same address and the
        // comparison below is reliable.
        const std::shared_ptr<Track> before = w->state().LoadedTrack;
        EXPECT_TRUE(w->tracks().lbSources_ContextualMenuAction(QString::fromLatin1(k.item)));
        // A is loaded but not selected, and the rate goes by the selection.
        EXPECT_EQ(trackColumn(a, "TRACK_FRAME_RATE").toLongLong(), 25);
        EXPECT_EQ(trackColumn(b, "TRACK_FRAME_RATE").toLongLong(), k.stored);
        EXPECT_EQ(trackColumn(c, "TRACK_FRAME_RATE").toLongLong(), k.stored);
        EXPECT_FALSE(w->state().mIsPlaying);
        // The loaded track A is read again from its row.
        EXPECT_NE(w->state().LoadedTrack, before);
        EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
        // Marker positions are kept in seconds, so a new frame rate must not move or round them:
        // 1.234 has to come back exactly.
        EXPECT_EQ(ModuleDatabase::dbaSingleDoubleQuery("MARKERS", "ID", marker, "POSITION", {}), 1.234);
    }
    // The loaded track's own row: the window follows the new rate.
    list->selectOnlyRow(0);
    w->tracks().lbSources_ContextualMenuAction("24 fps");
    // The row is written before the reload; in the other order the window would still show the old
    // rate.
    EXPECT_EQ(w->state().LoadedTrack->tcFrameRate, 24);
    EXPECT_EQ(w->form().LabelFPS->text(), "24 FPS");
}

TEST_F(TrackListInteraction, FrameRateValuesAreBoundNotSpliced) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"), {}, {}, 60.0, 25);
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"), {}, {}, 60.0, 25);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // A row tag that reads as SQL selects no row at all.
    list->item(1, 0)->setData(Qt::UserRole, QStringLiteral("0 OR 1=1"));
    list->selectOnlyRow(1);
    w->tracks().FrameRateChange(30);
    EXPECT_EQ(trackColumn(a, "TRACK_FRAME_RATE").toLongLong(), 25);
    EXPECT_EQ(trackColumn(b, "TRACK_FRAME_RATE").toLongLong(), 25);
}

TEST_F(TrackListInteraction, FrameRateWithNoRowSelectedStillPausesAndReloads) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"), {}, {}, 60.0, 25);
    Window1* w = openWindow();
    // Without a selection there is no row to write, yet the pause and the reload must not depend
    // on having one.
    w->form().lbSources->clearSelection();
    w->transport().TransportController(TransportControlPlay);
    const std::shared_ptr<Track> before = w->state().LoadedTrack;
    w->tracks().FrameRateChange(24);
    EXPECT_EQ(trackColumn(a, "TRACK_FRAME_RATE").toLongLong(), 25);
    EXPECT_FALSE(w->state().mIsPlaying);
    // Another Track object shows that the loaded track was read again, even though its rate is
    // still 25.
    EXPECT_NE(w->state().LoadedTrack, before);
}

TEST_F(TrackListInteraction, ArrowKeysMoveTheMarkerListNotTheTrackList) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    addMarker(a, 1.0);
    addMarker(a, 2.0);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    lbMarkersList* markers = w->form().ListboxMarkers;
    // The keys are sent to the track list, which has to pass them on to the markers.
    list->setFocus();
    // No marker is selected at first. The first Down therefore selects marker 0 and the second
    // marker 1.
    ASSERT_EQ(markers->selectedRowIndex(), -1);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(markers->selectedRowIndex(), 1);
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({0}));
    EXPECT_EQ(w->state().LoadedTrack->dbIndexID, a);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(markers->selectedRowIndex(), 0);
    // The track selection stays on row 0 throughout, so stepping through markers never switches
    // tracks.
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({0}));
}

TEST_F(TrackListInteraction, ButtonsUnderTheList) {
    Window1* w = openWindow();
    Container_SourceListButtons* buttons = w->form().Container_SourceListButtons1;
    EXPECT_EQ(buttons->IconAdd1->geometry(), QRect(20, 6, 124, 18));
    EXPECT_EQ(buttons->IconEdit1->geometry(), QRect(163, 6, 58, 18));
    // Edit on an empty list opens nothing; New Track works without tracks.
    buttons->IconEdit1_Pressed();
    EXPECT_TRUE(opener.openings.isEmpty());
    QTest::mouseClick(buttons->IconAdd1, Qt::LeftButton);
    // False asks for a new track.
    EXPECT_EQ(opener.openings, QList<bool>({false}));

    addMediaTrack("A", 1, mediaFile("a.mov"));
    w->form().lbSources->LoadListboxFromDB();
    // The window was opened without tracks, so nothing is loaded yet; reloading the list fills the
    // rows and this loads the first one by its ID.
    w->tracks().LoadTrackIntoWindow1(w->form().lbSources->rowTag(0), 0.0);
    w->transport().TransportController(TransportControlPlay);
    QTest::mouseClick(buttons->IconEdit1, Qt::LeftButton);
    // Editing stops playback first, as it does from a double-click.
    EXPECT_FALSE(w->state().mIsPlaying);
    // The openings add up over the test: the first entry is New Track from above, the second this
    // edit.
    EXPECT_EQ(opener.openings, QList<bool>({false, true}));
}

TEST_F(TrackListInteraction, WideningThePanelKeepsEditAtTheRightEdge) {
    Window1* w = openWindow();
    // Emits the handle's signal itself, as a drag of 70 pixels to the right would.
    emit w->form().canvasNobbleHandleLeft->DragDelta(70);
    Container_SourceListButtons* buttons = w->form().Container_SourceListButtons1;
    EXPECT_EQ(buttons->width(), 300);
    EXPECT_EQ(buttons->IconAdd1->geometry(), QRect(20, 6, 124, 18));
    // Edit keeps its distance from the right edge: 163 + 70 = 233, and 233 + 58 = 291 leaves 9 of
    // the 300 pixels. Its size and the place of New Track do not change.
    EXPECT_EQ(buttons->IconEdit1->geometry(), QRect(233, 6, 58, 18));
}
