// The transport controller over the four players: every command, the order
// of the player calls, the offset players' late starts, seeking, the steps
// and the end of the media.
#include "controls/IconTCClock.h"
#include "controls/IconTransportPlayPause.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QElapsedTimer>
#include <QTest>

using namespace ModuleGlobal;

namespace {

// Both extra files are set, with offsets of opposite sign. A player stands at the playhead plus
// its offset, so at playhead 15 the secondary is at 18 and the tertiary at 7. Before playhead 8
// the tertiary's place is negative.
TransportFixture::TrackSetup offsetTrack() {
    TransportFixture::TrackSetup t;
    t.duration = 60.0;
    t.secondary = QStringLiteral("/media/second.mov");
    t.secondaryOffset = 3.0;
    t.tertiary = QStringLiteral("/media/third.mov");
    t.tertiaryOffset = -8.0;
    return t;
}

} // namespace

// Both timers are set to Multiple by hand, so a command that switched one off without a track
// would show. The commands are run by number, 0 to 11.
TEST_F(TransportFixture, WithoutATrackNoCommandChangesAnything) {
    Window1* w = openWindow();
    Window1Form& f = w->form();
    f.TimerTransportAutoScroll->setRunMode(ModeTimer::Multiple);
    f.TimerTimelineScrollPosition->setRunMode(ModeTimer::Multiple);
    clearLogs();
    for (qint64 command = 0; command <= 11; ++command) {
        SCOPED_TRACE(command);
        w->transport().TransportController(static_cast<TransportControls>(command));
        EXPECT_FALSE(w->state().mIsPlaying);
        EXPECT_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
        EXPECT_EQ(f.TimerTransportAutoScroll->runMode(), ModeTimer::Multiple);
        EXPECT_EQ(f.TimerTimelineScrollPosition->runMode(), ModeTimer::Multiple);
    }
    EXPECT_TRUE(log.isEmpty());
}

// The log is cleared after the two players are closed, so only calls made by Play are read. The
// rate logged for the primary proves that Play really ran and the other two were left out.
TEST_F(TransportFixture, APlayerWithoutAMovieGetsNoRate) {
    Window1* w = openWithTrack();
    primaryLeft()->close();
    secondary()->close();
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_FALSE(log.contains("primaryLeft:setRate(1)"));
    EXPECT_FALSE(log.contains("secondary:setRate(1)"));
    EXPECT_TRUE(log.contains("primary:setRate(1)"));
}

// Pause works in two passes: all four players stop before any is positioned. The playhead at 15
// then gives 15 for both primaries, 15 + 3 = 18 for the secondary and 15 - 8 = 7 for the tertiary.
TEST_F(TransportFixture, PauseStopsAllFourAndAlignsThemOnThePlayhead) {
    Window1* w = openWithTrack(offsetTrack());
    w->transport().TransportController(TransportControlPlay);
    primary()->advance(15.0);
    tickClock(); // the playhead follows the clock, which runs on by itself
    // Half a frame at format 30 is allowed, because the clock also runs on real time between the
    // calls.
    ASSERT_NEAR(state().mPlayheadPositionInSeconds, 15.0, 0.5 / 30.0);
    clearLogs();
    w->transport().TransportController(TransportControlPause);
    EXPECT_EQ(log, QStringList({"primary:Stop", "primaryLeft:Stop", "secondary:Stop", "tertiary:Stop",
                                "primary:setPosition(15)", "primaryLeft:setPosition(15)",
                                "secondary:setPosition(18)", "tertiary:setPosition(7)"}));
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(form().IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
    EXPECT_EQ(form().TimerTimelineScrollPosition->runMode(), ModeTimer::Off);
}

// The end is reported by the primary player, not by a command. With a length of 20 the last frame
// at format 30 is 19 + 29/30, logged as 19.9666666667, and the offsets give 22.9666666667 and
// 11.9666666667 for the other two.
TEST_F(TransportFixture, EndOfMediaStopsTheOffsetPlayersAtTheEnd) {
    TrackSetup t = offsetTrack();
    t.duration = 20.0;
    Window1* w = openWithTrack(t);
    (void)w;
    // Play starts from the stored playhead, so 10 s remain and the advance of 10.5 below runs past
    // the end.
    state().mPlayheadPositionInSeconds = 10.0;
    w->transport().TransportController(TransportControlPlay);
    tickClock();
    // Cleared after the tick, so the exact list below holds only the calls made on reaching the
    // end.
    clearLogs();
    primary()->advance(10.5); // plays to its end and reports it
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(form().IconTransportPlayPause1->DrawPlaySymbol);
    // The players stand on the last frame (frame format 30), which the
    // clock names and whose picture they show.
    EXPECT_EQ(log, QStringList({"primary:Stop", "primaryLeft:Stop", "secondary:Stop", "tertiary:Stop",
                                "primary:setPosition(19.9666666667)", "primaryLeft:setPosition(19.9666666667)",
                                "secondary:Stop", "tertiary:Stop", "secondary:setPosition(22.9666666667)",
                                "tertiary:setPosition(11.9666666667)"}));
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 19.0 + 29.0 / 30.0, 1e-9);
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
    EXPECT_EQ(form().TimerTimelineScrollPosition->runMode(), ModeTimer::Off);
}

// A seek adds each offset without limiting the result: 5 + 3 = 8 and 5 - 8 = -3, and the negative
// place is passed to the tertiary as it is. Seeking starts no player.
TEST_F(TransportFixture, SeekWhileStoppedPlacesTheOffsetPlayersUnclamped) {
    TrackSetup t = offsetTrack();
    t.tertiaryOffset = -8.0;
    Window1* w = openWithTrack(t);
    w->transport().UpdateMoviePosition(5.0);
    EXPECT_EQ(state().mPlayheadPositionInSeconds, 5.0); // at once
    EXPECT_EQ(primary()->requestedPosition, 5.0);
    EXPECT_EQ(primaryLeft()->requestedPosition, 5.0);
    EXPECT_EQ(secondary()->requestedPosition, 8.0);
    EXPECT_EQ(tertiary()->requestedPosition, -3.0);
    EXPECT_FALSE(tertiary()->isPlaying());
    EXPECT_FALSE(primary()->isPlaying());
    // The clock follows at the next tick.
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "00:00:05:00");
}

// Each expected step is ten frames of the track's format: 10/25 = 0.4, 10/30, 10/24 and 10/1000 =
// 0.01.
TEST_F(TransportFixture, StepsMoveByTheirSetAtEveryFrameFormat) {
    const struct {
        qint64 format;
        double oneStep;
    } cases[] = {{25, 0.4}, {30, 1 / 3.0}, {24, 10 / 24.0}, {1000, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TrackSetup t;
        t.frameRate = c.format;
        Window1* w = openWithTrack(t);
        w->transport().TransportController(TransportControlSkipForwards1);
        EXPECT_NEAR(state().mPlayheadPositionInSeconds, c.oneStep, 1e-9);
        EXPECT_NEAR(primary()->requestedPosition, c.oneStep, 1e-9);
        w->transport().TransportController(TransportControlSkipForwards1);
        EXPECT_NEAR(state().mPlayheadPositionInSeconds, 2 * c.oneStep, 1e-9);
        w->transport().TransportController(TransportControlSkipBackwards1);
        w->transport().TransportController(TransportControlSkipBackwards1);
        // Two steps forward and three back: the third would reach minus one step and is held at 0,
        // hence the exact comparison.
        w->transport().TransportController(TransportControlSkipBackwards1);
        EXPECT_EQ(state().mPlayheadPositionInSeconds, 0.0); // not below the start
        // The window and the track row go before the next round, which adds a track in its own
        // format and opens a new window.
        destroyWindow();
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
    }
}

// The preferences are changed after the window is open, so values read only at opening would fail.
// At format 30, 2 s and 15 frames make 2.5, and 3 frames back are 0.1, leaving 2.4.
TEST_F(TransportFixture, StepSetsComeFromThePreferencesAtTheCommand) {
    Window1* w = openWithTrack();
    mPreferences->pSkipSeconds1 = 2;
    mPreferences->pSkipFrames1 = 15;
    w->transport().TransportController(TransportControlSkipForwards1);
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 2.5, 1e-9);
    mPreferences->pSkipSeconds3 = 0;
    mPreferences->pSkipFrames3 = 3;
    w->transport().TransportController(TransportControlSkipBackwards3);
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 2.4, 1e-9);
}

// The playhead already stands on the last frame, since frame 250 begins at 10.0 and frame 251 at
// 10.04 would lie past 10.03. The step asks for 10.4 and leaves it where it was.
TEST_F(TransportFixture, StepBeyondTheEndStopsOnTheLastFrame) {
    TrackSetup t;
    t.duration = 10.03;
    t.frameRate = 25;
    Window1* w = openWithTrack(t);
    state().mPlayheadPositionInSeconds = 10.0;
    w->transport().TransportController(TransportControlSkipForwards1);
    // Clamped to 10.03 first, then to the nearest frame, 10.04; that lies
    // past the end, so the playhead stops on the last frame.
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 10.0, 1e-9);
}

// The step counts from the player's 2.0, not from the stored playhead, which is still 0 and would
// give 1/3. Playing goes on after the step.
TEST_F(TransportFixture, StepWhilePlayingStartsFromThePlayersPosition) {
    Window1* w = openWithTrack();
    w->transport().TransportController(TransportControlPlay);
    primary()->advance(2.0); // the clock has not copied it yet
    ASSERT_EQ(state().mPlayheadPositionInSeconds, 0.0);
    w->transport().TransportController(TransportControlSkipForwards1);
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 2 + 1 / 3.0, 1e-9);
    EXPECT_TRUE(primary()->isPlaying());
    EXPECT_TRUE(state().mIsPlaying);
}

// The seek and the new rate both come while paused, and Play has to apply them. From playhead 20
// the offsets give 23 and 12, not the places where the players were paused near 4.
TEST_F(TransportFixture, PausedPlayAfterPauseResumesAtThePlayhead) {
    Window1* w = openWithTrack(offsetTrack());
    w->transport().TransportController(TransportControlPlay);
    primary()->advance(4.0);
    tickClock();
    w->transport().TransportController(TransportControlPause);
    w->transport().UpdateMoviePosition(20.0);
    state().mRate = 2.0;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_EQ(primary()->requestedPosition, 20.0);
    EXPECT_EQ(secondary()->requestedPosition, 23.0);
    EXPECT_EQ(tertiary()->requestedPosition, 12.0);
    EXPECT_EQ(primary()->rate(), 2.0);
    EXPECT_FALSE(form().IconTransportPlayPause1->DrawPlaySymbol);
}
