// Players on one clock: three films (a 1080p30 long-GOP film with B-frames,
// a 480p25 film, and the first again a second behind) show their pictures
// on the clock after a start, and the frame of the clock's place after a
// stop and a jump, read from the pictures themselves (their own times and
// the frame numbers drawn in them); a film that begins after the
// clock's place waits for it on the same clock. A film whose damage its
// decoder conceals is back on the clock past the damage.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerSoak.h"
#include "player/support/PlayerWaits.h"
#include "player/support/PictureTiming.h"
#include "support/FixtureTools.h"
#include "support/NumberedPictures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// An answer of the GUI thread that takes longer than this is a hang: a
// busy machine delays answers far less.
constexpr double kGuiHangMs = 5000.0;

struct OnClock {
    std::unique_ptr<PipelinePlayer> player;
    double offset;
    double fps;
};

// Watches each player's pictures against the clock (the film's place the
// clock names, its own place being the clock's plus its offset) and checks
// that they are shown on it, each the frame its own time names.
void expectInStep(const PlayerClock& clock, std::vector<OnClock>& players, std::string& figures) {
    for (auto& p : players)
        ASSERT_TRUE(waitPlaysInStep(*p.player)) << p.offset;
    std::vector<std::unique_ptr<PictureTiming>> watches;
    for (auto& p : players) {
        const double offset = p.offset;
        watches.push_back(std::make_unique<PictureTiming>(
            p.player->pictureView(), [&clock, offset] { return clock.now() + offset; },
            [](double place) { return place > 0.3; }));
        watches.back()->checkFrames(p.fps, numberOfPicture);
        watches.back()->reset();
    }
    for (size_t i = 0; i < watches.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "player " << i << " at " << players[i].offset);
        // About a second of pictures.
        EXPECT_TRUE(watches[i]->waitForPictures(25, 15000))
            << "only " << watches[i]->pictures() << " pictures were shown";
        std::string why;
        EXPECT_TRUE(watches[i]->onTheClock(&why)) << why;
        figures += "; " + watches[i]->figures();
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
        // Shown, so that it shows each picture as it comes.
        p.player->pictureView()->resize(480, 270);
        p.player->pictureView()->show();
        ASSERT_TRUE(openPaused(*p.player, file));
        players.push_back(std::move(p));
    }
    PlayerClock clock;
    std::string figures;
    for (const double from : {2.0, 6.5, 3.0}) {
        SCOPED_TRACE(from);
        clock.start(from);
        for (auto& p : players)
            p.player->playOnClock(clock, p.offset);
        expectInStep(clock, players, figures);
        // A stop freezes them all where the clock stands: each shows a
        // picture of its place, give or take the frame on its way at the
        // stop, and the frame its time names.
        clock.stop();
        for (auto& p : players)
            p.player->Stop();
        for (auto& p : players) {
            const double place = clock.now() + p.offset;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return p.player->isSettled() && p.player->state() == PipelinePlayer::State::Paused &&
                           pictureHolds(p.player->pictureView(), place, 0.06) &&
                           numberOfPicture(p.player->pictureView()->picture()) ==
                               frameNamed(p.player->pictureView(), p.fps);
                },
                15000))
                << "at " << place << " s it shows " << shownSpan(p.player->pictureView()) << ", frame "
                << numberOfPicture(p.player->pictureView()->picture());
        }
    }
    std::printf("[ figures  ] pictures against the clock%s\n", figures.c_str());
}

TEST(PlayerClock, AFilmThatBeginsLaterWaitsOnTheClock) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "late.mp4", 4.0, "25", 250);
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, film));
    PlayerClock clock;
    clock.start(1.0);
    // Its time 0 comes when the clock reaches 1.8.
    player.playOnClock(clock, -1.8);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Playing; }, 5000));
    EXPECT_LT(clock.now(), 1.8) << "it played at once rather than wait";
    // Until its time 0 comes it shows its first frame; from then on its
    // pictures run on the clock, each the frame its time names.
    EXPECT_TRUE(pictureHolds(player.pictureView(), 0.0)) << shownSpan(player.pictureView());
    EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), 0);
    PictureTiming timing(player.pictureView(), [&] { return clock.now() - 1.8; },
                         [](double place) { return place >= 0.0; });
    timing.checkFrames(25.0, numberOfPicture);
    timing.reset();
    EXPECT_TRUE(timing.waitForPictures(20, 10000)) << "only " << timing.pictures() << " pictures were shown";
    std::string why;
    EXPECT_TRUE(timing.onTheClock(&why)) << why;
    std::printf("[ figures  ] %s\n", timing.figures().c_str());
}

// A run whose first pictures keep time and whose later ones come late is
// late: here the clock is moved 0.3 s on while the player plays, without
// telling it, so that its pictures from then on come that much behind the
// clock (too little for the player to bring itself back). The run playing
// in step passes; the one that fell behind fails for its row of late
// pictures, although its first pictures kept time.
TEST(PlayerClock, APlayerThatFallsBehindItsClockWithinARunIsLate) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 12.0, "25", 250, {}, "480x270");
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, film));
    PlayerClock clock;
    struct Run {
        const char* name;
        double from;
        double clockMovedOn;
        bool onTheClock;
    };
    for (const Run r :
         {Run{"in step", 1.0, 0.0, true}, Run{"behind its clock after the start", 5.0, 0.3, false}}) {
        SCOPED_TRACE(r.name);
        clock.start(r.from);
        player.playOnClock(clock, 0.0);
        ASSERT_TRUE(waitPlaysInStep(player));
        PictureTiming timing(player.pictureView(), [&] { return clock.now(); });
        timing.checkFrames(25.0, numberOfPicture);
        timing.reset();
        ASSERT_TRUE(timing.waitForPictures(10, 10000))
            << "only " << timing.pictures() << " pictures were shown";
        if (r.clockMovedOn > 0.0)
            clock.jump(clock.now() + r.clockMovedOn);
        ASSERT_TRUE(timing.waitForPictures(35, 10000))
            << "only " << timing.pictures() << " pictures were shown";
        std::string why;
        EXPECT_EQ(timing.onTheClock(&why), r.onTheClock) << why << "; " << timing.figures();
        if (!r.onTheClock) {
            EXPECT_NE(why.find("pictures in a row were shown more than a frame after their frame had ended"),
                      std::string::npos)
                << why;
            EXPECT_LT(lagAtStart(timing.run()), 0.04)
                << "the run's first pictures were late: the run does not show a drift within it";
        }
        std::printf("[ figures  ] %s: %s%s\n", r.name, timing.figures().c_str(),
                    why.empty() ? "" : ("; " + why).c_str());
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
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

// A player that joins a clock already running, from a place far from the
// clock's, seeks ahead of the clock to be ready when the clock gets there:
// its view keeps the picture it stood on until the clock reaches the
// place, never showing the frame it sought before its time.
TEST(PlayerClock, APlayerJoiningARunningClockShowsNoPictureBeforeItsTime) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 12.0, "25", 250, {}, "854x480");
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    ASSERT_TRUE(openPaused(player, film));
    for (const double from : {5.0, 2.0, 8.0}) {
        SCOPED_TRACE(from);
        PlayerClock clock;
        clock.start(from);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() > from + 0.1; }, 5000));
        // The picture it stood on stays until the clock's comes; each new
        // one is judged.
        const qint64 stoodOn = player.pictureView()->shownFrameStartUs();
        player.playOnClock(clock, 0.0);
        double mostEarly = -1.0;
        double earlyAt = 0.0;
        QElapsedTimer timer;
        timer.start();
        // Until it plays in step and for a while after.
        bool inStep = false;
        while (timer.elapsed() < 20000) {
            const qint64 start = player.pictureView()->shownFrameStartUs();
            const double now = clock.now();
            if (start >= 0 && start != stoodOn && start / 1e6 - now > mostEarly) {
                mostEarly = start / 1e6 - now;
                earlyAt = now;
            }
            if (!inStep && start != stoodOn && picturePlaysAtItsPlace(player)) {
                inStep = true;
                timer.restart();
            }
            if (inStep && timer.elapsed() > 500)
                break;
            QTest::qWait(1);
        }
        ASSERT_TRUE(inStep);
        // A picture is taken a moment after its time comes: it is never ahead.
        EXPECT_LT(mostEarly, 0.02) << "a picture stood " << mostEarly * 1e3 << " ms ahead of the clock at " << earlyAt
                                   << " s";
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
}

// Quick play, pause and seek cycles of three players on one clock never
// hold the GUI thread: it never sleeps with a ping from another thread
// waiting for it, and answers every ping. The long soak, beside busy loops,
// is the benchmark bench_pipeline_soak.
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
    // does; but a busy machine can also keep a thread that holds a lock the
    // GUI thread briefly takes from running, so how long is a figure, as is
    // how soon the answers come. A GUI thread that waits on a player's
    // thread is caught where that thread never comes back (the stuck
    // pipeline below): an answer that does not come within seconds is a
    // GUI thread that hangs.
    EXPECT_LT(probe.longestHeldMs(), kGuiHangMs);
    EXPECT_LT(probe.largestAnswerMs(), kGuiHangMs);
}

namespace {
// Whether a thread of this process waits in the kernel for the other end
// of a named pipe to be opened (as an open of a pipe nobody writes does).
bool aThreadWaitsForAPipesWriter() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("wait_for_partner"))
            return true;
    }
    return false;
}

// Opens the pipe for writing and closes it again: a reader waiting in its
// open goes on, and reads the pipe's end at once. False when no reader
// waits.
bool letThePipesReaderGoOn(const QByteArray& pipe) {
    const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
} // namespace

// A player whose pipeline cannot go on at all: its film, opened anew for a
// start because another file now stands at its path, is a named pipe that
// nobody writes, so GStreamer's file source waits in its open for good.
// Play, pause and seeks on the clock go on all the while, as a user gives
// them, with a player beside it that plays; the GUI thread never waits for
// the stuck pipeline: it answers every ping within the bound of a hang and
// never sleeps with one waiting.
TEST(PlayerClock, APlayerStuckInItsFilesOpenNeverHoldsTheGuiThread) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.mp4", 8.0, "25", 25, {}, "640x360");
    const QString beside = makeNumberedFilm(dir, "beside.mp4", 8.0, "25", 25, {}, "640x360");
    ASSERT_FALSE(film.isEmpty());
    ASSERT_FALSE(beside.isEmpty());
    std::vector<SoakPlayer> players;
    for (const QString& file : {film, beside}) {
        SoakPlayer p{std::make_unique<PipelinePlayer>(true), 0.0};
        p.player->pictureView()->resize(320, 180);
        ASSERT_TRUE(openPaused(*p.player, file));
        players.push_back(std::move(p));
    }
    // A named pipe takes the film's place.
    const QByteArray pipe = dir.file(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_EQ(::rename(pipe.constData(), film.toLocal8Bit().constData()), 0);
    const QByteArray stuckOn = film.toLocal8Bit();

    // Should the GUI thread wait for the stuck pipeline after all, the
    // pipe is let go after the bound of a hang, so that the test ends and
    // tells it rather than hang itself.
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock lock(doneMutex);
        if (doneWake.wait_for(lock, std::chrono::milliseconds(static_cast<int>(2 * kGuiHangMs)),
                              [&] { return done; }))
            return;
        // Every start opens the pipe anew.
        while (!doneWake.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
            (void)letThePipesReaderGoOn(stuckOn);
    });
    struct Rescued {
        std::mutex& mutex;
        std::condition_variable& wake;
        bool& done;
        std::thread& thread;
        ~Rescued() {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            wake.notify_all();
            thread.join();
        }
    } rescued{doneMutex, doneWake, done, rescue};

    GuiProbe probe(50.0);
    PlayerClock clock;
    clock.start(1.0);
    for (SoakPlayer& p : players)
        p.player->playOnClock(clock, 0.0);
    ASSERT_TRUE(QTest::qWaitFor(aThreadWaitsForAPipesWriter, 15000))
        << "the player did not open the named pipe anew";
    // Two seconds of keys, as soakOnClock gives them (which would wait for
    // the stuck player to settle at its end).
    QRandomGenerator random(7);
    QElapsedTimer keys;
    keys.start();
    for (int i = 0; keys.elapsed() < 2000; ++i) {
        const double at = 1.0 + random.bounded(5.0);
        clock.stop();
        for (SoakPlayer& p : players)
            p.player->Stop();
        if (i % 2 == 0) {
            clock.jump(at);
            for (SoakPlayer& p : players)
                p.player->setPosition(at);
        } else {
            clock.start(at);
            for (SoakPlayer& p : players)
                p.player->playOnClock(clock, 0.0);
        }
        const int gapMs = 30 + static_cast<int>(random.bounded(120));
        QElapsedTimer apart;
        apart.start();
        (void)QTest::qWaitFor([&] { return apart.elapsed() >= gapMs; }, gapMs + 1000);
    }
    clock.stop();
    for (SoakPlayer& p : players)
        p.player->Stop();
    EXPECT_TRUE(aThreadWaitsForAPipesWriter()) << "the stuck pipeline went on: the case tests nothing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return players[1].player->isSettled(); }, 30000))
        << "the player beside the stuck one did not settle";
    std::printf(
        "[ figures  ] beside a stuck pipeline, GUI ping: largest answer %.1f ms, %d of %d answers took "
        "50 ms or more; held asleep %.1f ms at longest\n",
        probe.largestAnswerMs(), probe.answersOver(), probe.answers(), probe.longestHeldMs());
    EXPECT_LT(probe.largestAnswerMs(), kGuiHangMs);
    EXPECT_LT(probe.longestHeldMs(), kGuiHangMs);
    // The pipe's reader goes on, to the pipe's end, and the players can go.
    EXPECT_TRUE(letThePipesReaderGoOn(stuckOn));
}

namespace {
// A numbered 640x360 MP4 at 25 fps, a keyframe a second, its pictures
// grained (so that a second of film takes about 200 KB), with
// `damagedBytes` of random bytes written over its frames from
// `damagedAtSeconds` on (as a disk or a copy damages a file; 300 KB cover
// a second and a half): the file's index is whole, so every frame is read,
// and the decoder is given garbage for the frames there, which it conceals
// (smeared pictures, or none for a while) until the next keyframe. Empty,
// as makeWithFfmpeg, when it could not be made.
QString makeConcealedDamageFilm(const TempDir& dir, const QString& name, double seconds,
                                double damagedAtSeconds, qsizetype damagedBytes) {
    const QString picture = numberedPictures(QStringLiteral("320x180"), QStringLiteral("25"), seconds);
    const QString film = makeWithFfmpeg(dir, name,
                                        {"-f", "lavfi", "-i", picture, "-vf",
                                         "scale=640:360:flags=neighbor,noise=alls=8:allf=t", "-c:v",
                                         "libx264", "-preset", "veryfast", "-g", "25", "-keyint_min", "25",
                                         "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    if (film.isEmpty())
        return {};
    QFile file(film);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    // ffmpeg writes the frames first, in order, and its index after them:
    // the place's share of the frames' bytes is about where its frame is.
    const qint64 frames = file.size() - 64 * 1024;
    const qint64 at = static_cast<qint64>(frames * damagedAtSeconds / seconds);
    if (frames <= 0 || at + damagedBytes > frames)
        return fixtureNotMade(name, QStringLiteral("ffmpeg's film is too small for its damage"));
    std::mt19937 random(11);
    QByteArray garbage(damagedBytes, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random() & 0xff);
    if (!file.seek(at) || file.write(garbage) != garbage.size())
        return fixtureNotMade(name, file.errorString());
    return film;
}
} // namespace

// A film with random bytes over 300 KB of its frames at 3 s, which the
// decoder plays on past (the picture stands while it cannot make the
// frames whole, and the frames after the keyframe at 5 s may still show
// damaged ones' remains, as far as the damage reaches): from the keyframe
// at 7 s, past all of it, the intact film is shown on the clock again,
// each picture in its frame's time and of the frame its time names (read
// from the numbers drawn in the pictures).
TEST(PlayerClock, ConcealedDamageCostsNoIntactFilm) {
    TempDir dir;
    const QString film = makeConcealedDamageFilm(dir, "damaged.mp4", 12.0, 3.0, 300 * 1024);
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    ASSERT_TRUE(openPaused(player, film));
    PlayerClock clock;
    clock.start(1.0);
    player.playOnClock(clock, 0.0);
    ASSERT_TRUE(waitPlaysInStep(player));
    // The clock runs in real time: bounds that only catch a clock that
    // never gets there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() >= 7.0; }, 30000))
        << "the clock never came past the damage";
    PictureTiming timing(
        player.pictureView(), [&clock] { return clock.now(); }, [](double place) { return place < 11.5; });
    timing.checkFrames(25.0, numberOfPicture);
    timing.reset();
    // Three seconds of the intact film.
    EXPECT_TRUE(timing.waitForPictures(3 * 25, 30000))
        << "only " << timing.pictures() << " pictures of the intact film were shown";
    std::string why;
    EXPECT_TRUE(timing.onTheClock(&why)) << why;
    std::printf("[ figures  ] past the damage: %s\n", timing.figures().c_str());
    clock.stop();
    player.Stop();
    EXPECT_TRUE(waitPausedSettled(player));
}

// A player that stands ready on its place starts on a clock that runs from
// there now: its pictures follow the clock from the first on, none
// standing while the clock runs on past its frame. A 1080p film at 59.94
// frames a second with B-frames, which a busy machine decodes only just in
// time, opened anew ten times (as a change of track does) and started as
// soon as it is ready.
TEST(PlayerClock, AReadyPlayerStartedOnAClockRunningFromNowShowsItsPicturesOnTheClock) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "hd.mp4", 3.0, "60000/1001", 100, {"-bf", "3"}, "1920x1080");
    ASSERT_FALSE(film.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    player.pictureView()->show();
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(testing::Message() << "start " << round);
        ASSERT_TRUE(player.open(film));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(0.0); }, 15000))
            << "the film did not come to stand ready at its start";
        PlayerClock clock;
        PictureTiming timing(player.pictureView(), [&clock] { return clock.now(); });
        timing.checkFrames(60000.0 / 1001.0, numberOfPicture);
        timing.reset();
        clock.start(0.0);
        player.playOnClock(clock, 0.0);
        // A second of the film.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.now() > 1.0; }, 15000));
        EXPECT_LT(timing.longestStand(), kMostPictureStandSec)
            << "the picture of " << timing.longestStandStart() << " s stood " << timing.longestStand() * 1e3
            << " ms past its frame's end while the clock ran on";
        std::string why;
        EXPECT_TRUE(timing.onTheClock(&why)) << why;
        std::printf("[ figures  ] start %d: %s, longest stand %.0f ms\n", round, timing.figures().c_str(),
                    timing.longestStand() * 1e3);
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
}
