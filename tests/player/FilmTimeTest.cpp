// Every container on the film's own time, the one ffprobe gives it (its
// start is time 0): films whose pictures carry their frame number, in MP4,
// MKV (its pictures after its sound's start, or all its streams from 1.4 s),
// MP4 with an edit list, MPEG transport streams (.mts, .m2ts, .ts), MPEG-2
// program streams (.mpg, a DVD's .vob with LPCM sound), AVI, WebM and an
// MPEG-1 elementary stream. Paused, each place shows the frame ffprobe puts
// there (the first, inside, the last, the end); the length is the film's;
// playing on a clock, also at an offset, the picture is the clock's frame;
// a run of paused moves on a long film shows each move's own frame in
// time, also beside busy loops.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/PlayerFilms.h"
#include "mainwindow/support/HeardSound.h"
#include "player/support/PlayerSoak.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {
// A film as ffprobe and ffmpeg see it: each picture's time from the film's
// start, in the order shown, and its length.
struct FilmTimes {
    std::vector<double> frames;
    double length = 0.0;
    // The length ffprobe stores with the track (a guess for an elementary
    // stream), which the window hands its player.
    double stored = 0.0;
};

// The pictures' times as ffmpeg decodes them, or, for an elementary stream
// (whose decoded times ffprobe guesses one frame off after its first
// frames) as its packets are stored; those an edit list cuts off come
// before the start.
FilmTimes probeFilm(const QString& file, bool fromPackets) {
    FilmTimes film;
    QProcess probe;
    const QString entry = fromPackets ? "packet=pts_time,dts_time" : "frame=best_effort_timestamp_time";
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {"-v", "error", "-select_streams", "v:0", "-show_entries", entry + ":format=start_time,duration", "-of",
                 "json", file});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return film;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject format = root.value("format").toObject();
    // An elementary stream has no start: it starts at 0.
    const double start = format.value("start_time").toString("0").toDouble();
    for (const QJsonValue& value : root.value(fromPackets ? "packets" : "frames").toArray()) {
        const QJsonObject o = value.toObject();
        const QString key = fromPackets ? (o.contains("pts_time") ? "pts_time" : "dts_time")
                                        : QStringLiteral("best_effort_timestamp_time");
        const double at = o.value(key).toString().toDouble() - start;
        if (o.contains(key) && at > -1e-6)
            film.frames.push_back(at);
    }
    std::sort(film.frames.begin(), film.frames.end());
    if (film.frames.size() < 2)
        return film;
    // Its length as stored, unless that is a guess shorter than its
    // pictures (an elementary stream's, from its bit rate).
    const double lastEnd = 2 * film.frames.back() - film.frames[film.frames.size() - 2];
    film.stored = format.value("duration").toString("0").toDouble();
    film.length = std::max(film.stored, lastEnd);
    return film;
}

struct Container {
    const char* name;
    std::function<QString(const TempDir&)> make;
    // The number the film's first picture carries.
    qint64 firstNumber = 0;
    bool elementary = false;
    bool hasSound = true;
};

constexpr double kSeconds = 4.0;

// The films, each seconds long at that size (a keyframe a second, or
// every half second in MPEG video, as DVDs have them; H.264 with B-frames),
// their sound the lavfi source given (a 440 Hz tone if none).
std::vector<Container> containers(const QString& sound = {}, double seconds = kSeconds, int gop = 25,
                                  const QString& size = QStringLiteral("320x240")) {
    const QString keyframes = QString::number(gop);
    const QStringList h264{"-c:v", "libx264", "-g", keyframes, "-keyint_min", keyframes, "-sc_threshold", "0",
                           "-pix_fmt", "yuv420p"};
    const QStringList mpeg2{"-c:v", "mpeg2video", "-g", "12", "-b:v", "2M"};
    const auto withSound = [=](const QString& name, const QStringList& picture, const QStringList& codec,
                               const QStringList& options = {}) {
        return [=](const TempDir& d) {
            return makeNumberedFilmWithSound(d, name, seconds, picture, codec, options, sound, size);
        };
    };
    return {
        {"MP4", withSound("a.mp4", h264, {"-c:a", "aac"})},
        // The sound's encoder delay puts its pictures 0.021 s after its start.
        {"MKV, pictures after the sound", withSound("b.mkv", h264, {"-c:a", "aac"})},
        {"MKV from 1.4 s", withSound("c.mkv", h264, {"-c:a", "aac"}, {"-output_ts_offset", "1.4"})},
        {"MP4 with an edit list", [=](const TempDir& d) { return makeEditListFilm(d, "d.mp4", seconds - 1.0, 25); },
         25, false, false},
        {"camera transport stream (.mts)", withSound("e.mts", h264, {"-c:a", "ac3"})},
        {"transport stream of 192-byte packets (.m2ts)", withSound("f.m2ts", h264, {"-c:a", "ac3"})},
        {"transport stream (.ts)", withSound("g.ts", h264, {"-c:a", "mp2"})},
        {"MPEG-2 program stream (.mpg)", withSound("h.mpg", mpeg2, {"-c:a", "ac3"}, {"-f", "vob"})},
        {"DVD program stream with LPCM sound (.vob)", withSound("i.vob", mpeg2, {"-c:a", "pcm_s16be"}, {"-f", "vob"})},
        {"AVI", withSound("j.avi", {"-c:v", "mpeg4", "-q:v", "3", "-g", keyframes}, {"-c:a", "libmp3lame"})},
        {"WebM", withSound("k.webm",
                           {"-c:v", "libvpx", "-b:v", "1M", "-g", keyframes, "-deadline", "realtime", "-cpu-used", "8"},
                           {"-c:a", "libvorbis"})},
        {"MPEG-1 elementary stream (.m1v)",
         [=](const TempDir& d) {
             return makeNumberedFilm(d, "l.m1v", seconds, "25", 12, {"-c:v", "mpeg1video", "-b:v", "2M"}, size);
         },
         0, true, false},
    };
}

// The number of the picture whose span holds the place (the first before
// the film's first picture).
qint64 numberAt(const FilmTimes& film, qint64 firstNumber, double place) {
    const auto after = std::upper_bound(film.frames.begin(), film.frames.end(), place + 1e-6);
    return firstNumber + std::max<qint64>(0, (after - film.frames.begin()) - 1);
}

// Stands on a place and waits until the picture drawn is the one expected.
qint64 numberShownAt(PipelinePlayer& player, double place, qint64 expected) {
    player.setPosition(place);
    if (!waitPausedSettled(player))
        return -2;
    (void)QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == expected; }, 3000);
    return numberOfPicture(player.pictureView()->picture());
}

// Plays on a clock from clockFrom, the film's place being the clock's plus
// offset, and gives how many frames the picture drawn stands from the
// clock's, read many times over a second and a half.
std::vector<qint64> framesOffTheClock(PipelinePlayer& player, const FilmTimes& film, qint64 firstNumber,
                                      double clockFrom, double offset) {
    std::vector<qint64> off;
    player.setPosition(clockFrom + offset);
    if (!waitPausedSettled(player))
        return off;
    PlayerClock clock;
    clock.start(clockFrom);
    player.playOnClock(clock, offset);
    if (!waitPlayingForReal(player))
        return off;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        const double place = clock.now() + offset;
        const qint64 shown = numberOfPicture(player.pictureView()->picture());
        // The first tenths, as the first pictures are drawn, are left out.
        if (place > clockFrom + offset + 0.2 && place < film.length - 0.1)
            off.push_back(shown - numberAt(film, firstNumber, place));
        QTest::qWait(10);
    }
    clock.stop();
    player.Stop();
    return off;
}
} // namespace

TEST(PipelinePlayerFilmTime, EveryContainerShowsAtAPlaceTheFrameFfprobePutsThere) {
    TempDir dir;
    for (const Container& container : containers()) {
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_FALSE(file.isEmpty());
        const FilmTimes film = probeFilm(file, container.elementary);
        ASSERT_GT(film.frames.size(), 50u);
        PipelinePlayer player(true);
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        // Its length is the film's: the scan of a film whose container only
        // guesses it takes a moment.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(player.duration() - film.length) < 0.041; }, 20000))
            << player.duration() << " s long, not " << film.length;
        const double frame = film.frames[1] - film.frames[0];
        const double last = film.frames.back();
        // ffprobe gives times to the microsecond: a frame's start is
        // asked for a little after it.
        // The end, and a place past it (a drag past the end, an offset
        // film's place after Skip to End), each asked from a place far from
        // the last frame: the last frame stands there.
        const double places[] = {0.0,
                                 film.frames[37] + frame / 2,
                                 film.frames[38] - 1e-4,
                                 player.duration(),
                                 2.5,
                                 player.duration() + 2.0,
                                 film.frames[12] + 1e-5,
                                 last + 1e-5,
                                 last + frame / 2,
                                 player.duration()};
        int wrong = 0;
        for (const double place : places) {
            SCOPED_TRACE(place);
            const qint64 expected = numberAt(film, container.firstNumber, std::min(place, last + 1e-5));
            const qint64 shown = numberShownAt(player, place, expected);
            EXPECT_EQ(shown, expected);
            wrong += shown != expected ? 1 : 0;
            ASSERT_NE(player.state(), PipelinePlayer::State::Failed);
        }
        std::printf("[ figures  ] %s: paused, %d of %zu places showed another frame\n", container.name, wrong,
                    std::size(places));
    }
}

TEST(PipelinePlayerFilmTime, EveryContainerPlaysTheClocksFrame) {
    TempDir dir;
    for (const Container& container : containers()) {
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_FALSE(file.isEmpty());
        const FilmTimes film = probeFilm(file, container.elementary);
        ASSERT_GT(film.frames.size(), 50u);
        PipelinePlayer player(true);
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        struct Run {
            double clockFrom;
            double offset;
        };
        for (const Run run : {Run{0.0, 0.0}, Run{0.5, 1.3}}) {
            SCOPED_TRACE(testing::Message() << "clock from " << run.clockFrom << " s, film at +" << run.offset);
            std::vector<qint64> off = framesOffTheClock(player, film, container.firstNumber, run.clockFrom, run.offset);
            ASSERT_GT(off.size(), 20u);
            std::sort(off.begin(), off.end());
            const auto offAFrame = std::count_if(off.begin(), off.end(), [](qint64 f) { return std::llabs(f) > 1; });
            std::printf("[ figures  ] %s, clock from %g s, film at %+g s: playing, median picture %lld frames off the "
                        "clock; %ld of %zu readings more than a frame off (%lld to %lld)\n",
                        container.name, run.clockFrom, run.offset, static_cast<long long>(off[off.size() / 2]),
                        static_cast<long>(offAFrame), off.size(), static_cast<long long>(off.front()),
                        static_cast<long long>(off.back()));
            // A picture is drawn a moment after its time, and a busy
            // machine holds a few back: the median picture is the clock's,
            // and few stand further off than that.
            EXPECT_LE(std::llabs(off[off.size() / 2]), 1) << "the median picture is " << off[off.size() / 2]
                                                          << " frames off the clock";
            const auto far = std::count_if(off.begin(), off.end(), [](qint64 f) { return std::llabs(f) > 3; });
            EXPECT_LE(far, static_cast<long>(off.size() / 4))
                << far << " of " << off.size() << " pictures more than 3 frames off the clock, from " << off.front()
                << " to " << off.back();
        }
    }
}

// The sound heard from a place is the film's sound there, as ffmpeg
// decodes it for the waveform: a tone that rises by 400 Hz each second.
TEST(PipelinePlayerFilmTime, EveryContainerPlaysTheSoundOfThePlace) {
    TempDir dir;
    const QString rising =
        QStringLiteral("aevalsrc=exprs='sin(2*PI*(400+400*floor(t))*t)':s=48000:d=%1").arg(kSeconds);
    for (const Container& container : containers(rising)) {
        if (!container.hasSound)
            continue;
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_FALSE(file.isEmpty());
        // The sound each player plays goes to files of its own.
        HeardSound heard;
        PipelinePlayer player(true);
        ASSERT_TRUE(openPaused(player, file));
        for (const double place : {1.4, 2.3}) {
            SCOPED_TRACE(place);
            player.setPosition(place);
            ASSERT_TRUE(waitPausedSettled(player));
            player.Play();
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > place + 0.35; }, 10000));
            player.Stop();
            ASSERT_TRUE(waitPausedSettled(player));
            // The last run written is the one from the place.
            const QMap<QString, double> loud = heard.loud();
            ASSERT_FALSE(loud.isEmpty()) << heard.told();
            EXPECT_NEAR(loud.last(), 400.0 + 400.0 * std::floor(place), 40.0) << heard.told();
        }
    }
}

namespace {
// How long a paused move may take to show its own frame, on a busy machine
// too: a picture later than this (as one that came only with the next
// move) fails.
constexpr int kMoveShownWithinMs = 500;

// Asks for the place and waits, within the bound, until the picture drawn
// is the frame expected: the milliseconds it took, or -1 when it did not
// come in time.
qint64 msUntilShown(PipelinePlayer& player, const std::function<void()>& move, qint64 expected) {
    QElapsedTimer timer;
    timer.start();
    move();
    const bool shown = QTest::qWaitFor(
        [&] { return numberOfPicture(player.pictureView()->picture()) == expected; }, kMoveShownWithinMs);
    return shown ? timer.elapsed() : -1;
}
} // namespace

// A show programmer's run of paused moves on one loaded film of 30 s with a
// keyframe every 2 s, as cameras write them: a drag far on, a drag far
// back, a step, a step back, Skip to End, Skip to Start, then a jump and
// Play. Each move shows its own frame within the bound, never an earlier
// move's; Skip to End its last frame; the start from the jump is ready and
// its picture moves within the bound. Quiet, then beside 8 busy loops.
// (A transport stream's or an elementary stream's seek once decoded the
// film from its start: a move near the end took seconds.)
TEST(PipelinePlayerFilmTime, EveryContainerShowsEachPausedMoveInTime) {
    TempDir dir;
    for (const Container& container : containers({}, 30.0, 50, QStringLiteral("640x360"))) {
        // Its one keyframe is its first frame: a move far into it decodes
        // the film up to there, however it is sought.
        if (container.firstNumber > 0)
            continue;
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_MADE(file);
        const FilmTimes film = probeFilm(file, container.elementary);
        ASSERT_GT(film.frames.size(), 600u);
        PipelinePlayer player(true);
        player.pictureView()->resize(640, 360);
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(player.duration() - film.length) < 0.041; }, 20000))
            << player.duration() << " s long, not " << film.length;
        const double frame = film.frames[1] - film.frames[0];
        const auto at = [&](std::size_t n) { return film.frames[n] + 1e-5; };
        const struct {
            const char* name;
            double place;
        } moves[] = {
            {"drag far on", film.frames[650] + frame / 2},
            {"drag far back", at(300)},
            {"step", at(301)},
            {"step back", at(300)},
            {"Skip to End", player.duration()},
            {"Skip to Start", 0.0},
            {"jump", at(500)},
        };
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(busy ? "beside 8 busy loops" : "quiet");
            std::unique_ptr<BusyLoops> loops = busy ? std::make_unique<BusyLoops>(8) : nullptr;
            std::string times;
            for (const auto& move : moves) {
                SCOPED_TRACE(move.name);
                const qint64 expected = numberAt(film, container.firstNumber, std::min(move.place, film.frames.back() + 1e-5));
                const qint64 ms = msUntilShown(player, [&] { player.setPosition(move.place); }, expected);
                EXPECT_GE(ms, 0) << "frame " << numberOfPicture(player.pictureView()->picture()) << " shown, not "
                                 << expected << ", " << kMoveShownWithinMs << " ms after the move";
                times += std::string(" ") + move.name + " " + (ms < 0 ? "late" : std::to_string(ms) + " ms") + ";";
                ASSERT_TRUE(waitPausedSettled(player));
            }
            // Play from the jump: the player is ready to start from its
            // place, and the picture moves on the clock.
            const double place = moves[std::size(moves) - 1].place;
            const qint64 shown = numberAt(film, container.firstNumber, place);
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(place); }, kMoveShownWithinMs))
                << "not ready to start from the jump";
            PlayerClock clock;
            clock.start(place);
            player.playOnClock(clock);
            const bool moved = QTest::qWaitFor(
                [&] { return numberOfPicture(player.pictureView()->picture()) > shown; }, kMoveShownWithinMs);
            EXPECT_TRUE(moved) << "the picture stood on " << numberOfPicture(player.pictureView()->picture());
            times += " Play from the jump, picture moving " + (moved ? std::to_string(timer.elapsed()) + " ms" : "late");
            clock.stop();
            player.Stop();
            ASSERT_TRUE(waitPausedSettled(player));
            std::printf("[ figures  ] %s, %s:%s\n", container.name, busy ? "busy" : "quiet", times.c_str());
        }
    }
}
