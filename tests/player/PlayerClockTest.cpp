// Players on one clock: three films (a 1080p30 long-GOP film with B-frames,
// a 480p25 film, and the first again a second behind) stand in step with
// the clock after a start, a stop and a jump; a film that begins after the
// clock's place waits for it on the same clock.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerSoak.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
struct OnClock {
    std::unique_ptr<PipelinePlayer> player;
    double offset;
    double fps;
};

// The largest |position - offset - clock| over many readings while they run,
// and the largest distance of the picture shown from its place.
void expectInStep(const PlayerClock& clock, std::vector<OnClock>& players, double& worstPlace,
                  double& worstPicture) {
    for (auto& p : players)
        ASSERT_TRUE(waitPlayingForReal(*p.player)) << p.offset;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        for (auto& p : players) {
            // Read at one moment: a reading during which the thread was kept
            // from running (the clock moved) is made again.
            double now = 0.0;
            double place = 0.0;
            for (int attempt = 0; attempt < 50; ++attempt) {
                const double before = clock.now();
                place = p.player->position();
                const double after = clock.now();
                now = (before + after) / 2.0;
                if (after - before < 0.0002)
                    break;
            }
            worstPlace = std::max(worstPlace, std::fabs(place - p.offset - now));
            const qint64 start = p.player->pictureView()->shownFrameStartUs();
            if (start >= 0 && now + p.offset > 0.3)
                worstPicture = std::max(worstPicture, std::fabs(start / 1e6 - (now + p.offset)));
        }
        QTest::qWait(0);
    }
}
} // namespace

TEST(PlayerClock, PlayersOnOneClockStandInStep) {
    TempDir dir;
    const QString hd = makeNumberedFilm(dir, "hd.mp4", 12.0, "30", 60, {"-bf", "3"}, "1920x1080");
    const QString sd = makeNumberedFilm(dir, "sd.mp4", 12.0, "25", 250, {}, "854x480");
    ASSERT_FALSE(hd.isEmpty());
    ASSERT_FALSE(sd.isEmpty());
    std::vector<OnClock> players;
    for (const auto& [file, offset, fps] : {std::tuple{hd, 0.0, 30.0}, std::tuple{sd, 0.0, 25.0},
                                           std::tuple{hd, -1.0, 30.0}}) {
        OnClock p{std::make_unique<PipelinePlayer>(true), offset, fps};
        p.player->pictureView()->resize(480, 270);
        ASSERT_TRUE(openPaused(*p.player, file));
        players.push_back(std::move(p));
    }
    PlayerClock clock;
    double worstPlace = 0.0;
    double worstPicture = 0.0;
    for (const double from : {2.0, 6.5, 3.0}) {
        SCOPED_TRACE(from);
        clock.start(from);
        for (auto& p : players)
            p.player->playOnClock(clock, p.offset);
        expectInStep(clock, players, worstPlace, worstPicture);
        // A stop freezes them all where the clock stands.
        clock.stop();
        for (auto& p : players)
            p.player->Stop();
        for (auto& p : players) {
            ASSERT_TRUE(waitPausedSettled(*p.player));
            EXPECT_NEAR(p.player->position() - p.offset, clock.now(), 0.06);
        }
    }
    std::printf("[ figures  ] largest |position - offset - clock| %.3f ms; picture from its place %.1f ms\n",
                worstPlace * 1e3, worstPicture * 1e3);
    EXPECT_LT(worstPlace, 0.001);
    // A picture is drawn up to a frame after its time, plus the GUI's delay.
    EXPECT_LT(worstPicture, 0.15);
}

TEST(PlayerClock, AFilmThatBeginsLaterWaitsOnTheClock) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "late.mp4", 4.0, "25", 250);
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    ASSERT_TRUE(openPaused(player, film));
    PlayerClock clock;
    clock.start(1.0);
    // Its time 0 comes when the clock reaches 1.8.
    player.playOnClock(clock, -1.8);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Playing; }, 5000));
    EXPECT_FALSE(player.isPlayingForReal());
    EXPECT_LT(clock.now(), 1.8) << "it played at once rather than wait";
    EXPECT_EQ(player.position(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() > 2.3; }, 5000));
    EXPECT_NEAR(player.position(), clock.now() - 1.8, 0.001);
    ASSERT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > 5; }, 3000));
    EXPECT_NEAR(numberOfPicture(player.pictureView()->picture()) / 25.0, clock.now() - 1.8, 0.15);
}

// A stop that comes while a player is not yet in step with its clock
// leaves it on the clock's place, as the players already in step stand: a
// player far from the clock's place seeks ahead of it (to be ready when the
// clock gets there), and one standing a little ahead waits for the clock to
// come; neither stays where it went ahead. Judged by the picture.
TEST(PlayerClock, AStopBeforeAPlayerIsInStepStandsOnTheClocksPlace) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 12.0, "25", 250, {}, "854x480");
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    ASSERT_TRUE(openPaused(player, film));
    struct Case {
        const char* name;
        double standsAt;
        double clockFrom;
    };
    for (const Case c : {Case{"far behind the clock: seeks ahead", 0.0, 6.0},
                         Case{"a little ahead of the clock: waits", 2.4, 2.0},
                         Case{"far ahead of the clock: seeks back ahead", 9.0, 3.0},
                         Case{"a little ahead, near the end: waits", 10.9, 10.5}}) {
        SCOPED_TRACE(c.name);
        player.setPosition(c.standsAt);
        ASSERT_TRUE(waitPausedSettled(player));
        PlayerClock clock;
        clock.start(c.clockFrom);
        player.playOnClock(clock, 0.0);
        // On its way: the stop comes as soon as it has set out, or once it
        // waits for the clock to come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() != PipelinePlayer::State::Paused; }, 5000));
        clock.stop();
        player.Stop();
        const double stopped = clock.now();
        ASSERT_TRUE(waitPausedSettled(player));
        const qint64 expected = static_cast<qint64>(std::floor(stopped * 25.0 + 1e-6));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == expected; }, 5000))
            << "the picture shows frame " << numberOfPicture(player.pictureView()->picture())
            << ", the clock stopped at frame " << expected;
        EXPECT_NEAR(player.position(), stopped, 0.001);
    }
}

// Quick play, pause and seek cycles of three players on one clock never
// hold the GUI thread: a ping from another thread is answered in time all
// through them. The long soak, beside busy loops, is the benchmark
// bench_pipeline_soak; this bound is generous for a busy machine.
TEST(PlayerClock, QuickCyclesNeverHoldTheGuiThread) {
    TempDir dir;
    const QString hd = makeNumberedFilm(dir, "hd.mp4", 12.0, "30", 60, {"-bf", "3"}, "1920x1080");
    const QString sd = makeNumberedFilm(dir, "sd.mp4", 12.0, "25", 250, {}, "854x480");
    ASSERT_FALSE(hd.isEmpty());
    ASSERT_FALSE(sd.isEmpty());
    std::vector<SoakPlayer> players;
    for (const auto& [file, offset] : {std::pair{hd, 0.0}, std::pair{sd, 0.0}, std::pair{hd, -1.0}}) {
        SoakPlayer p{std::make_unique<PipelinePlayer>(true), offset};
        p.player->pictureView()->resize(480, 270);
        ASSERT_TRUE(openPaused(*p.player, file));
        players.push_back(std::move(p));
    }
    PlayerClock clock;
    GuiProbe probe(50.0);
    ASSERT_TRUE(soakOnClock(players, clock, 120, 12.0));
    std::printf("[ figures  ] GUI ping: largest answer %.1f ms, %d of %d answers took 50 ms or more; "
                "largest gap of a 10 ms timer %.1f ms; held asleep %.1f ms at longest\n",
                probe.largestAnswerMs(), probe.answersOver(), probe.answers(), probe.largestBeatGapMs(),
                probe.longestHeldMs());
    // Held: asleep with a call waiting, which only a wait on the GUI thread
    // does. The answers also wait for a processor, generous on a busy
    // machine.
    EXPECT_LT(probe.longestHeldMs(), 50.0);
    EXPECT_LT(probe.largestAnswerMs(), 400.0);
}

// The machine holds the whole program back for a while (here it is stopped
// outright, as an overloaded machine or a debugger does): the frames due
// meanwhile come late and are dropped. Once the program runs again the
// picture catches up with the clock within a few frames, rather than stand
// on its last frame for as long again as it was held.
TEST(PlayerClock, APictureHeldBackCatchesUpWithTheClockOnceTheMachineLetsIt) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 12.0, "25", 250, {}, "854x480");
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    ASSERT_TRUE(openPaused(player, film));
    PlayerClock clock;
    double worstCatchUp = 0.0;
    for (const double from : {1.0, 5.0}) {
        SCOPED_TRACE(from);
        clock.start(from);
        player.playOnClock(clock, 0.0);
        ASSERT_TRUE(waitPlayingForReal(player));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() > from + 0.5; }, 10000));
        QProcess holder;
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep 0.4; kill -CONT %1")
                                                .arg(QCoreApplication::applicationPid())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(holder.exitCode(), 0);
        // Running again: within a frame of the clock, give or take the
        // frame on its way.
        QElapsedTimer sinceHeld;
        sinceHeld.start();
        const auto withClock = [&] {
            const qint64 start = player.pictureView()->shownFrameStartUs();
            return start >= 0 && std::fabs(start / 1e6 - clock.now()) < 0.08;
        };
        ASSERT_TRUE(QTest::qWaitFor(withClock, 10000)) << "the picture never came back to the clock";
        worstCatchUp = std::max(worstCatchUp, sinceHeld.elapsed() / 1e3);
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
    std::printf("[ figures  ] the picture back with the clock %.0f ms after the program ran again\n",
                worstCatchUp * 1e3);
    EXPECT_LT(worstCatchUp, 0.2);
}
