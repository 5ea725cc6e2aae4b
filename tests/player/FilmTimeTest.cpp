// Every container on the film's own time, the one ffprobe gives it (its
// start is time 0): films whose pictures carry their frame number, in MP4,
// MKV (its pictures after its sound's start, or all its streams from 1.4 s),
// MP4 with an edit list, MPEG transport streams (.mts, .m2ts, .ts), MPEG-2
// program streams (.mpg, a DVD's .vob with LPCM sound, a DVD-sized .mpg
// whose frames that share a packet carry no time), a Video CD's MPEG-1
// program stream, AVI, WebM and an MPEG-1 elementary stream. Paused, each place shows the frame ffprobe puts
// there (the first, inside, the last, the end); the length is the film's;
// playing on a clock, also at an offset, the picture is the clock's frame;
// a run of paused moves on a long film shows each move's own frame once
// the player has settled, never an earlier move's after it; a program
// stream visited a tenth of a second at a time shows each place's frame.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/FilmProbe.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerFilms.h"
#include "mainwindow/support/HeardSound.h"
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
#include <numeric>
#include <set>
#include <vector>

namespace {
struct Container {
    const char* name;
    std::function<QString(const TempDir&)> make;
    // The number the film's first picture carries.
    qint64 firstNumber = 0;
    bool elementary = false;
    bool hasSound = true;
    // An MPEG program stream, whose frames that begin no packet of their
    // own carry no time.
    bool programStream = false;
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
    // The sound starts `lead` s before the picture (after it, when below
    // 0), in a transport stream, and ends with the picture at the latest
    // (or, outlasting it, runs its whole length from its late start);
    // another container is that stream copied into it, which keeps the
    // streams' starts (an MP4's in edit lists).
    const auto soundShifted = [=](const QString& name, double lead, const QString& soundCodec,
                                  bool outlasting = false) {
        return [=](const TempDir& d) {
            const QString source =
                sound.isEmpty()
                    ? QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)
                    : sound;
            const QStringList late{"-itsoffset", QString::number(std::fabs(lead))};
            const bool transport = name.endsWith(".ts") || name.endsWith(".m2ts");
            const QString made = makeWithFfmpeg(
                d, transport ? name : name + ".ts",
                (lead > 0 ? late : QStringList{}) +
                    QStringList{"-f", "lavfi", "-i", numberedPictures(size, "25", seconds)} +
                    (lead < 0 ? late : QStringList{}) + QStringList{"-f", "lavfi", "-i", source} + h264 +
                    QStringList{"-c:a", soundCodec} +
                    (outlasting ? QStringList{} : QStringList{"-shortest"}));
            return transport || made.isEmpty() ? made : makeWithFfmpeg(d, name, {"-i", made, "-c", "copy"});
        };
    };
    return {
        {"MP4", withSound("a.mp4", h264, {"-c:a", "aac"})},
        // Sound that starts before the picture: the film starts with its
        // sound, its first picture some way in.
        {"transport stream with AAC sound (.ts)", withSound("o.ts", h264, {"-c:a", "aac"})},
        {"transport stream, sound from 0.3 s before the picture (.ts)", soundShifted("p.ts", 0.3, "aac")},
        {"transport stream, sound from 0.2 s after the picture (.ts)", soundShifted("t.ts", -0.2, "aac")},
        // (AAC in 192-byte packets is a stream GStreamer does not know.)
        {"transport stream of 192-byte packets, sound from 0.3 s before the picture (.m2ts)",
         soundShifted("q.m2ts", 0.3, "ac3")},
        {"MP4, sound from 0.3 s before the picture", soundShifted("r.mp4", 0.3, "aac")},
        {"MP4, sound from 0.2 s after the picture", soundShifted("s.mp4", -0.2, "aac")},
        // The picture stands on its last frame while the sound goes on.
        {"MP4, sound from 0.2 s after the picture to 0.2 s past its end",
         soundShifted("u.mp4", -0.2, "aac", true)},
        {"transport stream, sound from 0.2 s after the picture to 0.2 s past its end (.ts)",
         soundShifted("v.ts", -0.2, "aac", true)},
        // The sound's encoder delay puts its pictures 0.021 s after its start.
        {"MKV, pictures after the sound", withSound("b.mkv", h264, {"-c:a", "aac"})},
        {"MKV from 1.4 s", withSound("c.mkv", h264, {"-c:a", "aac"}, {"-output_ts_offset", "1.4"})},
        {"MP4 with an edit list", [=](const TempDir& d) { return makeEditListFilm(d, "d.mp4", seconds - 1.0, 25); },
         25, false, false},
        {"camera transport stream (.mts)", withSound("e.mts", h264, {"-c:a", "ac3"})},
        {"transport stream of 192-byte packets (.m2ts)", withSound("f.m2ts", h264, {"-c:a", "ac3"})},
        {"transport stream (.ts)", withSound("g.ts", h264, {"-c:a", "mp2"})},
        {"MPEG-2 program stream (.mpg)", withSound("h.mpg", mpeg2, {"-c:a", "ac3"}, {"-f", "vob"}), 0, false,
         true, true},
        {"DVD program stream with LPCM sound (.vob)",
         withSound("i.vob", mpeg2, {"-c:a", "pcm_s16be"}, {"-f", "vob"}), 0, false, true, true},
        // A DVD's picture: its keyframes span many packets, and the frames
        // that share a packet with the one before carry no time of their
        // own (a seek may land on a keyframe whose packet's time is skipped).
        {"DVD-sized program stream, groups of 15 with two B-frames, MP2 sound (.mpg)",
         [=](const TempDir& d) {
             return makeNumberedFilmWithSound(
                 d, "m.mpg", seconds, {"-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-b:v", "5M"},
                 {"-c:a", "mp2"}, {"-f", "vob"}, sound, QStringLiteral("720x576"));
         },
         0, false, true, true},
        // A Video CD's MPEG-1, whose demuxer may land a seek after the
        // keyframe before the place.
        {"Video CD program stream, MPEG-1 (.mpg)",
         [=](const TempDir& d) {
             return makeNumberedFilmWithSound(d, "n.mpg", seconds,
                                              {"-c:v", "mpeg1video", "-g", "15", "-bf", "2", "-b:v", "1150k"},
                                              {"-c:a", "mp2", "-ar", "44100"}, {"-f", "vcd"}, sound,
                                              QStringLiteral("352x288"));
         },
         0, false, true, true},
        {"AVI", withSound("j.avi", {"-c:v", "mpeg4", "-q:v", "3", "-g", keyframes}, {"-c:a", "libmp3lame"})},
        {"WebM", withSound("k.webm",
                           {"-c:v", "libvpx", "-b:v", "1M", "-g", keyframes, "-deadline", "realtime", "-cpu-used", "8",
                            // One thread of libvpx makes a 30 s film in minutes on a loaded machine.
                            "-threads", "4"},
                           {"-c:a", "libvorbis"})},
        {"MPEG-1 elementary stream (.m1v)",
         [=](const TempDir& d) {
             return makeNumberedFilm(d, "l.m1v", seconds, "25", 12, {"-c:v", "mpeg1video", "-b:v", "2M"}, size);
         },
         0, true, false},
    };
}


// Stands on a place and waits until the picture drawn is the one expected.
qint64 numberShownAt(PipelinePlayer& player, double place, qint64 expected) {
    player.setPosition(place);
    if (!waitPausedSettled(player))
        return -2;
    (void)QTest::qWaitFor([&] { return numberOfPicture(player.pictureView()->picture()) == expected; }, 3000);
    return numberOfPicture(player.pictureView()->picture());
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
        // the last frame: the last frame stands there. So it does at the
        // end of the pictures and halfway from there to the film's end,
        // where a sound that outlasts the picture goes on alone.
        const double picturesEnd = last + frame;
        const double places[] = {0.0,
                                 film.frames[37] + frame / 2,
                                 film.frames[38] - 1e-4,
                                 player.duration(),
                                 2.5,
                                 player.duration() + 2.0,
                                 film.frames[12] + 1e-5,
                                 picturesEnd,
                                 film.frames[62] + 1e-5,
                                 (picturesEnd + std::max(picturesEnd, player.duration())) / 2,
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

// Played on a clock, from the film's start and from a place with the film
// ahead of the clock (its track starting before the clock's place), each
// picture shown is the frame the clock names at its time: none is shown
// before its time, each is the frame its time names in the film as ffprobe
// reads it, and the run never falls behind the clock (see PictureTiming: a
// picture held back by a busy machine, the player then catching up, is no
// fault; a player that stays behind or drifts away is).
TEST(PipelinePlayerFilmTime, EveryContainerPlaysTheClocksFrame) {
    TempDir dir;
    for (const Container& container : containers()) {
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_MADE(file);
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
            SCOPED_TRACE(testing::Message()
                         << "clock from " << run.clockFrom << " s, film at +" << run.offset);
            player.setPosition(run.clockFrom + run.offset);
            ASSERT_TRUE(waitPausedSettled(player));
            PlayerClock clock;
            clock.start(run.clockFrom);
            const auto place = [&clock, &run] { return clock.now() + run.offset; };
            // Near its end the film stands on its last frame.
            const double playsUntil = film.length - 0.1;
            PictureTiming timing(player.pictureView(), place, [&](double at) { return at < playsUntil; });
            timing.checkFrames(25.0, [&](const QImage& image) -> qint64 {
                const qint64 n = numberOfPicture(image) - container.firstNumber;
                return n >= 0 && n < static_cast<qint64>(film.frames.size())
                           ? std::llround(film.frames[n] * 25.0)
                           : -1;
            });
            timing.reset();
            player.playOnClock(clock, run.offset);
            // A second of pictures, or those of the film up to its end.
            ASSERT_TRUE(QTest::qWaitFor([&] { return timing.pictures() >= 25 || place() >= playsUntil; }, 60000))
                << "the clock did not run";
            EXPECT_GE(timing.pictures(), 2 * kLatePictureRow)
                << "only " << timing.pictures() << " pictures were shown while the clock ran on to "
                << place() << " s of the film";
            // Judged before the stop, whose picture stands off the clock.
            std::string why;
            EXPECT_TRUE(timing.onTheClock(&why)) << why;
            clock.stop();
            player.Stop();
            ASSERT_TRUE(waitPausedSettled(player));
            std::printf("[ figures  ] %s, clock from %g s, film at %+g s: %s\n", container.name, run.clockFrom,
                        run.offset, timing.figures().c_str());
        }
    }
}

// Played on a clock, from the film's start as it was opened and from a
// place it was sent to, no picture is shown before its time, and each is
// the frame its time names in the film as ffprobe reads it (its number's
// time there): a film whose sound starts before its first picture showed
// every picture that much early when its time was taken from one stream
// and its clock from another. A busy machine shows fewer of the pictures,
// each still on its time: the films are long enough that a player which
// shows a fraction of them still shows a run to judge before its end.
TEST(PipelinePlayerFilmTime, EveryContainerShowsNoPictureBeforeItsTime) {
    TempDir dir;
    for (const Container& container : containers({}, 2 * kSeconds)) {
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_MADE(file);
        const FilmTimes film = probeFilm(file, container.elementary);
        ASSERT_GT(film.frames.size(), 50u);
        PipelinePlayer player(true);
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        for (const double from : {-1.0, 1.3}) {
            SCOPED_TRACE(from < 0 ? "from the film's start as opened" : "from 1.3 s");
            if (from >= 0) {
                player.setPosition(from);
                ASSERT_TRUE(waitPausedSettled(player));
            }
            PlayerClock clock;
            clock.start(std::max(from, 0.0));
            // The picture shown is the frame ffprobe times where its start
            // is: the frame its time names is that time's.
            // Near its end the film stands on its last frame.
            const double playsUntil = film.length - 0.1;
            PictureTiming timing(
                player.pictureView(), [&clock] { return clock.now(); },
                [&](double place) { return place < playsUntil; });
            timing.checkFrames(25.0, [&](const QImage& image) -> qint64 {
                const qint64 n = numberOfPicture(image) - container.firstNumber;
                return n >= 0 && n < static_cast<qint64>(film.frames.size())
                           ? std::llround(film.frames[n] * 25.0)
                           : -1;
            });
            timing.reset();
            player.playOnClock(clock);
            // A second of pictures, or those of the film up to its end.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return timing.pictures() >= 25 || clock.now() >= playsUntil; }, 60000))
                << "the clock did not run";
            EXPECT_GE(timing.pictures(), 2 * kLatePictureRow)
                << "only " << timing.pictures() << " pictures were shown while the clock ran on to "
                << clock.now() << " s of the film";
            // Judged before the stop, whose picture stands off the clock.
            std::string why;
            EXPECT_TRUE(timing.onTheClock(&why)) << why;
            clock.stop();
            player.Stop();
            ASSERT_TRUE(waitPausedSettled(player));
            std::printf("[ figures  ] %s, %s: %s\n", container.name,
                        from < 0 ? "from its start" : "from 1.3 s", timing.figures().c_str());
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
// How long a paused move may take to come to its frame before its picture
// counts as one that never comes: far past any seek on a loaded machine.
constexpr int kNeverComesMs = 30000;
} // namespace

// A show programmer's run of paused moves on one loaded film of 30 s with a
// keyframe every 2 s, as cameras write them: a drag far on, a drag far
// back, a step, a step back, Skip to End, Skip to Start, then a jump and
// Play. Once the player has settled with no picture on its way, the view
// shows the move's own frame (Skip to End the last frame); once it has
// shown it, no earlier move's frame comes after it; playing from the jump,
// the picture moves on. How long each move took to show its frame is
// printed, not judged: that is the machine's speed.
// (A transport stream's or an elementary stream's seek once decoded the
// film from its start: a move near the end took seconds.)
TEST(PipelinePlayerFilmTime, EveryContainerShowsEachPausedMovesOwnFrame) {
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
        PictureView* view = player.pictureView();
        // Shown at a size, the view shows (and tells) each picture.
        view->resize(640, 360);
        view->show();
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::fabs(player.duration() - film.length) < 0.041; }, 20000))
            << player.duration() << " s long, not " << film.length;
        const std::vector<PausedMove> moves = pausedMoves(film, player.duration());
        // The frames of the moves made before the one under way, and
        // whether the view has shown the move's own frame yet.
        std::set<qint64> earlier{numberOfPicture(view->picture())};
        qint64 expected = -1;
        bool ownShown = false;
        QElapsedTimer sinceMove;
        qint64 ownShownMs = -1;
        QStringList faults;
        std::string move;
        const QMetaObject::Connection watch = QObject::connect(view, &PictureView::pictureShown, [&] {
            const qint64 shown = numberOfPicture(view->picture());
            if (shown == expected && !ownShown) {
                ownShown = true;
                ownShownMs = sinceMove.elapsed();
            } else if (ownShown && shown != expected && earlier.count(shown)) {
                faults << QStringLiteral("%1: frame %2 of an earlier move shown after the move's frame %3")
                              .arg(QString::fromStdString(move))
                              .arg(shown)
                              .arg(expected);
            }
        });
        std::string times;
        for (const auto& m : moves) {
            SCOPED_TRACE(m.name);
            move = m.name;
            expected = numberAt(film, container.firstNumber, std::min(m.place, film.frames.back() + 1e-5));
            ownShown = numberOfPicture(view->picture()) == expected;
            ownShownMs = ownShown ? 0 : -1;
            sinceMove.start();
            player.setPosition(m.place);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return player.isSettled() && player.state() == PipelinePlayer::State::Paused &&
                           !view->feed().pictureOnItsWay();
                },
                kNeverComesMs))
                << "the player did not settle";
            EXPECT_EQ(numberOfPicture(view->picture()), expected) << "settled, the view shows another frame";
            times += std::string(" ") + m.name + " " +
                     (ownShownMs < 0 ? std::string("not shown") : std::to_string(ownShownMs) + " ms") + ";";
            earlier.insert(expected);
        }
        QObject::disconnect(watch);
        // Play from the jump: the player is ready to start from its place,
        // and the picture moves on the clock.
        const double place = moves.back().place;
        const qint64 shown = numberAt(film, container.firstNumber, place);
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(place); }, kNeverComesMs))
            << "not ready to start from the jump";
        PlayerClock clock;
        clock.start(place);
        player.playOnClock(clock);
        const bool moved =
            QTest::qWaitFor([&] { return numberOfPicture(view->picture()) > shown; }, kNeverComesMs);
        EXPECT_TRUE(moved) << "the picture stood on " << numberOfPicture(view->picture());
        times += " Play from the jump, picture moving " +
                 (moved ? std::to_string(timer.elapsed()) + " ms" : "never");
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
        for (const QString& fault : std::as_const(faults))
            ADD_FAILURE() << fault.toStdString();
        std::printf("[ figures  ] %s, move to its frame shown:%s\n", container.name, times.c_str());
    }
}

// A program stream visited a tenth of a second at a time, paused, as a show
// programmer goes through a DVD's film placing cues: in order (moves of two
// or three frames, stepped on) and spread across the film (each a seek from
// far off, in an order that comes back near every place from elsewhere).
// Once the player has settled, each place shows its own frame. (The frames
// that begin no packet of their own carry no time, and the decoder guessed
// theirs a frame or two late: a move showed that frame at the place of a
// later one, two frames early, and a seek that landed on a keyframe whose
// packet's time the demuxer had skipped showed that keyframe at the place,
// up to a group of pictures early.)
TEST(PipelinePlayerFilmTime, EveryProgramStreamShowsEachTenthOfASecondsOwnFrame) {
    TempDir dir;
    for (const Container& container : containers({}, 20.0)) {
        if (!container.programStream)
            continue;
        SCOPED_TRACE(container.name);
        const QString file = container.make(dir);
        ASSERT_MADE(file);
        const FilmTimes film = probeFilm(file, container.elementary);
        ASSERT_GT(film.frames.size(), 400u);
        PipelinePlayer player(true);
        PictureView* view = player.pictureView();
        view->resize(640, 360);
        view->show();
        ASSERT_TRUE(player.open(file, film.stored));
        ASSERT_TRUE(waitPausedSettled(player));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::fabs(player.duration() - film.length) < 0.041; }, 20000))
            << player.duration() << " s long, not " << film.length;
        const int places = static_cast<int>(player.duration() * 10.0) + 1;
        // Spread: a stride that reaches every place once.
        int spread = 37;
        while (std::gcd(spread, places) != 1)
            ++spread;
        for (const int stride : {1, spread}) {
            SCOPED_TRACE(stride == 1 ? "in order" : "spread");
            QStringList wrong;
            for (int i = 0; i < places; ++i) {
                const double place = static_cast<double>((static_cast<qint64>(i) * stride) % places) / 10.0;
                const qint64 expected =
                    numberAt(film, container.firstNumber, std::min(place, film.frames.back() + 1e-5));
                player.setPosition(place);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return player.isSettled() && player.state() == PipelinePlayer::State::Paused &&
                               !view->feed().pictureOnItsWay();
                    },
                    kNeverComesMs))
                    << "the player did not settle at " << place << " s";
                const qint64 shown = numberOfPicture(view->picture());
                if (shown != expected)
                    wrong << QStringLiteral("%1 s frame %2 for %3")
                                 .arg(place, 0, 'f', 1)
                                 .arg(shown)
                                 .arg(expected);
            }
            EXPECT_TRUE(wrong.isEmpty())
                << wrong.size() << " of " << places
                << " places showed another frame: " << wrong.join("; ").toStdString();
        }
    }
}
