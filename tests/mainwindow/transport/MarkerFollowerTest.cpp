// Following the markers during playback: the list selects the marker at the
// playhead and the clock flashes in its colour; the upcoming markers after
// a seek; the housekeeping timers and the playhead geometry of the window.
#include "controls/IconTCClock.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QImage>
#include <cmath>

using namespace ModuleGlobal;

// Ticks of the playback follower are simulated by writing the playhead into the window state and
// calling the timer's action directly, with no clock running. A tick compares the playhead with
// the markers of the last rebuildList(), to the tenth of a second, and then touches the list
// selection, the scroll position and the clock overlay. Markers therefore have to be added and the
// list rebuilt before playback starts and ticks are sent. The later tests leave the ticks and
// check what a seek does to the upcoming markers, the timers after a track load, and the
// conversion between seconds and pixels.
class MarkerFollower : public TransportFixture {
protected:
    void startPlaying() { window->transport().TransportController(TransportControlPlay); }
    // The playhead is written first because the action reads it from the state; the player's own
    // position is not touched.
    void tickAt(double playhead) {
        state().mPlayheadPositionInSeconds = playhead;
        window->transport().TimerTransportAutoScroll_Action();
    }
    lbMarkersList* list() { return form().ListboxMarkers; }
    IconTCClock* overlay() { return form().IconTCClock2Overlay; }
};

// Both sides are rounded to a tenth: 1.04 meets the marker at 1.0 and 7.96 the one at 8.0, while
// 1.5 and 9.0 meet none. 2.46 and 2.54 both round to 2.5, where row 2 is chosen over row 1.
TEST_F(MarkerFollower, PlayheadOnAMarkerSelectsItsRowAndFlashesItsColour) {
    openWithTrack();
    addMarker(1.0, 0);
    addMarker(2.46, 1);
    addMarker(2.54, 2); // the same tenth as the one before: the later wins
    addMarker(8.0, 3);
    rebuildList();
    mPreferences->pAutoScrollCuelist = true;
    mPreferences->pClockColorChange = true;
    startPlaying();
    const struct {
        double playhead;
        int selectedRow; // -1: the tick changed nothing
    } cases[] = {{1.04, 0}, {1.5, -1}, {2.5, 2}, {7.96, 3}, {9.0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        // Selection, overlay and timer are reset for each case, so a leftover of the case before
        // cannot pass as a result.
        list()->clearSelection();
        overlay()->hide();
        form().TimerClockOverlayColor->setRunMode(ModeTimer::Off);
        tickAt(c.playhead);
        if (c.selectedRow < 0) {
            EXPECT_EQ(list()->selectedRowIndex(), -1);
            EXPECT_TRUE(overlay()->isHidden());
            continue;
        }
        // Compares the whole selection, which also shows that no second row was selected along
        // with it.
        EXPECT_EQ(list()->selectedRows(), QList<int>({c.selectedRow}));
        EXPECT_EQ(list()->mScrollPosition, c.selectedRow);
        EXPECT_FALSE(overlay()->isHidden());
        EXPECT_EQ(overlay()->ClockColor, state().mMarkersToDraw[c.selectedRow]->markerColor());
        EXPECT_EQ(overlay()->ClockTransparancy, 0.0);
        EXPECT_EQ(form().TimerClockOverlayColor->runMode(), ModeTimer::Multiple);
    }
}

// 3.0, 3.02 and 2.96 all round to the same tenth, so each tick meets the marker in row 1. The
// preferences are not set here: the test relies on following and flashing being on already.
TEST_F(MarkerFollower, RowAlreadySelectedStaysButTheFlashRestarts) {
    openWithTrack();
    addMarker(1.0, 0);
    addMarker(3.0, 1);
    rebuildList();
    startPlaying();
    tickAt(3.0);
    ASSERT_EQ(list()->selectedRowIndex(), 1);
    list()->setScrollPosition(0);
    // Puts back the field that is checked below; another scroll to the selected row would turn it
    // into 1.
    list()->mScrollPosition = 0;
    // Stands for a flash that is partly faded; the next tick has to return it to 0.
    overlay()->ClockTransparancy = 60;
    tickAt(3.02);
    EXPECT_EQ(list()->selectedRowIndex(), 1);
    EXPECT_EQ(list()->mScrollPosition, 0); // no new scroll
    EXPECT_EQ(overlay()->ClockTransparancy, 0.0);

    // The user picks another row: the next matching tick takes it back.
    list()->setSelectedRowIndex(0);
    tickAt(2.96);
    EXPECT_EQ(list()->selectedRowIndex(), 1);
}

TEST_F(MarkerFollower, PreferencesSwitchTheFollowingAndTheFlash) {
    openWithTrack();
    addMarker(1.0, 0);
    rebuildList();
    startPlaying();

    mPreferences->pAutoScrollCuelist = true;
    mPreferences->pClockColorChange = false;
    tickAt(1.0);
    EXPECT_EQ(list()->selectedRowIndex(), 0);
    EXPECT_TRUE(overlay()->isHidden());

    // Cleared so that the row selected by the first tick does not count for the second.
    list()->clearSelection();
    mPreferences->pAutoScrollCuelist = false;
    mPreferences->pClockColorChange = true;
    tickAt(1.0);
    EXPECT_EQ(list()->selectedRowIndex(), -1);
    // The flash is part of the following: with pAutoScrollCuelist off it stays away although its
    // own preference is on.
    EXPECT_TRUE(overlay()->isHidden());
}

TEST_F(MarkerFollower, NothingIsFollowedWhilePausedOrForAHiddenType) {
    Window1* w = openWithTrack();
    addMarker(1.0, 0);
    addMarker(2.0, 1);
    // Has to precede rebuildList(), which leaves markers of a hidden type out of mMarkersToDraw.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = ? WHERE ID = ?", {0, typeOfLane(1)}));
    rebuildList();
    ASSERT_EQ(state().mMarkersToDraw.size(), 1);
    tickAt(1.0); // not playing
    EXPECT_EQ(list()->selectedRowIndex(), -1);
    w->transport().TransportController(TransportControlPlay);
    // The place of the hidden marker: playback is on now, so only its absence from the list keeps
    // the tick from acting.
    tickAt(2.0);
    EXPECT_EQ(list()->selectedRowIndex(), -1);
    EXPECT_TRUE(overlay()->isHidden());
    // A pause turns the follower off.
    w->transport().TransportController(TransportControlPause);
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
}

// Both ends of the window are open: after a seek to 5.0 a marker counts if it lies after 5.0 and
// before 16.0, so 15.9 is in and 16.0 is out.
TEST_F(MarkerFollower, UpcomingMarkersAreTheNextElevenSecondsAfterASeek) {
    Window1* w = openWithTrack();
    addMarker(5.0, 0); // at the position: left out
    addMarker(6.0, 0); // two at one position: only the first
    addMarker(6.0, 1);
    addMarker(10.0, 0);
    addMarker(15.9, 0);
    addMarker(16.0, 0); // exactly 11 s later: left out
    rebuildList();
    w->transport().UpdateMoviePosition(5.0);
    QList<double> positions;
    QList<qint64> indexes;
    for (const auto& m : state().mMarkersToTrig) {
        positions << m->markerPositionSeconds;
        indexes << m->mListboxIndex;
    }
    EXPECT_EQ(positions, QList<double>({6.0, 10.0, 15.9}));
    // mListboxIndex is the row in the full list, not the place in this one: row 0 is the marker at
    // 5.0 and row 2 the second one at 6.0, both left out.
    EXPECT_EQ(indexes, QList<qint64>({1, 3, 4}));
    EXPECT_EQ(state().mMarkersToTrig.first(), state().mMarkersToDraw[1]); // the same object

    // Without a movie a seek keeps the list.
    primary()->close();
    w->transport().UpdateMoviePosition(12.0);
    // A rebuild for 12.0 would have dropped 6.0 and 10.0 and taken in 16.0, leaving two markers;
    // three means the old list stands.
    EXPECT_EQ(state().mMarkersToTrig.size(), 3);
}

TEST_F(TransportFixture, TrackLoadTimersShowTheTimelineAndLeaveThePlayheadWhereItStands) {
    Window1* w = openWithTrack();
    // The load has placed the playhead at the remembered place; the user
    // has moved it since.
    state().LoadedTrack->mLastPlayedPosition = 12.5;
    w->transport().UpdateMoviePosition(7.0);
    form().canvasTimeline1->hide();
    form().TimerDrawTimelineBuffer->setRunMode(ModeTimer::Single);
    form().TimerDrawTimelineBuffer->fire();
    // Would be 12.5 if the timer applied the remembered place once more.
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 7.0);
    EXPECT_EQ(primary()->requestedPosition, 7.0);
    // The timers work as a chain: the first arms the second, and the canvas stays hidden until the
    // second fires.
    EXPECT_EQ(form().TimerDrawTimelineVisability->runMode(), ModeTimer::Single);
    EXPECT_FALSE(form().canvasTimeline1->isVisible());
    form().TimerDrawTimelineVisability->fire();
    EXPECT_TRUE(form().canvasTimeline1->isVisible());
}

TEST_F(TransportFixture, PlayheadGeometryReadsThePlayerTheTrackAndTheTimeline) {
    TrackSetup t;
    t.duration = 100.0;
    Window1* w = openWithTrack(t);
    Window1Transport& tr = w->transport();
    Timeline* timeline = form().canvasTimeline1;
    const int width = timeline->width();
    // The width is a divisor in the expected values below.
    ASSERT_GT(width, 0);
    w->transport().UpdateMoviePosition(50.0);

    // No waveform picture yet: the pixel values are 0, the length is not.
    state().LoadedTrack->trackImagePrimary = TrackPicture();
    EXPECT_EQ(tr.lengthOfClip(), 100.0);
    EXPECT_EQ(tr.cPixelsPerSecond(), 0.0);
    EXPECT_EQ(tr.cSecondsPerPixel(), 0.0);
    EXPECT_EQ(tr.cPlayheadPositionInPixels(), 0);
    EXPECT_EQ(tr.cTotalSecondsInCanvas(), 0.0);

    // Only the presence of a picture matters: the expected values come from the timeline's width,
    // not from these 8 pixels.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    state().LoadedTrack->trackImagePrimary = TrackPicture::fromImage(picture);
    timeline->ZoomLevel = 1.0;
    timeline->XPositionScrollOffset = 0;
    EXPECT_DOUBLE_EQ(tr.cPixelsPerSecond(), width / 100.0);
    EXPECT_DOUBLE_EQ(tr.cSecondsPerPixel(), 100.0 / width);
    EXPECT_NEAR(tr.cTotalSecondsInCanvas(), 100.0, 1e-9);
    EXPECT_EQ(tr.cPlayheadPositionInPixels(), static_cast<qint64>(std::trunc(1.0 * width / 100.0 * 50.0)));
    w->transport().UpdateMoviePosition(100.0);
    // The columns run from 0 to width - 1, so the end of the clip must not land on width itself.
    EXPECT_EQ(tr.cPlayheadPositionInPixels(), width - 1);
    timeline->ZoomLevel = 2.0;
    timeline->XPositionScrollOffset = width;
    w->transport().UpdateMoviePosition(10.0);
    // The result is negative when the playhead lies left of the visible part: for a width of 800
    // it is 160 - 800 = -640.
    EXPECT_EQ(tr.cPlayheadPositionInPixels(),
              static_cast<qint64>(std::trunc(2.0 * width / 100.0 * 10.0 - width)));

    EXPECT_EQ(tr.cTimeRemaining(), 90.0);
    EXPECT_EQ(tr.cTimeElasped(), 10.0);
    // Without a movie the length is 0, and the values that would divide by it have to come out as
    // 0 too.
    primary()->close();
    EXPECT_EQ(tr.lengthOfClip(), 0.0);
    EXPECT_EQ(tr.cTimeRemaining(), 0.0);
    EXPECT_EQ(tr.cTimeElasped(), 0.0);
    EXPECT_EQ(tr.cPixelsPerSecond(), 0.0);
}
