// The transport on players that run on the window's clock: Space starts the
// clock at once and every player joins it at its offset, a medium that
// begins after the playhead joins the same clock at once (no timer), a
// jump or a change of rate while playing starts the clock again from there,
// a pause stops the clock and puts every player on the frame it shows, and
// the end of the primary medium stops the clock. The fake players read the
// clock as real ones that joined it run by it.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/PlayerClock.h"

#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace ModuleGlobal;

namespace {
constexpr qint64 kSpace = 32;

class ClockTransport : public TransportFixture {
protected:
    // A track of a 60 s film at 25 fps with a secondary medium at +3 s and
    // a tertiary one at `tertiaryOffset`, the playhead at `at`.
    Window1* openThreeMedia(double tertiaryOffset = -2.0, double at = 10.0) {
        TrackSetup setup;
        setup.frameRate = 25;
        setup.secondary = QStringLiteral("second.mov");
        setup.secondaryOffset = 3.0;
        setup.tertiary = QStringLiteral("third.mov");
        setup.tertiaryOffset = tertiaryOffset;
        Window1* w = openWithTrack(setup);
        w->transport().UpdateMoviePosition(at);
        clearLogs();
        return w;
    }
    Window1Transport& transport() { return window->transport(); }
    // The entries of the shared log that name a player's call.
    QStringList callsOf(const QString& role) const {
        QStringList found;
        for (const QString& line : log)
            if (line.startsWith(role + QLatin1Char(':')))
                found << line.mid(role.size() + 1);
        return found;
    }
    // Each playing player's place less its offset, less the clock's.
    void expectInStepWithTheClock() {
        const double secondaryOffset = state().LoadedTrack->trackFileSecondaryOffset;
        const double tertiaryOffset = state().LoadedTrack->trackFileTertiaryOffset;
        const double before = transport().clockPosition();
        const double p = primary()->position();
        const double s = secondary()->position() - secondaryOffset;
        const double t = tertiary()->position() - tertiaryOffset;
        const double after = transport().clockPosition();
        // Each read between the two looks at the clock, however long a busy
        // machine kept this thread between them.
        EXPECT_GE(p, before);
        EXPECT_LE(p, after);
        EXPECT_GE(s, before - 1e-9);
        EXPECT_LE(s, after + 1e-9);
        if (tertiary()->position() > 0.0) {
            EXPECT_GE(t, before - 1e-9);
            EXPECT_LE(t, after + 1e-9);
        }
    }
};
} // namespace

TEST_F(ClockTransport, SpaceStartsTheClockAtOnceAndEveryPlayerJoinsItAtItsOffset) {
    Window1* w = openThreeMedia();
    QElapsedTimer space;
    space.start();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(state().mIsPlaying);
    ASSERT_TRUE(transport().clock().isRunning());
    EXPECT_DOUBLE_EQ(transport().clock().line().place, 10.0);
    // The clock moves as soon as it is read again, long before 100 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 10.0; }, 100));
    EXPECT_LT(space.elapsed(), 100);

    // Each player joined the clock once at its offset; none was started by
    // Play, sent to a place first or left to a timer.
    EXPECT_EQ(callsOf(QStringLiteral("primary")).filter(QStringLiteral("playOnClock")),
              QStringList{QStringLiteral("playOnClock(0)")});
    EXPECT_EQ(callsOf(QStringLiteral("secondary")).filter(QStringLiteral("playOnClock")),
              QStringList{QStringLiteral("playOnClock(3)")});
    EXPECT_EQ(callsOf(QStringLiteral("tertiary")).filter(QStringLiteral("playOnClock")),
              QStringList{QStringLiteral("playOnClock(-2)")});
    for (const QString& role : {QStringLiteral("primary"), QStringLiteral("secondary"), QStringLiteral("tertiary")}) {
        EXPECT_FALSE(callsOf(role).contains(QStringLiteral("Play"))) << role.toStdString();
        EXPECT_TRUE(callsOf(role).filter(QStringLiteral("setPosition")).isEmpty()) << role.toStdString();
    }
    // The routed-audio player holds only the silent placeholder: it stands.
    EXPECT_TRUE(callsOf(QStringLiteral("primaryLeft")).filter(QStringLiteral("playOnClock")).isEmpty());
    EXPECT_FALSE(primaryLeft()->isPlaying());

    // The clock the window shows is the clock's, and the players run with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 10.1; }, 5000));
    tickClock();
    EXPECT_GT(state().mPlayheadPositionInSeconds, 10.1);
    expectInStepWithTheClock();
}

TEST_F(ClockTransport, AMediumThatBeginsAfterThePlayheadWaitsOnTheSameClockWithoutATimer) {
    // The tertiary medium begins when the playhead gets to 10.4 s.
    Window1* w = openThreeMedia(-10.4, 10.0);
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_EQ(callsOf(QStringLiteral("tertiary")).filter(QStringLiteral("playOnClock")),
              QStringList{QStringLiteral("playOnClock(-10.4)")});
    // It stands at its start until the clock gets there, then runs with it.
    EXPECT_DOUBLE_EQ(tertiary()->position(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 10.5; }, 5000));
    expectInStepWithTheClock();
    EXPECT_GT(tertiary()->position(), 0.09);
}

TEST_F(ClockTransport, AJumpWhilePlayingStartsTheClockAgainFromTheFrameJumpedTo) {
    Window1* w = openThreeMedia();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    clearLogs();
    // Between frames: the playhead and the clock take the nearest frame.
    transport().UpdateMoviePosition(30.013);
    ASSERT_TRUE(state().mIsPlaying);
    EXPECT_DOUBLE_EQ(transport().clock().line().place, 30.0);
    EXPECT_TRUE(transport().clock().isRunning());
    // The players join at the new place without standing for it first.
    for (const QString& role : {QStringLiteral("primary"), QStringLiteral("secondary"), QStringLiteral("tertiary")}) {
        EXPECT_EQ(callsOf(role).filter(QStringLiteral("playOnClock")).size(), 1) << role.toStdString();
        EXPECT_FALSE(callsOf(role).contains(QStringLiteral("Stop"))) << role.toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 30.05; }, 5000));
    expectInStepWithTheClock();
    EXPECT_LT(transport().clockPosition(), 31.0);
}

TEST_F(ClockTransport, AChangeOfRateWhilePlayingRunsTheClockAtTheNewRateFromWhereItIs) {
    TrackSetup setup;
    setup.frameRate = 25;
    Window1* w = openWithTrack(setup);
    transport().UpdateMoviePosition(5.0);
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 5.05; }, 5000));
    clearLogs();
    const double before = transport().clockPosition();
    form().RateCtrlSlider->setValue(200);
    const double after = transport().clockPosition();
    EXPECT_DOUBLE_EQ(transport().clock().rate(), 2.0);
    // It goes on from where it was, not from the place of the last start.
    EXPECT_GE(transport().clock().line().place, before);
    EXPECT_LE(transport().clock().line().place, after);
    EXPECT_TRUE(callsOf(QStringLiteral("primary")).contains(QStringLiteral("setRate(2)")));
    EXPECT_TRUE(callsOf(QStringLiteral("primary")).contains(QStringLiteral("playOnClock(0)")));
    // Twice as fast: the clock covers at least twice the time that passes
    // between two readings.
    const double from = transport().clockPosition();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > from + 0.2; }, 5000));
    const double passed = since.nsecsElapsed() / 1e9;
    const double moved = transport().clockPosition() - from;
    EXPECT_GE(moved, 2.0 * passed - 1e-6);
}

TEST_F(ClockTransport, APauseStopsTheClockAndEveryPlayerOnTheFrameItShows) {
    Window1* w = openThreeMedia();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    // Far from a frame of the clock's last tick: the pause takes the
    // clock's place itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 10.35; }, 5000));
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_FALSE(state().mIsPlaying);
    EXPECT_FALSE(transport().clock().isRunning());
    const double stopped = transport().clock().now();
    const double playhead = state().mPlayheadPositionInSeconds;
    const double frames = playhead * 25.0;
    EXPECT_NEAR(frames, std::round(frames), 1e-6) << "not on a frame: " << playhead;
    EXPECT_LE(std::fabs(playhead - stopped), 0.5 / 25.0 + 1e-9);
    EXPECT_GT(playhead, 10.3);
    EXPECT_DOUBLE_EQ(primary()->position(), playhead);
    EXPECT_DOUBLE_EQ(secondary()->position(), playhead + 3.0);
    EXPECT_DOUBLE_EQ(tertiary()->position(), playhead - 2.0);
    for (FakeMoviePlayer* p : {primary(), secondary(), tertiary()}) {
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(p->joinedClock(), nullptr);
    }
    // Standing, the clock is the primary player's place.
    EXPECT_DOUBLE_EQ(transport().clockPosition(), playhead);
}

TEST_F(ClockTransport, TheEndOfThePrimaryMediumStopsTheClockOnItsLastFrame) {
    TrackSetup setup;
    setup.frameRate = 25;
    setup.duration = 2.0;
    Window1* w = openWithTrack(setup);
    transport().UpdateMoviePosition(1.8);
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    // The clock never passes the end of the medium.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clock().now() > 2.1; }, 5000));
    EXPECT_DOUBLE_EQ(transport().clockPosition(), 2.0);
    ASSERT_TRUE(state().mIsPlaying);
    // The player finds its end and says so.
    primary()->advance(0.0);
    EXPECT_FALSE(state().mIsPlaying);
    EXPECT_FALSE(transport().clock().isRunning());
    EXPECT_NEAR(state().mPlayheadPositionInSeconds, 2.0 - 1.0 / 25.0, 1e-9);
    EXPECT_FALSE(secondary()->isPlaying());
    EXPECT_FALSE(primaryLeft()->isPlaying());
}

TEST_F(ClockTransport, AnEndToldAfterAJumpBackIsOfTheRunBeforeAndPlaybackGoesOn) {
    TrackSetup setup;
    setup.frameRate = 25;
    setup.duration = 20.0;
    Window1* w = openWithTrack(setup);
    transport().UpdateMoviePosition(19.9);
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clock().now() > 20.0; }, 5000));
    // The jump back comes before the end the player found is told (a real
    // player tells it from its own thread, queued behind the jump).
    transport().UpdateMoviePosition(4.0);
    emit primary()->Stopped();
    EXPECT_TRUE(state().mIsPlaying);
    EXPECT_TRUE(transport().clock().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport().clockPosition() > 4.05; }, 5000));
}
