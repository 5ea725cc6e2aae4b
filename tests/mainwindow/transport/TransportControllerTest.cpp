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

// Every player is placed and given the rate (a seek of its own in a real
// player) before any starts; then all start together, in their order.
TEST_F(TransportFixture, PlayPlacesThePlayersGivesTheRateAndStartsThemInTheirOrder) {
    Window1* w = openWithTrack(offsetTrack());
    primaryLeft()->open("/media/silence.wav", 60.0);
    state().mPlayheadPositionInSeconds = 10.0;
    state().mRate = 1.5;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_EQ(log, QStringList({"primary:setPosition(10)", "primaryLeft:setPosition(10)", "secondary:setPosition(13)",
                                "tertiary:setPosition(2)", "primary:setRate(1.5)", "primaryLeft:setRate(1.5)",
                                "secondary:setRate(1.5)", "tertiary:setRate(1.5)", "primaryLeft:Play", "primary:Play",
                                "secondary:Play", "tertiary:Play"}));
    EXPECT_TRUE(state().mIsPlaying);
    EXPECT_FALSE(form().IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(form().TimerTimelineScrollPosition->runMode(), ModeTimer::Multiple);
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Multiple);
    EXPECT_EQ(state().TimerTransportAutoScrollPersenstantIndex, -1);
    for (FakeMoviePlayer* p : {primary(), primaryLeft(), secondary(), tertiary()})
        EXPECT_TRUE(p->isPlaying());
}

// A real player's seek lands after its own time. The clock does not wait
// for it: the players at their places start at once, and one still on its
// way is sent to where the clock will be and starts when the clock gets
// there. While the primary player itself is on its way (a seek while
// playing stops and places every player), the clock runs on from the new
// place by itself, and the players start by it.
TEST_F(TransportFixture, PlayersOnTheirWayJoinTheClockInsteadOfHoldingIt) {
    Window1* w = openWithTrack(offsetTrack());
    primaryLeft()->open("/media/silence.wav", 60.0);
    state().mPlayheadPositionInSeconds = 10.0;
    secondary()->settled = false;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_TRUE(state().mIsPlaying);
    EXPECT_FALSE(form().IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(log.filter(":Play"), QStringList({"primaryLeft:Play", "primary:Play", "tertiary:Play"}));
    // Sent on from its place, 3 s ahead of the clock, to where the clock
    // will be.
    EXPECT_GT(secondary()->requestedPosition, 13.0);
    const double secondaryStartsAt = secondary()->requestedPosition - 3.0;
    clearLogs();
    secondary()->settled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("secondary:Play"); }, 5000))
        << log.join(", ").toStdString();
    EXPECT_EQ(log, QStringList({"secondary:Play"}));
    EXPECT_LT(secondaryStartsAt, 12.0) << "sent far beyond what the fake needs";

    // A seek while playing, the primary player on its way: the clock goes on
    // from the new place at once, and the primary starts where the clock has
    // got to.
    primary()->settled = false;
    clearLogs();
    w->transport().UpdateMoviePosition(20.0);
    EXPECT_EQ(log.mid(0, 12),
              QStringList({"primary:Stop", "primaryLeft:Stop", "secondary:Stop", "tertiary:Stop",
                           "primary:setPosition(20)", "primaryLeft:setPosition(20)", "secondary:setPosition(23)",
                           "tertiary:setPosition(12)", "primary:setRate(1)", "primaryLeft:setRate(1)",
                           "secondary:setRate(1)", "tertiary:setRate(1)"}));
    // Only the player that is not heard starts at once; those in step
    // start by the clock, as the primary player does.
    EXPECT_EQ(log.filter(":Play"), QStringList({"primaryLeft:Play"}));
    EXPECT_GT(primary()->requestedPosition, 20.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > 20.05; }, 5000))
        << "the clock stood while the primary player was on its way";
    tickClock();
    EXPECT_GT(state().mPlayheadPositionInSeconds, 20.05) << "the clock shown stood";
    EXPECT_FALSE(log.contains("primary:Play"));
    const double before = w->transport().clockPosition();
    primary()->settled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.filter(":Play").size() == 4; }, 5000)) << log.join(", ").toStdString();
    EXPECT_GE(w->transport().clockPosition(), before) << "the clock went back";
    // Once the primary player runs, the clock reads it again.
    primary()->advance(0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() == primary()->position(); }, 5000));
}

// Near the end of the file the clock stops at the end: a player on its way
// is sent no further than that, and starts there once the clock has got
// there, instead of waiting for a place the clock never reaches until the
// start gives up on it. Sent ahead by a slow journey learnt before, the
// primary player of a short clip played one second before its end was sent
// past it.
TEST_F(TransportFixture, APlayerOnItsWayNearTheEndIsSentNoFurtherThanTheEnd) {
    QStringList errors;
    SystemLog::setSink([&errors](const QString& line) {
        if (line.contains(QStringLiteral("did not reach their places")))
            errors << line;
    });
    struct SinkOff {
        ~SinkOff() { SystemLog::setSink(nullptr); }
    } sinkOff;
    TransportFixture::TrackSetup t;
    t.duration = 11.0;
    Window1* w = openWithTrack(t);
    state().mPlayheadPositionInSeconds = 10.9;
    primary()->settled = false;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_LE(primary()->requestedPosition, 11.0) << "sent past the end";
    EXPECT_GT(primary()->requestedPosition, 10.9);
    clearLogs();
    primary()->settled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("primary:Play") || !errors.isEmpty(); }, 10000))
        << log.join(", ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains("primary:Play"));
    // At the end it stands, as the clock does: it is not sent on again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->transport().startUnderWay(); }, 10000));
    EXPECT_EQ(log.filter("primary:"), QStringList({"primary:Play"})) << log.join(", ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A player opening its file again after an error may never get to a place
// ahead of it: the damage may lie there. The primary one is waited for
// where it is, the clock standing, and every player starts with it; an
// offset one is sent on a couple of times at most, then starts where it
// gets to.
TEST_F(TransportFixture, APlayerOpeningItsFileAgainIsNotSentOnAgainAndAgain) {
    Window1* w = openWithTrack(offsetTrack());
    state().mPlayheadPositionInSeconds = 10.0;
    primary()->settled = false;
    primary()->recovering = true;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    QElapsedTimer since;
    since.start();
    // Long enough for a clock of its own to have run, and for a player on
    // its way to have been sent on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return since.elapsed() >= 400; }, 5000));
    EXPECT_DOUBLE_EQ(primary()->requestedPosition, 10.0) << "the primary player was sent on";
    EXPECT_DOUBLE_EQ(w->transport().clockPosition(), 10.0) << "the clock ran on without the primary player";
    EXPECT_FALSE(log.contains("primary:Play"));
    EXPECT_FALSE(log.contains("secondary:Play"));
    primary()->settled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.filter(":Play").size() == 4; }, 5000))
        << log.join(", ").toStdString();
    EXPECT_DOUBLE_EQ(primary()->requestedPosition, 10.0);
    EXPECT_DOUBLE_EQ(secondary()->requestedPosition, 13.0);
    w->transport().TransportController(TransportControlPause);

    primary()->recovering = false;
    secondary()->settled = false;
    secondary()->recovering = true;
    state().mPlayheadPositionInSeconds = 10.0;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    // Well within the time a start waits for a player on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("secondary:Play"); }, 4500))
        << "the secondary player was sent on again and again: " << log.join(", ").toStdString();
    // Its place, ahead of the clock, and on twice.
    EXPECT_LE(log.filter("secondary:setPosition").size(), 4) << log.join(", ").toStdString();
}

// A primary player opening its file again that never gets to its place
// (the file is damaged there and its seek shows nothing) holds the clock
// only as long as a start waits for any player: it then starts where it
// stands, not sent further into the damage, and the others start with it.
TEST_F(TransportFixture, APrimaryPlayerOpeningItsFileAgainThatNeverGetsThereStartsWhereItStands) {
    Window1* w = openWithTrack(offsetTrack());
    state().mPlayheadPositionInSeconds = 10.0;
    primary()->settled = false;
    primary()->recovering = true;
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("primary:Play"); }, StartTogether::kGiveUpMs + 3000))
        << log.join(", ").toStdString();
    EXPECT_EQ(log.filter("primary:setPosition"), QStringList({"primary:setPosition(10)"}))
        << "the primary player was sent on";
    EXPECT_DOUBLE_EQ(primary()->requestedPosition, 10.0);
    EXPECT_TRUE(log.contains("primaryLeft:Play")) << log.join(", ").toStdString();
    w->transport().TransportController(TransportControlPause);
}

// A player that started a moment late or early (its pipeline took more or
// less time to move on than learnt) runs out of step with the primary one:
// it is sent again to where the clock will be; one within half a frame is
// left alone (sending it on would stand its picture for a seek). A table of
// how far the secondary player runs while the others run 0.3 s.
TEST_F(TransportFixture, APlayerThatRunsOutOfStepWithThePrimaryOneIsSentOnAgain) {
    Window1* w = openWithTrack(offsetTrack());
    const struct {
        const char* what;
        double secondaryRuns;
        bool sentOn;
    } cases[] = {{"in step", 0.3, false},
                 {"a frame behind", 0.26, true},
                 {"two frames ahead", 0.38, true},
                 {"half a frame behind", 0.28, false},
                 {"half a frame ahead", 0.32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state().mPlayheadPositionInSeconds = 10.0;
        clearLogs();
        w->transport().TransportController(TransportControlPlay);
        ASSERT_EQ(log.filter(":Play").size(), 4) << log.join(", ").toStdString();
        primary()->advance(0.3);
        tertiary()->advance(0.3);
        secondary()->advance(c.secondaryRuns);
        clearLogs();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->transport().startUnderWay() || !log.isEmpty(); }, 5000));
        if (c.sentOn) {
            ASSERT_GE(log.size(), 2) << log.join(", ").toStdString();
            EXPECT_EQ(log[0], QStringLiteral("secondary:Stop"));
            // Ahead of where the primary player stands, by its offset.
            EXPECT_GT(secondary()->requestedPosition, 13.3);
        }
        EXPECT_EQ(log.filter("secondary:").isEmpty(), !c.sentOn) << log.join(", ").toStdString();
        EXPECT_TRUE(log.filter("primary").isEmpty()) << log.join(", ").toStdString();
        EXPECT_TRUE(log.filter("tertiary").isEmpty()) << log.join(", ").toStdString();
        w->transport().TransportController(TransportControlPause);
    }
}

// A player that runs out of step however often it is sent on (its start
// takes a different moment each time) is sent on a few times, then left to
// run: the start ends, and its picture does not stand for seek after seek.
// One that gets into step on a later try is left alone from then on.
TEST_F(TransportFixture, APlayerSentOnAgainIsSentOnAFewTimesAtMost) {
    Window1* w = openWithTrack(offsetTrack());
    const struct {
        const char* what;
        // How many of its starts run out of step (the rest run in step).
        int startsOutOfStep;
        int sentOn;
    } cases[] = {{"in step at the second start", 1, 1},
                 {"in step at the third start", 2, 2},
                 {"never in step", 1000, StartTogether::kMostResends}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state().mPlayheadPositionInSeconds = 10.0;
        clearLogs();
        w->transport().TransportController(TransportControlPlay);
        ASSERT_EQ(log.filter(":Play").size(), 4) << log.join(", ").toStdString();
        int starts = 0;
        bool wasPlaying = false;
        // The clock moves on a little at each look; the secondary player,
        // each time it starts, runs 0.06 s ahead of where it belongs or in
        // step.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                primary()->advance(0.01);
                tertiary()->advance(0.01);
                const bool playing = secondary()->isPlaying();
                if (playing && !wasPlaying)
                    ++starts;
                wasPlaying = playing;
                if (playing)
                    secondary()->mPosition =
                        primary()->position() + 3.0 + (starts <= c.startsOutOfStep ? 0.06 : 0.0);
                return !w->transport().startUnderWay();
            },
            20000))
            << log.join(", ").toStdString();
        EXPECT_EQ(log.filter("secondary:Stop").size(), c.sentOn) << log.join(", ").toStdString();
        EXPECT_EQ(starts, c.sentOn + 1);
        EXPECT_TRUE(secondary()->isPlaying());
        EXPECT_TRUE(log.filter("primary:Stop").isEmpty()) << log.join(", ").toStdString();
        w->transport().TransportController(TransportControlPause);
    }
}

// A start in which a player took longer than half a second to join is
// logged as a warning naming that player, and only such a start.
TEST_F(TransportFixture, AStartThatWaitsLongerThanHalfASecondIsLoggedWithThePlayersItWaitedFor) {
    QStringList warnings;
    SystemLog::setSink([&warnings](const QString& line) {
        if (line.contains(QStringLiteral("waited longer")))
            warnings << line;
    });
    Window1* w = openWithTrack(offsetTrack());
    state().mPlayheadPositionInSeconds = 10.0;
    const struct {
        const char* what;
        int slowForMs;
        bool logged;
    } cases[] = {{"the secondary player 0.1 s on its way", 100, false},
                 {"the secondary player 0.7 s on its way", 700, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        secondary()->settled = false;
        w->transport().TransportController(TransportControlPlay);
        QElapsedTimer since;
        since.start();
        // The player is on its way for that long, then gets there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return since.elapsed() >= c.slowForMs; }, 5000));
        secondary()->settled = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return secondary()->isPlaying(); }, 5000));
        // The players move on in step, and the start ends.
        for (FakeMoviePlayer* p : {primary(), tertiary()})
            p->advance(0.1);
        secondary()->mPosition = primary()->position() + 3.0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->transport().startUnderWay(); }, 5000));
        if (c.logged) {
            ASSERT_EQ(warnings.size(), 1) << "a start that waited was not logged once";
            EXPECT_TRUE(warnings.first().contains(QStringLiteral("MoviePlayerSecondary")))
                << warnings.first().toStdString();
            EXPECT_FALSE(warnings.first().contains(QStringLiteral("MoviePlayerTertiary")))
                << warnings.first().toStdString();
        } else {
            EXPECT_EQ(warnings, QStringList());
        }
        w->transport().TransportController(TransportControlPause);
    }
    SystemLog::setSink(nullptr);
}

TEST_F(TransportFixture, APlayerWithoutAMovieGetsNoRate) {
    Window1* w = openWithTrack();
    primaryLeft()->close();
    secondary()->close();
    clearLogs();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_FALSE(log.contains("primaryLeft:setRate(1)"));
    EXPECT_FALSE(log.contains("secondary:setRate(1)"));
    EXPECT_TRUE(log.contains("primary:setRate(1)"));
    // Positioned and started all the same.
    EXPECT_TRUE(log.contains("primaryLeft:Play"));
    EXPECT_TRUE(log.contains("secondary:Play"));
}

TEST_F(TransportFixture, PauseStopsAllFourAndAlignsThemOnThePlayhead) {
    Window1* w = openWithTrack(offsetTrack());
    w->transport().TransportController(TransportControlPlay);
    primary()->advance(15.0);
    tickClock(); // the playhead follows the player
    ASSERT_DOUBLE_EQ(state().mPlayheadPositionInSeconds, 15.0);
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

TEST_F(TransportFixture, EveryCommandLeavesItsStateAndPlayerPositions) {
    constexpr double kLastFrame = 59.0 + 29.0 / 30.0;
    Window1* w = openWithTrack(offsetTrack());
    struct Step {
        const char* name;
        std::function<void()> act;
        bool playing;
        bool playSymbol;
        double playhead;
        double primaryAt, secondaryAt, tertiaryAt; // requested positions
        bool primaryRuns;
    };
    const Step steps[] = {
        {"play at 10",
         [&] {
             state().mPlayheadPositionInSeconds = 10.0;
             w->transport().TransportController(TransportControlPlay);
         },
         true, false, 10.0, 10.0, 13.0, 2.0, true},
        {"5 s of playback, clock tick",
         [&] {
             for (FakeMoviePlayer* p : {primary(), secondary(), tertiary()})
                 p->advance(5.0);
             tickClock();
         },
         true, false, 15.0, 10.0, 13.0, 2.0, true},
        {"pause", [&] { w->transport().TransportController(TransportControlPause); }, false, true, 15.0, 15.0,
         18.0, 7.0, false},
        // The end is the last frame, the one that begins before the media's
        // end (frame format 30).
        {"skip to end", [&] { w->transport().TransportController(TransportControlSkipToEnd); }, false, true,
         15.0, kLastFrame, kLastFrame + 3.0, kLastFrame - 8.0, false},
        {"clock tick", [&] { tickClock(); }, false, true, kLastFrame, kLastFrame, kLastFrame + 3.0,
         kLastFrame - 8.0, false},
        {"skip to start", [&] { w->transport().TransportController(TransportControlSkipToStart); }, false,
         true, kLastFrame, 0.0, 3.0, -8.0, false},
        {"clock tick", [&] { tickClock(); }, false, true, 0.0, 0.0, 3.0, -8.0, false},
        {"step forward (10 frames at 30)",
         [&] { w->transport().TransportController(TransportControlSkipForwards1); }, false, true, 1 / 3.0,
         1 / 3.0, 3 + 1 / 3.0, -8 + 1 / 3.0, false},
        {"step back by a second (Shift set)",
         [&] { w->transport().TransportController(TransportControlSkipBackwards2); }, false, true, 0.0, 0.0,
         3.0, -8.0, false},
        {"step forward by a frame (Command set)",
         [&] { w->transport().TransportController(TransportControlSkipForwards3); }, false, true, 1 / 30.0,
         1 / 30.0, 3 + 1 / 30.0, -8 + 1 / 30.0, false},
        {"skip to start and play",
         [&] { w->transport().TransportController(TransportControlSkipToStartAndPlay); }, true, false, 0.0,
         0.0, 3.0, 0.0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(state().mIsPlaying, s.playing);
        EXPECT_EQ(form().IconTransportPlayPause1->DrawPlaySymbol, s.playSymbol);
        EXPECT_NEAR(state().mPlayheadPositionInSeconds, s.playhead, 1e-9);
        EXPECT_NEAR(primary()->requestedPosition, s.primaryAt, 1e-9);
        EXPECT_NEAR(primaryLeft()->requestedPosition, s.primaryAt, 1e-9);
        EXPECT_NEAR(secondary()->requestedPosition, s.secondaryAt, 1e-9);
        EXPECT_NEAR(tertiary()->requestedPosition, s.tertiaryAt, 1e-9);
        EXPECT_EQ(primary()->isPlaying(), s.primaryRuns);
        // The follow timers run only from a play to the next command.
        const ModeTimer::RunMode follow = s.playing ? ModeTimer::Multiple : ModeTimer::Off;
        EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), follow);
        EXPECT_EQ(form().TimerTimelineScrollPosition->runMode(), follow);
    }
}

TEST_F(TransportFixture, SkipDuringPlaybackStopsEverythingAndCancelsALateStart) {
    TrackSetup t = offsetTrack();
    Window1* w = openWithTrack(t);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_EQ(form().TimerTransportOffsetTertiary->runMode(), ModeTimer::Single);
    w->transport().TransportController(TransportControlSkipToEnd);
    for (FakeMoviePlayer* p : {primary(), primaryLeft(), secondary(), tertiary()})
        EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(form().IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_EQ(form().TimerTransportOffsetTertiary->runMode(), ModeTimer::Off);
    // The clock shows the end, its last frame, within one tick.
    tickClock();
    EXPECT_EQ(form().IconTCClock1->Timecode, "00:00:59:29");
}

TEST_F(TransportFixture, EndOfMediaStopsTheOffsetPlayersAtTheEnd) {
    TrackSetup t = offsetTrack();
    t.duration = 20.0;
    Window1* w = openWithTrack(t);
    (void)w;
    state().mPlayheadPositionInSeconds = 10.0;
    w->transport().TransportController(TransportControlPlay);
    tickClock();
    clearLogs();
    primary()->advance(10.5); // plays to its end and reports it
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_TRUE(form().IconTransportPlayPause1->DrawPlaySymbol);
    // The players stand on the last frame (frame format 30), which the
    // clock names and whose picture they show.
    EXPECT_EQ(log, QStringList({"primary:setPosition(19.9666666667)", "primaryLeft:setPosition(19.9666666667)",
                                "secondary:Stop", "tertiary:Stop", "secondary:setPosition(22.9666666667)",
                                "tertiary:setPosition(11.9666666667)"}));
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 19.0 + 29.0 / 30.0, 1e-9);
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
    EXPECT_EQ(form().TimerTimelineScrollPosition->runMode(), ModeTimer::Off);
}

TEST_F(TransportFixture, OffsetPlayersStartAtOnceOrLate) {
    const struct {
        const char* name;
        double playhead, secondaryOffset, tertiaryOffset;
        bool secondaryRuns;
        double secondaryAt;
        int secondaryDelay; // -1: no late start armed
        bool tertiaryRuns;
        double tertiaryAt;
    } cases[] = {
        {"begins 2.5 s later, other 3 s ahead", 1.0, -2.5, 3.0, false, 0.0, 1500, true, 4.0},
        {"begins 1.5 ms later", 0.0, -0.0015, 0.0, false, 0.0, 1, true, 0.0},
        {"begins exactly at the playhead", 1.0, -1.0, 0.0, true, 0.0, -1, true, 1.0},
        {"both later", 2.0, -2.25, -10.0, false, 0.0, 250, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSetup t = offsetTrack();
        t.secondaryOffset = c.secondaryOffset;
        t.tertiaryOffset = c.tertiaryOffset;
        Window1* w = openWithTrack(t);
        state().mPlayheadPositionInSeconds = c.playhead;
        w->transport().TransportController(TransportControlPlay);
        EXPECT_EQ(secondary()->isPlaying(), c.secondaryRuns);
        EXPECT_NEAR(secondary()->requestedPosition, c.secondaryAt, 1e-12);
        ModeTimer* late = form().TimerTransportOffsetSecondary;
        if (c.secondaryDelay < 0) {
            EXPECT_EQ(late->runMode(), ModeTimer::Off);
        } else {
            EXPECT_EQ(late->runMode(), ModeTimer::Single);
            EXPECT_EQ(late->Period(), c.secondaryDelay);
            // Waiting at its start until the timer plays it.
            late->fire();
            EXPECT_TRUE(secondary()->isPlaying());
            EXPECT_EQ(late->runMode(), ModeTimer::Off);
        }
        EXPECT_EQ(tertiary()->isPlaying(), c.tertiaryRuns);
        EXPECT_NEAR(tertiary()->requestedPosition, c.tertiaryAt, 1e-12);
        destroyWindow();
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
    }
}

TEST_F(TransportFixture, LateStartFiresOnTheEventLoop) {
    TrackSetup t = offsetTrack();
    t.secondaryOffset = -0.02;
    Window1* w = openWithTrack(t);
    w->transport().TransportController(TransportControlPlay);
    EXPECT_FALSE(secondary()->isPlaying());
    EXPECT_EQ(form().TimerTransportOffsetSecondary->Period(), 20);
    EXPECT_TRUE(QTest::qWaitFor([this] { return secondary()->isPlaying(); }, 10000))
        << "the late start of the second player never came";
}

TEST_F(TransportFixture, PauseBeforeTheLateStartCancelsIt) {
    TrackSetup t = offsetTrack();
    t.secondaryOffset = -2.5;
    Window1* w = openWithTrack(t);
    state().mPlayheadPositionInSeconds = 1.0;
    w->transport().TransportController(TransportControlPlay);
    ASSERT_EQ(form().TimerTransportOffsetSecondary->runMode(), ModeTimer::Single);
    primary()->advance(1.0);
    tickClock();
    w->transport().TransportController(TransportControlPause);
    EXPECT_EQ(form().TimerTransportOffsetSecondary->runMode(), ModeTimer::Off);
    EXPECT_FALSE(secondary()->isPlaying());
}

TEST_F(TransportFixture, SeekDuringPlaybackRestartsTheOffsetPlayers) {
    TrackSetup t = offsetTrack();
    t.secondaryOffset = 2.0;
    t.tertiaryOffset = -8.0;
    Window1* w = openWithTrack(t);
    state().mPlayheadPositionInSeconds = 4.0;
    w->transport().TransportController(TransportControlPlay);
    ASSERT_EQ(form().TimerTransportOffsetTertiary->Period(), 4000);
    // A step forward of one second during playback (Shift set).
    w->transport().TransportController(TransportControlSkipForwards2);
    EXPECT_DOUBLE_EQ(state().mPlayheadPositionInSeconds, 5.0);
    EXPECT_DOUBLE_EQ(secondary()->requestedPosition, 7.0);
    EXPECT_TRUE(secondary()->isPlaying());
    EXPECT_TRUE(primary()->isPlaying()); // neither started nor stopped by the step
    EXPECT_TRUE(state().mIsPlaying);
    EXPECT_FALSE(form().IconTransportPlayPause1->DrawPlaySymbol);
    // The late start is re-armed with the new remaining delay.
    EXPECT_EQ(form().TimerTransportOffsetTertiary->runMode(), ModeTimer::Single);
    EXPECT_EQ(form().TimerTransportOffsetTertiary->Period(), 3000);
    // The follow timers stay off until the next play.
    EXPECT_EQ(form().TimerTransportAutoScroll->runMode(), ModeTimer::Off);
}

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
        w->transport().TransportController(TransportControlSkipBackwards1);
        EXPECT_EQ(state().mPlayheadPositionInSeconds, 0.0); // not below the start
        destroyWindow();
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
    }
}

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
