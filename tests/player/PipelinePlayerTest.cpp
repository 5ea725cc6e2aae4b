// The pipeline player on films made with ffmpeg at test time: the frame a
// paused place shows at every frame rate (B-frames or not, late first
// frames, edit lists, variable rates), stop keeping the place, the end
// told once, rates, the chosen sound stream heard, a GUI thread never held,
// and damaged, broken and missing files, files that go while they play,
// files changed under a paused player and files that end sooner than they
// were known to.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/PlayerThread.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerSoak.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct Film {
    const char* name;
    const char* rate;
    double fps;
    double firstFrameSec;
    QStringList options;
    const char* file;
};

qint64 expectedFrame(const Film& film, double place) {
    if (place < film.firstFrameSec)
        return 0;
    return static_cast<qint64>(std::floor((place - film.firstFrameSec) * film.fps + 1e-6));
}

// Stands on a place and waits until the picture drawn is of it.
qint64 frameShownAt(PipelinePlayer& player, double place, qint64 expected) {
    player.setPosition(place);
    if (!waitPausedSettled(player))
        return -2;
    (void)QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == expected; }, 3000);
    return numberOfPicture(player.pictureView()->picture());
}

// Watches a playing player's pictures (a 25 fps numbered film) against a
// place, each picture the frame its time names. `counts` as PictureTiming's.
std::unique_ptr<PictureTiming> watchAgainst(PipelinePlayer& player, std::function<double()> place,
                                            std::function<bool(double)> counts = {}) {
    auto timing = std::make_unique<PictureTiming>(player.pictureView(), std::move(place), std::move(counts));
    timing->checkFrames(25.0, numberOfPicture);
    timing->reset();
    return timing;
}

// Watches them against a clock the player knows nothing of, started at the
// place it reports now and running on at rate: a player that loses time on
// the way or plays at another rate than asked shows its pictures late (or
// early) on it.
std::unique_ptr<PictureTiming> watchOnClock(PipelinePlayer& player, PlayerClock& clock, double rate,
                                            std::function<bool(double)> counts = {}) {
    clock.start(player.position(), rate);
    return watchAgainst(
        player, [&clock] { return clock.now(); }, std::move(counts));
}

// Reads `pictures` pictures of the run and says whether they kept to the
// clock, with the figures.
void expectOnTheClock(const PictureTiming& timing, int pictures, const char* what) {
    EXPECT_TRUE(timing.waitForPictures(pictures, 30000))
        << what << ": only " << timing.pictures() << " pictures were shown";
    std::string why;
    EXPECT_TRUE(timing.onTheClock(&why)) << what << ": " << why;
    std::printf("[ figures  ] %s: %s\n", what, timing.figures().c_str());
}
} // namespace

TEST(PipelinePlayerPausedPlaces, ShowTheFrameWhoseSpanHoldsThePlace) {
    const Film films[] = {
        {"23.976 B-frames", "24000/1001", 24000.0 / 1001, 0.0, {}, "a.mp4"},
        {"24 no B-frames", "24", 24.0, 0.0, {"-bf", "0"}, "b.mp4"},
        {"25 B-frames", "25", 25.0, 0.0, {}, "c.mp4"},
        {"29.97 no B-frames", "30000/1001", 30000.0 / 1001, 0.0, {"-bf", "0"}, "d.mp4"},
        {"30 B-frames", "30", 30.0, 0.0, {}, "e.mp4"},
        {"50 no B-frames", "50", 50.0, 0.0, {"-bf", "0"}, "f.mp4"},
        {"59.94 B-frames", "60000/1001", 60000.0 / 1001, 0.0, {}, "g.mp4"},
        // Its streams start at 1.4 s; its time counts from its first frame,
        // as the waveform made of its sound does.
        {"MKV from 1.4 s", "25", 25.0, 0.0, {"-output_ts_offset", "1.4"}, "h.mkv"},
        // Matroska keeps times to the millisecond: at these rates a frame
        // starts up to half a millisecond after the place the clock names
        // for it (frame 38 of a 30 fps film at 1.267 s, named 1.266667 s).
        {"MKV 30", "30", 30.0, 0.0, {}, "i.mkv"},
        {"MKV 29.97", "30000/1001", 30000.0 / 1001, 0.0, {}, "j.mkv"},
        {"MKV 23.976", "24000/1001", 24000.0 / 1001, 0.0, {}, "k.mkv"},
    };
    TempDir dir;
    PipelinePlayer player(true);
    for (const Film& film : films) {
        SCOPED_TRACE(film.name);
        const QString file = makeNumberedFilm(dir, film.file, 4.0, film.rate, 1000, film.options);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(openPaused(player, file));
        const double frame = 1.0 / film.fps;
        const double o = film.firstFrameSec;
        const double places[] = {o + 0.0,  o + 37 * frame, o + 37.5 * frame, o + 38 * frame - 1e-4,
                                 o + 2.5,  o + 61 * frame, o + 0.5,          o + 12 * frame,
                                 o + 38 * frame, o + 83 * frame - 1e-4, o + 83 * frame, o + 41 * frame};
        for (const double place : places) {
            SCOPED_TRACE(place);
            const qint64 expected = expectedFrame(film, place);
            EXPECT_EQ(frameShownAt(player, place, expected), expected)
                << "the picture of " << player.pictureView()->shownFrameStartUs() << " us";
            EXPECT_NEAR(player.position(), place, 1e-9);
            // The picture's own time span holds the place.
            const qint64 start = player.pictureView()->shownFrameStartUs();
            const qint64 length = player.pictureView()->shownFrameDurationUs();
            EXPECT_LE(start, place * 1e6 + 1);
            EXPECT_GT(start + length, place * 1e6 - 1);
        }
    }
}

// An edit list starts the film a second into its frames.
TEST(PipelinePlayerPausedPlaces, FollowEditLists) {
    TempDir dir;
    PipelinePlayer player(true);
    const QString edited = makeEditListFilm(dir, "edited.mp4", 3.0, 25);
    ASSERT_FALSE(edited.isEmpty());
    ASSERT_TRUE(openPaused(player, edited));
    for (const double place : {0.0, 0.3, 1.0, 2.02}) {
        SCOPED_TRACE(place);
        const qint64 expected = 25 + static_cast<qint64>(std::floor(place * 25 + 1e-6));
        EXPECT_EQ(frameShownAt(player, place, expected), expected);
    }
}

// A variable-rate film holds each frame until the next, whatever span its
// container gives a frame (50 ms in the MP4): a place in the gap after a
// frame shows that frame, not the next.
TEST(PipelinePlayerPausedPlaces, HoldEachFrameOfAVariableRateFilmUntilTheNext) {
    struct VariableFilm {
        const char* file;
        QStringList options;
    };
    const VariableFilm films[] = {{"vfr.mp4", {}}, {"vfr-no-b.mkv", {"-bf", "0"}}};
    TempDir dir;
    PipelinePlayer player(true);
    const QList<double> times{0.0, 0.1, 0.5, 0.55, 1.2, 1.3, 2.0};
    for (const VariableFilm& film : films) {
        SCOPED_TRACE(film.file);
        const QString vfr = makeVariableRateFilm(dir, film.file, times, film.options);
        ASSERT_FALSE(vfr.isEmpty());
        ASSERT_TRUE(openPaused(player, vfr));
        for (const double place : {0.05, 0.1, 0.49, 0.52, 0.9, 1.25, 1.5, 0.3, 1.99}) {
            SCOPED_TRACE(place);
            qint64 expected = 0;
            while (expected + 1 < times.size() && times[expected + 1] <= place + 1e-9)
                ++expected;
            EXPECT_EQ(frameShownAt(player, place, expected), expected);
            EXPECT_NEAR(player.position(), place, 1e-9);
            EXPECT_NEAR(player.pictureView()->shownFrameStartUs(), times[expected] * 1e6, 1.0);
        }
        // Played from a place in a gap, the frame that holds it shows first
        // and the next comes at its own time.
        player.setPosition(0.8);
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_EQ(numberOfPicture(player.pictureView()->picture()), 3);
        // Every picture shown from the start is frame 3 until the next
        // frame's time has come (a busy machine may drop a frame that comes
        // too late, never show one early).
        QList<std::pair<qint64, double>> shown;
        QObject context;
        QObject::connect(player.pictureView(), &PictureView::pictureShown, &context, [&] {
            shown << std::make_pair(numberOfPicture(player.pictureView()->picture()), player.position());
        });
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) >= 4; }, 15000))
            << "the film did not play on past frame 3";
        for (const auto& [number, position] : shown) {
            if (number == 3)
                continue;
            ASSERT_GE(number, 4) << "frame " << number << " shown after the start at 0.8 s";
            ASSERT_LT(number, times.size());
            EXPECT_GE(position, times[number] - 0.05) << "frame " << number << " shown before its time";
            break;
        }
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
}

// A film of uneven frame times, whose sound runs on through the long gaps
// between its pictures, or a silent one, is no damaged film: played to its
// end, it shows its last picture and is never told damaged.
TEST(PipelinePlayerPausedPlaces, AFilmOfUnevenFrameTimesIsNotToldDamaged) {
    TempDir dir;
    const QList<double> times{0.0, 0.04, 0.08, 1.2, 1.24, 2.5, 2.54, 2.58, 2.62, 3.0};
    struct UnevenFilm {
        const char* name;
        bool withSound;
        QStringList options;
    };
    const UnevenFilm films[] = {{"vfr-sound.mp4", true, {}},
                                {"vfr-sound.mkv", true, {}},
                                {"vfr-silent.mkv", false, {"-bf", "0"}},
                                {"vfr-silent.webm", false, {"-c:v", "libvpx", "-b:v", "1M"}},
                                {"vfr-silent.avi", false, {"-bf", "0"}}};
    for (const auto& [name, withSound, options] : films) {
        SCOPED_TRACE(name);
        const QString film = makeVariableRateFilm(dir, name, times, options, withSound);
        ASSERT_FALSE(film.isEmpty());
        PipelinePlayer player(true);
        QSignalSpy damaged(&player, &MoviePlayer::damaged);
        QSignalSpy ended(&player, &MoviePlayer::Stopped);
        ASSERT_TRUE(openPaused(player, film));
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 30000)) << "the film did not end";
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), times.size() - 1)
            << "the film's last picture does not stand at its end";
        EXPECT_EQ(damaged.count(), 0) << damaged.value(0).value(0).toString().toStdString();
    }
}

// Moved on a frame at a time while paused (as with Right held down), the
// player steps its pipeline on: every step shows its frame, a step asked
// while one is under way replaces the one waiting, and playing afterwards
// starts from the place reached, in time with the clock.
TEST(PipelinePlayerPausedPlaces, StepOnFrameByFrame) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "steps.mp4", 6.0, "25", 50);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    // A view shown at a size shows (and tells) each picture.
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, file));
    double place = 1.01;
    EXPECT_EQ(frameShownAt(player, place, 25), 25);
    for (int step = 1; step <= 8; ++step) {
        place += 0.04;
        SCOPED_TRACE(place);
        EXPECT_EQ(frameShownAt(player, place, 25 + step), 25 + step);
        EXPECT_NEAR(player.position(), place, 1e-9);
    }
    // Steps without waiting: the last one counts.
    for (int step = 1; step <= 5; ++step) {
        place += 0.04;
        player.setPosition(place);
    }
    ASSERT_TRUE(waitPausedSettled(player));
    ASSERT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == 38; }, 3000))
        << numberOfPicture(player.pictureView()->picture());
    // Playing, it goes on from there: no picture before it, and the
    // pictures move on.
    qint64 earliest = 38;
    QObject::connect(player.pictureView(), &PictureView::pictureShown, &player, [&] {
        earliest = std::min(earliest, numberOfPicture(player.pictureView()->picture()));
    });
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > 38 + 15; }, 15000))
        << "the picture stands on " << numberOfPicture(player.pictureView()->picture());
    EXPECT_EQ(earliest, 38) << "frame " << earliest << " shown playing from frame 38";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::fabs(numberOfPicture(player.pictureView()->picture()) / 25.0 - player.position()) < 0.15; },
        3000))
        << numberOfPicture(player.pictureView()->picture()) << " at " << player.position();
}

// Frame by frame through a 30 fps Matroska film, on the places the clock
// names (n/30 s; the container keeps its frames' times to the millisecond,
// up to a third of one off those places): every step shows its frame.
TEST(PipelinePlayerPausedPlaces, StepFrameByFrameThroughAFilmOfMillisecondTimes) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "steps.mkv", 4.0, "30", 60);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    ASSERT_TRUE(openPaused(player, file));
    for (int frame = 30; frame <= 46; ++frame) {
        const double place = frame / 30.0;
        SCOPED_TRACE(place);
        EXPECT_EQ(frameShownAt(player, place, frame), frame);
        EXPECT_NEAR(player.position(), place, 1e-9);
    }
}

// A player that reports itself settled, standing, already shows its
// place's frame: the window checks the picture against the clock at that
// moment. Pauses while playing are each followed by a move to the start of
// the next frame, as the transport puts a pause on a frame.
TEST(PipelinePlayerPausedPlaces, ShowTheirFrameByTheTimeTheyReportSettled) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "settled.mp4", 6.0, "25", 25, {"-bf", "0"});
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    ASSERT_TRUE(openPaused(player, file));
    double from = 0.5;
    for (int pause = 0; pause < 8; ++pause) {
        SCOPED_TRACE(pause);
        player.setPosition(from);
        player.Play();
        ASSERT_TRUE(waitPlaysInStep(player));
        const double until = from + 0.2 + 0.011 * pause;
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > until; }, 10000));
        player.Stop();
        // The move comes before the pause has landed or after it, when the
        // frame the pause prerolled is the one moved to.
        if (pause % 2 == 1)
            ASSERT_TRUE(waitPausedSettled(player));
        const qint64 next = static_cast<qint64>(std::floor(player.position() * 25.0)) + 1;
        player.setPosition(next / 25.0);
        ASSERT_TRUE(waitPausedSettled(player));
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), next);
        from = player.position() + 0.3;
    }
    for (const double place : {3.3, 0.04, 5.0, 2.0}) {
        SCOPED_TRACE(place);
        player.setPosition(place);
        ASSERT_TRUE(waitPausedSettled(player));
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), std::llround(std::floor(place * 25 + 1e-6)));
    }
}

// Paused seeks on a 1080p film with a keyframe every 2 s each settle on
// their frame; how long they took to settle is printed (the machine's
// speed, judged in the benches).
TEST(PipelinePlayerPausedPlaces, SettleOnTheirFrameOnALongGopFullHdFilm) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "hd.mp4", 10.0, "25", 50, {}, "1920x1080");
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(640, 360);
    ASSERT_TRUE(openPaused(player, file));
    std::vector<double> took;
    for (int i = 0; i < 15; ++i) {
        const double place = std::fmod(0.73 + i * 1.37, 9.5);
        QElapsedTimer timer;
        timer.start();
        player.setPosition(place);
        ASSERT_TRUE(waitPausedSettled(player, 30000));
        took.push_back(timer.elapsed());
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()),
                  std::llround(std::floor(place * 25 + 1e-6)))
            << "settled at " << place << " s";
    }
    std::sort(took.begin(), took.end());
    const double median = took[took.size() / 2];
    std::printf("[ figures  ] paused seek settle median %.0f ms, largest %.0f ms\n", median, took.back());
}

// Stop keeps the place; playing on reaches the end, which is told once and
// leaves the player paused at the end; out-of-range places and requests
// without a film do not fail.
TEST(PipelinePlayer, StopsWhereItIsAndTellsTheEndOnce) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "short.mp4", 2.0, "25", 1000);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    player.Play();
    player.Stop();
    player.setPosition(3.0);
    EXPECT_FALSE(player.hasMovie());
    EXPECT_EQ(player.duration(), 0.0);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    ASSERT_TRUE(openPaused(player, file));
    EXPECT_NEAR(player.duration(), 2.0, 0.05);
    player.setPosition(0.8);
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 1.1; }, 10000));
    player.Stop();
    const double stoppedAt = player.position();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_NEAR(player.position(), stoppedAt, 0.05);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 10000));
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_NEAR(player.position(), 2.0, 0.1);
    player.setPosition(-5.0);
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_EQ(player.position(), 0.0);
    player.setPosition(99.0);
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_NEAR(player.position(), 2.0, 0.1);
    EXPECT_EQ(ended.count(), 1);
}

// A film played to its end stands there with its stream ended: a place a
// few frames before the end is sought, not stepped to (a stream that has
// ended gives no frames to step over, and the step never landed), and
// each run that reaches the end again tells it again.
TEST(PipelinePlayer, ComesBackFromItsEndAndTellsTheEndOfEveryRun) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "short.mp4", 2.0, "25", 1000);
    ASSERT_MADE(file);
    PipelinePlayer player(true);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    ASSERT_TRUE(openPaused(player, file));
    const struct {
        double from;
        double back;
        qint64 frame;
    } runs[] = {{1.5, 1.8, 45}, {1.8, 1.96, 49}, {1.96, 1.96, 49}};
    int ends = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << "from " << run.from << " back to " << run.back);
        player.setPosition(run.from);
        ASSERT_TRUE(waitPausedSettled(player));
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > ends; }, 15000)) << "the end was not told";
        ends = static_cast<int>(ended.count());
        ASSERT_TRUE(waitPausedSettled(player)) << "it did not stand at its end";
        player.setPosition(run.back);
        ASSERT_TRUE(waitPausedSettled(player)) << "it did not come back from its end";
        EXPECT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == run.frame; },
                                    5000))
            << "it shows frame " << numberOfPicture(player.pictureView()->picture());
    }
    EXPECT_EQ(ended.count(), 3);
}

// A film played to its end stands there on its last frame, whatever frames
// were dropped on the way: a machine that cannot keep up drops the late
// frames before its end, the last ones included, and the picture played
// before them (a second before the end, or more) would otherwise stand for
// the end. Played alone (no window's transport stands it on its place
// after the end), in several runs.
TEST(PipelinePlayer, PlayedToItsEndStandsOnItsLastFrame) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "short.mp4", 2.0, "25", 1000, {}, QStringLiteral("1280x720"));
    ASSERT_MADE(file);
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 180);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    ASSERT_TRUE(openPaused(player, file));
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run + 1);
        player.setPosition(1.0);
        ASSERT_TRUE(waitPausedSettled(player));
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > run; }, 15000)) << "the end was not told";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player.isSettled() && numberOfPicture(player.pictureView()->picture()) == 49; },
            15000))
            << "at its end, " << player.position() << " s, it shows frame "
            << numberOfPicture(player.pictureView()->picture()) << ", not its last, 49";
    }
}

// At twice the rate the film plays twice as fast: its pictures follow a
// clock that runs at twice the rate, on a clock of the window's and freely.
TEST(PipelinePlayer, PlaysAtTheRateAsked) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "rate.mp4", 8.0, "25", 1000);
    ASSERT_FALSE(file.isEmpty());
    for (const bool onClock : {false, true}) {
        SCOPED_TRACE(onClock ? "on a clock" : "freely");
        PipelinePlayer player(true);
        ASSERT_TRUE(openPaused(player, file));
        PlayerClock line;
        if (onClock) {
            line.start(0.0, 2.0);
            player.playOnClock(line);
        } else {
            player.setRate(2.0);
            player.Play();
        }
        ASSERT_TRUE(waitPlaysInStep(player));
        // The clock the player follows runs at twice the wall's rate by
        // itself; played freely, one is started where the player stands.
        PlayerClock own;
        const auto timing =
            onClock ? watchAgainst(player, [&line] { return line.now(); }) : watchOnClock(player, own, 2.0);
        expectOnTheClock(*timing, 50, onClock ? "twice the rate on a clock" : "twice the rate freely");
    }
}

// A rate changed while playing takes the film on from the frame it shows:
// the picture never goes back to an earlier frame (the pause on the way
// prerolls the frame after the one playing, past the place the run goes on
// from, and it is never seen), and at each rate the pictures then follow
// the clock.
TEST(PipelinePlayer, ChangesItsRateWhilePlayingWithoutGoingBack) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "rates.mp4", 20.0, "25", 250);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    ASSERT_TRUE(openPaused(player, file));
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    // Every picture the view takes, looked at as it is told and every
    // millisecond besides.
    qint64 farthest = -1;
    std::string wentBack;
    const auto look = [&] {
        const qint64 shown = numberOfPicture(player.pictureView()->picture());
        if (shown < 0)
            return;
        if (shown < farthest && wentBack.empty())
            wentBack = "frame " + std::to_string(shown) + " after frame " + std::to_string(farthest);
        farthest = std::max(farthest, shown);
    };
    QObject context;
    QObject::connect(player.pictureView(), &PictureView::pictureShown, &context, look);
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &context, look);
    poll.start(1);
    for (const double rate : {2.0, 1.0, 2.0, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(rate);
        player.setRate(rate);
        ASSERT_TRUE(waitPlaysInStep(player)) << "it did not play on at the new rate";
        PlayerClock clock;
        const auto timing = watchOnClock(player, clock, rate);
        expectOnTheClock(*timing, 8, "a run after a rate change");
        EXPECT_EQ(wentBack, "") << "the picture went back";
        wentBack.clear();
    }
}

// Pictures come out in the film's own colours, turned from Y'CbCr by the
// matrix and range its stream tells: one flat colour and one grey, each
// film made losslessly with exact levels (an MKV: its range reaches the
// decoder, an MP4's does not), 70 pixels wide so that a row does not end
// on a whole run of eight. The colours expected are the standard
// conversions of those levels; a wrong matrix or range is off by 6 to 14.
TEST(PipelinePlayer, DrawsTheFilmsOwnColours) {
    struct Colour {
        const char* name;
        const char* matrix;
        const char* range;
        int y, cb, cr;
        QColor expected;
    };
    const Colour colours[] = {
        {"BT.601 studio range", "smpte170m", "tv", 120, 100, 170, QColor(188, 98, 65)},
        {"BT.601 full range", "smpte170m", "pc", 120, 100, 170, QColor(179, 100, 70)},
        {"BT.709 studio range", "bt709", "tv", 120, 100, 170, QColor(196, 105, 62)},
        {"BT.709 full range", "bt709", "pc", 120, 100, 170, QColor(186, 106, 68)},
        {"grey, studio range", "bt709", "tv", 200, 128, 128, QColor(214, 214, 214)},
        {"grey, full range", "bt709", "pc", 200, 128, 128, QColor(200, 200, 200)},
    };
    TempDir dir;
    PipelinePlayer player(true);
    int made = 0;
    for (const Colour& colour : colours) {
        SCOPED_TRACE(colour.name);
        const bool full = QLatin1String(colour.range) == QLatin1String("pc");
        const QString levels = QStringLiteral("color=c=black:size=70x48:rate=25:duration=1,format=%1,"
                                              "geq=lum=%2:cb=%3:cr=%4")
                                   .arg(full ? "yuvj420p" : "yuv420p")
                                   .arg(colour.y)
                                   .arg(colour.cb)
                                   .arg(colour.cr);
        const QString file = makeWithFfmpeg(dir, QStringLiteral("colour-%1.mkv").arg(made++),
                                            {"-f", "lavfi", "-i", levels, "-c:v", "libx264", "-qp", "0",
                                             "-colorspace", colour.matrix, "-color_primaries", colour.matrix,
                                             "-color_trc", colour.matrix, "-color_range", colour.range});
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(openPaused(player, file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.pictureView()->picture().isNull(); }, 5000));
        const QImage picture = player.pictureView()->picture();
        for (const QPoint at : {QPoint(picture.width() / 2, picture.height() / 2), QPoint(0, 0),
                                QPoint(picture.width() - 1, picture.height() - 1)}) {
            const QColor seen = picture.pixelColor(at);
            EXPECT_NEAR(seen.red(), colour.expected.red(), 2) << at.x() << "," << at.y();
            EXPECT_NEAR(seen.green(), colour.expected.green(), 2) << at.x() << "," << at.y();
            EXPECT_NEAR(seen.blue(), colour.expected.blue(), 2) << at.x() << "," << at.y();
        }
    }
}

// The chosen audio stream is the one heard: what the sink receives is that
// stream's tone, whether it was chosen before the file opened, while it
// loads (as the window's probe of the file answers) or after it had loaded
// (the file is then opened anew with it).
TEST(PipelinePlayer, PlaysTheChosenAudioStream) {
    TempDir dir;
    const QString file = makeTwoStreamFile(dir, "two.mp4", true, true, 2.0);
    ASSERT_FALSE(file.isEmpty());
    struct Choice {
        int before;
        int whileLoading;
        int after;
        double tone;
    };
    for (const Choice& choice :
         {Choice{0, -1, -1, 440.0}, Choice{1, -1, -1, 1000.0}, Choice{-1, 1, -1, 1000.0}, Choice{0, 1, -1, 1000.0},
          Choice{0, -1, 1, 1000.0}}) {
        SCOPED_TRACE(testing::Message() << choice.before << ", " << choice.whileLoading << " then " << choice.after);
        const QString heard = dir.file(QStringLiteral("heard-%1-%2-%3.wav")
                                           .arg(choice.before)
                                           .arg(choice.whileLoading)
                                           .arg(choice.after));
        qputenv("VARDELOS_PLAYER_AUDIO_SINK",
                ("audioconvert ! audioresample ! wavenc ! filesink location=" + heard).toUtf8());
        {
            PipelinePlayer player(true);
            player.setAudioStream(choice.before);
            ASSERT_TRUE(player.open(file));
            if (choice.whileLoading >= 0)
                player.setAudioStream(choice.whileLoading);
            ASSERT_TRUE(waitPausedSettled(player));
            if (choice.after >= 0) {
                player.setPosition(0.0);
                player.setAudioStream(choice.after);
                ASSERT_TRUE(waitPausedSettled(player));
            }
            QSignalSpy ended(&player, &MoviePlayer::Stopped);
            player.Play();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 15000));
        }
        qunsetenv("VARDELOS_PLAYER_AUDIO_SINK");
        PlayerThread::waitForRetired(5000);
        EXPECT_NEAR(toneFrequency(heard), choice.tone, 30.0);
    }
}

namespace {
// How long the calling thread has slept so far (ns): its time since it
// began, less its time on a processor and its time waiting for one (the
// kernel's count of both, as /proc tells it). A thread held by a lock or a
// wait sleeps; one kept from running by a busy machine waits for a
// processor, which does not count.
struct ThreadSleep {
    qint64 startNs = 0;
    static qint64 onProcessorNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    static qint64 waitingNs() {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : -1;
    }
    // Sleep of the calling thread while `call` ran (ns); -1 when the
    // kernel does not tell.
    static qint64 during(const std::function<void()>& call) {
        QElapsedTimer wall;
        const qint64 waited = waitingNs();
        const qint64 ran = onProcessorNs();
        wall.start();
        call();
        const qint64 elapsed = wall.nsecsElapsed();
        const qint64 ranNow = onProcessorNs();
        const qint64 waitedNow = waitingNs();
        if (waited < 0 || waitedNow < 0)
            return -1;
        return std::max<qint64>(0, elapsed - (ranNow - ran) - (waitedNow - waited));
    }
};
} // namespace

// Quick play, pause, seek and rate requests never hold the GUI thread:
// none of the player's calls sleeps on it (waits for a lock, for the
// pipeline or for the player's thread), and nothing the player hands the
// GUI thread to run keeps a call waiting while the thread sleeps. Time the
// thread only waits for a processor of a busy machine does not count.
TEST(PipelinePlayer, NeverHoldsTheGuiThread) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "hd.mp4", 8.0, "30", 60, {}, "1920x1080");
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(640, 360);
    ASSERT_TRUE(openPaused(player, file));
    ASSERT_GE(ThreadSleep::waitingNs(), 0) << "the kernel does not tell a thread's waits";
    GuiProbe probe(50.0);
    QElapsedTimer paced;
    paced.start();
    qint64 longestCallSleepNs = 0;
    for (int i = 0; i < 60; ++i) {
        const qint64 slept = ThreadSleep::during([&] {
            switch (i % 4) {
            case 0: player.Play(); break;
            case 1: player.setPosition(std::fmod(i * 0.77, 7.5)); break;
            case 2: player.Stop(); break;
            default: player.setRate(i % 8 == 3 ? 1.5 : 1.0); break;
            }
        });
        longestCallSleepNs = std::max(longestCallSleepNs, slept);
        // A request every 50 ms, the GUI thread running its events between.
        (void)QTest::qWaitFor([&] { return paced.elapsed() > (i + 1) * 50; }, 1000);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 15000));
    std::printf("[ figures  ] the GUI thread asleep in a player's call %.2f ms at longest, held asleep with a "
                "call waiting %.1f ms at longest; answers to a ping %.1f ms at most; largest gap of a 10 ms "
                "timer %.1f ms\n",
                longestCallSleepNs / 1e6, probe.longestHeldMs(), probe.largestAnswerMs(), probe.largestBeatGapMs());
    // Only a hang fails: a call that waits on the player's thread or its
    // pipeline waits for a preroll, which on a busy machine is long.
    EXPECT_LT(longestCallSleepNs / 1e6, 3000.0);
    EXPECT_LT(probe.longestHeldMs(), 3000.0);
}

TEST(PipelinePlayer, TellsFilesThatCannotBePlayed) {
    TempDir dir;
    PipelinePlayer player(true);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    EXPECT_FALSE(player.open(dir.file("missing.mp4")));
    EXPECT_FALSE(player.hasMovie());
    const QString broken = dir.file("broken.mp4");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    ASSERT_TRUE(player.open(broken));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 15000));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains("broken.mp4"));
    EXPECT_EQ(player.state(), PipelinePlayer::State::Failed);
    EXPECT_FALSE(player.hasMovie());
    player.Play();
    player.setPosition(1.0);
}

// An MP4 whose index was to come after its frames, cut short before it was
// written (a copy that broke off): it has no stream to play. Opened, the
// player says so, naming the file, every time: its demuxer fails at once,
// an error that GStreamer 1.22's decodebin can drop while it plugs the
// demuxer (the load would then wait for ever), so it is opened a dozen
// times.
TEST(PipelinePlayer, TellsEveryTimeAFilmWhoseIndexIsMissing) {
    TempDir dir;
    const QString film = makeNumberedFilmWithSound(dir, "film.mp4", 4.0, {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
                                                   {"-c:a", "aac", "-b:a", "320k"});
    ASSERT_MADE(film);
    {
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        const qsizetype index = bytes.lastIndexOf("moov");
        ASSERT_GT(index, bytes.size() / 2) << "the film's index is not at its end";
        ASSERT_TRUE(f.resize(index - 4));
    }
    for (int round = 1; round <= 12; ++round) {
        SCOPED_TRACE(round);
        PipelinePlayer player(true);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        ASSERT_TRUE(player.open(film));
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() >= 1; }, 30000))
            << "not told; state " << int(player.state());
        EXPECT_TRUE(failed.at(0).at(0).toString().contains("\"film.mp4\" cannot be played"))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_FALSE(player.hasMovie());
    }
}

// A film damaged in one place plays on past the damage, its place keeping
// time on the clock through it, and the player says it recovered.
TEST(PipelinePlayer, PlaysOnPastDamage) {
    TempDir dir;
    const QString file = makeClipDamagedAt(dir, "damaged.mp4", 6.0, 3.0);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    QSignalSpy recovered(&player, &MoviePlayer::recovered);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    ASSERT_TRUE(openPaused(player, file));
    player.setPosition(1.5);
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    PlayerClock clock;
    const auto timing = watchOnClock(player, clock, 1.0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > 3.6 * 25; }, 15000))
        << numberOfPicture(player.pictureView()->picture());
    EXPECT_GE(recovered.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    // Time kept through the damage: past it, the pictures follow the clock
    // started before it.
    timing->reset();
    expectOnTheClock(*timing, 25, "past the damage");
}

// A jump while playing to a place whose frame takes long to decode (far
// from its keyframe in a large film), then a pause and another place before
// the jump has landed, as a user who jumps, pauses and moves on does: the
// player shows only the frame of the place it comes to stand at, never the
// jump's (a place left behind).
TEST(PipelinePlayer, AJumpPausedBeforeItLandedIsNeverShownOnceAnotherPlaceIsAsked) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "far.mp4", 12.0, "25", 300, {}, QStringLiteral("1920x1080"));
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, file));
    // The jump, the place asked after the pause (on a frame's start), and
    // how long after the jump the pause comes: at once (the newer place
    // replaces the jump's seek) or once the jump's seek has gone on too
    // long to be replaced (it lands, and its picture is left unshown).
    const struct {
        double jump;
        double place;
        int pauseAfterMs;
    } moves[] = {{9.6, 3.0, 0}, {10.4, 4.2, 0}, {9.6, 3.0, 150}, {10.4, 4.2, 150}, {11.0, 2.4, 150}};
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << "jump to " << move.jump << ", paused after " << move.pauseAfterMs << " ms");
        player.setPosition(0.4);
        ASSERT_TRUE(waitPausedSettled(player));
        player.Play();
        ASSERT_TRUE(waitPlaysInStep(player));
        player.setPosition(move.jump);
        QElapsedTimer sinceJump;
        sinceJump.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinceJump.elapsed() >= move.pauseAfterMs; }, 10000));
        QList<qint64> shown;
        QObject context;
        QObject::connect(player.pictureView(), &PictureView::pictureShown, &context,
                         [&] { shown << numberOfPicture(player.pictureView()->picture()); });
        player.Stop();
        const double place = move.place;
        const qint64 frame = std::llround(place * 25.0);
        player.setPosition(place);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return player.isSettled() && player.state() == PipelinePlayer::State::Paused &&
                       numberOfPicture(player.pictureView()->picture()) == frame;
            },
            30000))
            << "it shows frame " << numberOfPicture(player.pictureView()->picture()) << " for " << frame;
        for (const qint64 number : shown)
            EXPECT_EQ(number, frame) << "a picture shown after the pause";
    }
}

// A film whose stream ends early where bytes are missing in its middle
// (GStreamer ends the stream there with no error, while the file tells its
// whole length): a jump past the damage shows the new place, and playing
// through it, the player takes that end for damage, not for the film's end:
// it plays on with the clock and shows the pictures after the damage.
TEST(PipelinePlayer, PlaysOnWithTheClockPastAStreamThatEndsEarly) {
    TempDir dir;
    const QString file = makeMkvWithBytesCut(dir, "cut.mkv", 20.0, 0.4, 0.6);
    ASSERT_FALSE(file.isEmpty());
    PipelinePlayer player(true);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    ASSERT_TRUE(openPaused(player, file));
    EXPECT_NEAR(player.duration(), 20.0, 0.1);
    for (const double place : {16.52, 2.0, 18.0}) {
        SCOPED_TRACE(place);
        const qint64 expected = static_cast<qint64>(std::floor(place * 25 + 1e-6));
        EXPECT_EQ(frameShownAt(player, place, expected), expected);
    }
    player.setPosition(6.5);
    ASSERT_TRUE(waitPausedSettled(player));
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    PlayerClock clock;
    const auto timing = watchOnClock(player, clock, 1.0);
    // Every new picture drawn on the way is of the clock's place: none from
    // elsewhere in the film while it gets past the damage.
    qint64 drawn = numberOfPicture(player.pictureView()->picture());
    double farthest = 0.0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 now = numberOfPicture(player.pictureView()->picture());
            if (now != drawn)
                farthest = std::max(farthest, std::fabs(now / 25.0 - clock.now()));
            drawn = now;
            return now >= 14 * 25;
        },
        20000))
        << numberOfPicture(player.pictureView()->picture()) << " at " << clock.now();
    // Within the time a preroll takes on a busy machine; a picture from
    // elsewhere in the film would be seconds away.
    EXPECT_LT(farthest, 1.5);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    // Time kept through the damage: past it, the pictures follow the clock
    // started before it.
    timing->reset();
    expectOnTheClock(*timing, 25, "past the stream's early end");
}

namespace {
// How red the middle of the picture drawn is (a film of one red colour).
bool showsRed(const PictureView* view) {
    const QImage& picture = view->picture();
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
} // namespace

// A film that breaks at damage while it plays, whose file is gone by then
// (a stick pulled): the player cannot open it anew, so after a few tries it
// says so once, naming the file and why, and stops playing; it tries no
// more. A later Play tries the file afresh: still gone, it is told once
// again; back again, the film plays on past its damage.
TEST(PipelinePlayer, GivesUpOnAFileGoneWhileItPlaysAndTriesAfreshOnPlay) {
    TempDir dir;
    const QString file = makeClipDamagedAt(dir, "damaged.mp4", 6.0, 3.0);
    ASSERT_MADE(file);
    const QString aside = dir.file("aside.mp4");
    PipelinePlayer player(true);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    ASSERT_TRUE(openPaused(player, file));
    player.setPosition(1.0);
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    ASSERT_TRUE(QFile::rename(file, aside));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000)) << "state " << int(player.state());
    const QString message = failed.at(0).at(0).toString();
    EXPECT_TRUE(message.contains("\"damaged.mp4\" cannot be played")) << message.toStdString();
    EXPECT_EQ(player.state(), PipelinePlayer::State::Failed);
    EXPECT_FALSE(player.isPlaying());
    // No more tries and no second message while nothing is asked.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] { return failed.count() > 1 || player.state() != PipelinePlayer::State::Failed; }, 2000));

    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 2; }, 30000)) << "state " << int(player.state());
    EXPECT_FALSE(player.isPlaying());

    ASSERT_TRUE(QFile::rename(aside, file));
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > 3.6 * 25; }, 15000))
        << numberOfPicture(player.pictureView()->picture());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(failed.count(), 2);
}

// A file changed under a paused player (another film moved into its place,
// the file written over with another film, cut short, deleted): Play opens
// what stands at the path now, where the player stands, and plays it, or
// says once that it cannot, naming the file. (A load of the film cut short
// can be left waiting for ever by GStreamer, its error lost: the load's
// time limit ends it then.)
TEST(PipelinePlayer, OpensAFileChangedWhileItStoodAnewOrSaysSo) {
    TempDir dir;
    const QString red = makeWithFfmpeg(dir, "red.mp4",
                                       {"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=6", "-c:v",
                                        "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_MADE(red);
    const struct {
        const char* name;
        std::function<bool(const QString&)> change;
        bool plays;
    } cases[] = {
        {"another film moved into its place", [&](const QString& f) { return moveInto(red, f); }, true},
        {"written over with another film", [&](const QString& f) { return copyOver(red, f); }, true},
        {"cut short", [](const QString& f) { return cutShort(f, 1.0 / 3.0); }, false},
        {"deleted", [](const QString& f) { return QFile::remove(f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeNumberedFilm(dir, QStringLiteral("stood-%1.mp4").arg(&c - cases), 6.0, "25", 25);
        ASSERT_MADE(file);
        PipelinePlayer player(true);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        ASSERT_TRUE(openPaused(player, file));
        player.setPosition(2.0);
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_EQ(numberOfPicture(player.pictureView()->picture()), 50);
        ASSERT_TRUE(c.change(file));
        player.Play();
        if (c.plays) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return showsRed(player.pictureView()) && picturePlaysAtItsPlace(player); }, 15000));
            EXPECT_GT(player.position(), 1.9);
            EXPECT_EQ(failed.count(), 0);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000)) << "state " << int(player.state());
            EXPECT_TRUE(failed.at(0).at(0).toString().contains(QFileInfo(file).fileName()))
                << failed.at(0).at(0).toString().toStdString();
            EXPECT_FALSE(player.isPlaying());
            EXPECT_FALSE(showsRed(player.pictureView()));
            EXPECT_FALSE(QTest::qWaitFor([&] { return failed.count() > 1; }, 1000));
        }
    }
}

// A film whose file ends before the length it was opened with: replaced by
// a shorter film (copied over it, or moved into its place) while the
// player stood past that film's end, or cut short by a copy that never
// finished (its header still telling the whole 20 s), under the player or
// before it opened the file. Played, the player says once, naming the file
// and where it ends, that it ends there; it plays up to there and stops as
// at any end (its picture the film's last frame, its place and length the
// file's end, Stopped once), and then rests: it neither plays nor seeks on,
// never runs its place on past the end, and says nothing more. (An end in
// the middle of a film where bytes are missing is damage, see
// PlaysOnWithTheClockPastAStreamThatEndsEarly.)
TEST(PipelinePlayer, PlaysAFileThatEndsSoonerUpToItsEndAndSaysSoOnce) {
    TempDir dir;
    // The shorter film's pictures tell 500 on: its last is 624.
    const QString shorter = makeNumberedFilm(dir, "shorter.mp4", 5.0, "25", 25, {}, "320x240", 500);
    ASSERT_MADE(shorter);
    const struct {
        const char* name;
        const char* file;
        double standAt;
        // Done to the file while the player stands, or before it opens it.
        std::function<bool(const QString&)> change;
        bool beforeOpen;
        // The end (0: where the cut falls, from 6 to 9 s) and the number of
        // the last picture (-1: the frame the end names).
        double end;
        qint64 lastPicture;
    } cases[] = {
        {"replaced by a shorter film copied over it", "copied.mp4", 6.3,
         [&](const QString& f) { return copyOver(shorter, f); }, false, 5.0, 624},
        {"replaced by a shorter film moved into its place", "moved.mp4", 6.3,
         [&](const QString& f) { return moveInto(shorter, f); }, false, 5.0, 624},
        {"cut short under it", "cut-under.mkv", 5.5, [](const QString& f) { return cutShort(f, 0.4); }, false, 0.0,
         -1},
        {"cut short before it opened", "cut-before.mkv", 5.5, [](const QString& f) { return cutShort(f, 0.4); },
         true, 0.0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeNumberedFilm(dir, c.file, 20.0, "25", 25);
        ASSERT_MADE(file);
        if (c.beforeOpen) {
            ASSERT_TRUE(c.change(file));
        }
        PipelinePlayer player(true);
        QSignalSpy told(&player, &MoviePlayer::endsSooner);
        QSignalSpy ended(&player, &MoviePlayer::Stopped);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        // Opened as a track opens it: with the length it had when the track
        // was made.
        ASSERT_TRUE(player.open(file, 20.0));
        ASSERT_TRUE(waitPausedSettled(player));
        player.setPosition(c.standAt);
        ASSERT_TRUE(waitPausedSettled(player));
        if (!c.beforeOpen) {
            ASSERT_TRUE(c.change(file));
        }
        player.Play();
        double furthest = 0.0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                furthest = std::max(furthest, player.position());
                return told.count() > 0 && ended.count() > 0 && player.state() == PipelinePlayer::State::Paused;
            },
            20000))
            << told.count() << " told, " << ended.count() << " ends, state " << int(player.state()) << " at "
            << player.position();
        const double end = player.duration();
        if (c.end > 0.0)
            EXPECT_NEAR(end, c.end, 0.05);
        else
            EXPECT_TRUE(end > 6.0 && end < 9.0) << end;
        const QString message = told.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(c.file))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("ends at %1 s").arg(end, 0, 'f', 1))) << message.toStdString();
        EXPECT_NEAR(player.position(), end, 0.05);
        EXPECT_FALSE(player.isPlaying());
        // Its place never ran on past its end (or the place it stood at,
        // past the shorter film's end) as if it played on.
        EXPECT_LT(furthest, std::max(end, c.standAt) + 1.0);
        const qint64 last = c.lastPicture >= 0 ? c.lastPicture : static_cast<qint64>(std::ceil(end * 25 - 1e-6)) - 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == last; }, 5000))
            << "it shows frame " << numberOfPicture(player.pictureView()->picture()) << ", not the last, " << last;
        // It rests there.
        const qint64 shown = numberOfPicture(player.pictureView()->picture());
        EXPECT_FALSE(QTest::qWaitFor(
            [&] {
                return player.state() != PipelinePlayer::State::Paused || player.isPlaying() || told.count() > 1 ||
                       ended.count() > 1 || failed.count() > 0 ||
                       numberOfPicture(player.pictureView()->picture()) != shown ||
                       std::fabs(player.position() - end) > 0.001;
            },
            1500))
            << "state " << int(player.state()) << ", " << told.count() << " told, " << ended.count() << " ends, "
            << failed.count() << " failures, frame " << numberOfPicture(player.pictureView()->picture()) << " at "
            << player.position();
        EXPECT_TRUE(player.isSettled());

        // Played again from before its end, it ends there again, with
        // nothing more said.
        player.setPosition(end - 1.0);
        ASSERT_TRUE(waitPausedSettled(player));
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 15000)) << "the end was not told again";
        ASSERT_TRUE(waitPausedSettled(player));
        EXPECT_NEAR(player.position(), end, 0.05);
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(failed.count(), 0);
    }
}

// A film replaced by a longer one under a standing player: from the moment
// the file changed, the player is not ready to start anywhere, its picture
// being of the old film; made ready at its place, it opens the new film
// there, and is ready once the new film's picture of the place shows. Then
// it plays the new film on past the old one's end, with nothing said.
TEST(PipelinePlayer, AFileReplacedUnderAStandingPlayerIsReadyOnlyWithTheNewFilmsPicture) {
    TempDir dir;
    const QString file = makeNumberedFilm(dir, "film.mp4", 6.0, "25", 25);
    // The new film's pictures tell 300 on.
    const QString longer = makeNumberedFilm(dir, "longer.mp4", 12.0, "25", 25, {}, "320x240", 300);
    ASSERT_MADE(file, longer);
    PipelinePlayer player(true);
    QSignalSpy told(&player, &MoviePlayer::endsSooner);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    ASSERT_TRUE(player.open(file, 6.0));
    ASSERT_TRUE(waitPausedSettled(player));
    player.prepareToPlayAt(2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(2.0); }, 15000));
    ASSERT_EQ(numberOfPicture(player.pictureView()->picture()), 50);

    ASSERT_TRUE(moveInto(longer, file));
    EXPECT_FALSE(player.isReadyAt(2.0)) << "ready to start on the old film's picture";
    player.prepareToPlayAt(2.0);
    // Never ready while the old picture shows.
    qint64 readyOver = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!player.isReadyAt(2.0))
                return false;
            readyOver = numberOfPicture(player.pictureView()->picture());
            return true;
        },
        15000))
        << "it never got ready, state " << int(player.state());
    EXPECT_EQ(readyOver, 350) << "ready over another picture than the new film's at the place";
    EXPECT_NEAR(player.duration(), 12.0, 0.05);

    player.Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > 300 + 6 * 25; },
                                15000))
        << "it did not play on past the old film's end: frame " << numberOfPicture(player.pictureView()->picture());
    player.Stop();
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(failed.count(), 0);
}

// A film whose picture no decoder here reads (DNxHR in a QuickTime file,
// fourcc AVdh, as ffmpeg writes it) loads and plays its sound; the player
// says once which file, which stream and its format, and that it plays
// without its picture, and the view shows a note instead of black. A
// player of sound alone needs no picture and says nothing.
TEST(PipelinePlayer, TellsAPictureItCannotDecodeAndPlaysWithoutIt) {
    TempDir dir;
    const QString file = makeWithFfmpeg(dir, "dnxhr.mov",
                                        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=4", "-f", "lavfi",
                                         "-i", "sine=frequency=440:duration=4", "-c:v", "dnxhd", "-profile:v",
                                         "dnxhr_lb", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le"});
    ASSERT_MADE(file);
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 180);
    QSignalSpy told(&player, &MoviePlayer::cannotDecode);
    QSignalSpy failed(&player, &MoviePlayer::failed);
    ASSERT_TRUE(openPaused(player, file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() > 0; }, 5000));
    const QString message = told.at(0).at(0).toString();
    for (const char* part : {"\"dnxhr.mov\"", "video stream", "fourcc AVdh", "plays without its picture"})
        EXPECT_TRUE(message.contains(QLatin1String(part))) << part << " in " << message.toStdString();
    // The view draws its note: light pixels on the black.
    const QImage drawn = player.pictureView()->grab().toImage();
    int light = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            light += qGray(drawn.pixel(x, y)) > 128;
    EXPECT_GT(light, 20) << "a black view";
    EXPECT_TRUE(player.pictureView()->picture().isNull());
    // It plays, on its sound, and says nothing more.
    player.setPosition(1.0);
    player.Play();
    ASSERT_TRUE(waitPlaysInStep(player));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.position() > 1.5; }, 10000));
    player.Stop();
    ASSERT_TRUE(waitPausedSettled(player));
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(failed.count(), 0);

    PipelinePlayer sound(false);
    QSignalSpy soundTold(&sound, &MoviePlayer::cannotDecode);
    ASSERT_TRUE(openPaused(sound, file));
    EXPECT_FALSE(QTest::qWaitFor([&] { return soundTold.count() > 0; }, 1000));
}

// A player stands ready to start wherever the decoder cannot make the
// dozen pictures after its place that a start waits for: before damage
// close after the film's start (the first at the edge of what a load reads
// of the film, the second within what the pictures made ahead read past
// the first one), on a film's last frame, on a film of one frame. It shows the place's frame, nobody is
// told anything, and a damaged film played from there plays on past its
// damage.
TEST(PipelinePlayer, StandsReadyWhereFewerPicturesThanItMakesAheadFollow) {
    TempDir dir;
    const struct {
        const char* what;
        double seconds;
        double damagedAt;
        double place;
    } cases[] = {
        {"damaged a second after its start", 30.0, 1.0, 0.0},
        {"damaged 1.4 s after its start", 30.0, 1.4, 0.0},
        {"on its last frame", 2.0, -1.0, 1.96},
        {"of one frame", 0.04, -1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("film-%1.mp4").arg(&c - cases);
        const QString file = c.damagedAt > 0.0 ? makeClipDamagedAt(dir, name, c.seconds, c.damagedAt)
                                               : makeNumberedFramesClip(dir, name, c.seconds, 25);
        ASSERT_MADE(file);
        PipelinePlayer player(true);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        ASSERT_TRUE(openPaused(player, file)) << "it did not load: "
                                              << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());
        const qint64 frame = std::llround(c.place * 25);
        player.setPosition(c.place);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(c.place); }, 15000))
            << "it is not ready at " << c.place << " s; state " << int(player.state());
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), frame);
        EXPECT_EQ(failed.count(), 0);
        if (c.damagedAt < 0.0)
            continue;
        player.Play();
        const qint64 past = std::llround(c.damagedAt * 25) + 25;
        EXPECT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) > past; }, 20000))
            << "it shows frame " << numberOfPicture(player.pictureView()->picture());
        EXPECT_EQ(failed.count(), 0);
    }
}
