// The shared state of a new main window, the single instance, and what the
// core and the model read of the window.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

// No track is added before the window opens, so nothing is loaded and the playhead, clipboard and
// marker lists keep their starting values. The marker types are the exception, because opening the
// window already fills them.
TEST_F(Window1Fixture, NewWindowStartsFromTheInitialState) {
    Window1* w = openWindow();
    const Window1State& s = w->state();
    EXPECT_EQ(s.LoadedTrack, nullptr);
    EXPECT_EQ(s.mCurrentTrack_DB_IndexID, 0);
    EXPECT_EQ(s.mPlayheadPositionInSeconds, 0.0);
    EXPECT_FALSE(s.mIsPlaying);
    EXPECT_EQ(s.mRate, 1.0);
    EXPECT_EQ(s.mLastPositionInSeconds, 0.0);
    EXPECT_EQ(s.mLastTimelinePosX, 0);
    EXPECT_TRUE(s.mMarkersToMove.isEmpty());
    EXPECT_TRUE(s.mMarkersToDraw.isEmpty());
    EXPECT_TRUE(s.mMarkersClipboard.isEmpty());
    EXPECT_EQ(s.mLozengeScrollPosForTimer, 0);
    EXPECT_FALSE(s.PreventAdditionOfNewMarker);
    EXPECT_TRUE(s.PopupEntry.isNull());
    EXPECT_FALSE(s.key_ShiftDown);
    EXPECT_FALSE(s.key_CommandDown);
    EXPECT_FALSE(s.key_AltDown);
    EXPECT_TRUE(s.SyncMarkers);
    // The marker-type bar's rebuild at opening filled the lanes: the seven
    // default types, "0" to "6".
    EXPECT_EQ(s.mNumberOfVisibleMarkerTypes, 7);
    EXPECT_EQ(s.mMarkerTypesToDraw.size(), 7);
    EXPECT_EQ(s.dCurrentMarkerTypes2.size(), 7);
    EXPECT_TRUE(s.dCurrentMarkerTypes2.contains("6"));
}

TEST_F(Window1Fixture, TransportDoesNothingWithoutATrack) {
    Window1* w = openWindow();
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    EXPECT_FALSE(w->state().mIsPlaying);
    // The play command must stop before it reaches a player; a false mIsPlaying alone would not
    // show that.
    EXPECT_TRUE(player(MoviePlayerRole::Primary)->calls.isEmpty());
}

TEST_F(Window1Fixture, ExistingNeverCreatesAWindowAndInstanceCreatesOne) {
    EXPECT_EQ(Window1::existing(), nullptr);
    // Asked a second time, because a first call that created a window as a side effect would still
    // have returned null.
    EXPECT_EQ(Window1::existing(), nullptr);
    Window1* w = openWindow();
    EXPECT_EQ(Window1::existing(), w);
    EXPECT_EQ(Window1::instance(), w);
}

TEST_F(Window1Fixture, WindowOpenedAfterAnotherClosedStartsAfresh) {
    addTrack("Intro", 1, "/media/intro.wav", 60.0);
    Window1* first = openWindow();
    // A null entry is enough to make the clipboard non-empty. This and the next two lines move the
    // state away from its defaults, so that anything carried over to the second window would show.
    first->state().mMarkersClipboard << nullptr;
    first->state().SyncMarkers = false;
    first->state().mRate = 2.0;
    ASSERT_NE(first->state().LoadedTrack, nullptr);
    ASSERT_TRUE(first->closeMainWindow());
    // Closed: no window exists until one is asked for, even before the old
    // one is deleted.
    EXPECT_EQ(Window1::existing(), nullptr);
    // After the close the service answers with some other view, so callers still get a valid
    // reference, one that reports no loaded track.
    EXPECT_NE(&Services::mainWindow(), static_cast<IMainWindowView*>(first));
    EXPECT_FALSE(Services::mainWindow().hasLoadedTrack());

    Window1* second = openWindow();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->state().LoadedTrack, nullptr); // the close emptied the tracks
    EXPECT_TRUE(second->state().mMarkersClipboard.isEmpty());
    EXPECT_TRUE(second->state().SyncMarkers);
    EXPECT_EQ(second->state().mRate, 1.0);
}

TEST_F(Window1Fixture, CoreAndModelReadTheLoadedTrackThroughTheWindow) {
    // The track is added before the window opens, because opening loads it. Its last argument is
    // the frame rate of 25 that the checks below depend on.
    const qint64 id = addTrack("Intro", 1, "/media/intro.wav", 60.0, 25);
    Window1* w = openWindow();
    EXPECT_EQ(&Services::mainWindow(), static_cast<IMainWindowView*>(w));
    EXPECT_EQ(ModelServices::loadedTrackView(), static_cast<ILoadedTrackView*>(w));
    EXPECT_TRUE(Services::mainWindow().hasLoadedTrack());
    EXPECT_EQ(Services::mainWindow().loadedTrackId(), id);
    EXPECT_EQ(Services::mainWindow().loadedTrackFrameRate(), 25);
    // Written straight into the state: the service reads the live value and needs no notification.
    w->state().mPlayheadPositionInSeconds = 1.5;
    EXPECT_EQ(Services::mainWindow().playheadPositionInSeconds(), 1.5);
    // At 25 frames a second, 1.5 s is 37.5 frames, rounded up to 38: one second and 13 frames.
    EXPECT_EQ(Services::mainWindow().playheadDisplay(1.5), "00:00:01:13");
    EXPECT_EQ(ModelServices::loadedTrackView()->loadedTrack()->trackName, "Intro");
    // The same 754 pixels as the timeline's width in the default layout.
    EXPECT_EQ(ModelServices::loadedTrackView()->timelineWidth(), 754.0);
    // ModuleGlobal's frame rounding follows the loaded track's 25 frames.
    EXPECT_DOUBLE_EQ(ModuleGlobal::RoundToFrame(1.03), 1.04);
}
