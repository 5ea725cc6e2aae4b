// Films whose file is emptied or cut short while the transport plays them,
// on the real players (GStreamer) in the window, judged by the pictures of
// films whose frames show their number: the user is told at once, naming
// the file, and the transport stops where the film's picture stands. A
// film that cannot be played at all is not played by Space, nor is one that
// no longer opens since it loaded (the clock stands until the user is
// told), and a film cut short whose header still tells its whole length
// ends where its frames do.
#include "controls/IconTransportPlayPause.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayerWindow.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PlayerFilms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {
constexpr qint64 kSpace = 32;

// The processor time this process has used, in seconds.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The first bytes a new render of another film writes into the file it
// renders over: the file is truncated, then written from its start.
bool renderStartedOver(const QString& file, const QString& other) {
    QFile in(other);
    QFile out(file);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray start = in.read(32 * 1024);
    return !start.isEmpty() && out.write(start) == start.size();
}
} // namespace

// How the file is changed while it plays.
enum class Change { Emptied, RenderStartedOver, CutShort };

struct BrokenFile {
    const char* name;
    Change change;
};

void PrintTo(const BrokenFile& broken, std::ostream* out) {
    *out << broken.name;
}

class RealPlayerBrokenFile : public RealPlayerWindow, public ::testing::WithParamInterface<BrokenFile> {
protected:
    TempDir media;
};

// A 20 s film played from 2 s, whose file is emptied, written over by a
// render that has just begun, or cut to 30 % of its bytes while it plays.
// The user is told once, as soon as the player meets the missing bytes (the
// clock never runs on over a picture that stands), naming the file; the
// transport stops, the playhead and the clock standing on the frame the
// view shows; and then it rests: nothing plays, moves or is said, and the
// player tries no more.
TEST_P(RealPlayerBrokenFile, AFilmEmptiedOrCutWhileItPlaysStopsWhereItsPictureStandsWithOneMessage) {
    const BrokenFile& c = GetParam();
    const QString other = makeNumberedFilm(media, QStringLiteral("other.mp4"), 4.0, "25", 25);
    const QString film = makeNumberedFilm(media, QStringLiteral("film.mp4"), 20.0, "25", 25);
    ASSERT_MADE(other, film);
    addTrack(QStringLiteral("Film"), 1, film, 20.0, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsItsFile(primary) && w->form().canvasTimeline1->isVisible(); }, 30000))
        << "the track did not load";
    w->transport().UpdateMoviePosition(2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standsSettled(primary); }, 30000))
        << "the film did not stand at 2 s";
    ASSERT_TRUE(messages.pro.isEmpty()) << messages.pro.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.mIsPlaying && runsSettled(primary) && numberOfPicture(shownPicture(primary)) > 60; },
        30000))
        << "the film did not play";
    switch (c.change) {
    case Change::Emptied:
        ASSERT_TRUE(QFile(film).resize(0));
        break;
    case Change::RenderStartedOver:
        ASSERT_TRUE(renderStartedOver(film, other));
        break;
    case Change::CutShort:
        ASSERT_TRUE(cutShort(film, 0.3));
        break;
    }
    // Until the user is told: how far the clock ran on past the picture
    // shown.
    double furthestAhead = 0.0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 shown = numberOfPicture(shownPicture(primary));
            if (shown >= 0)
                furthestAhead = std::max(furthestAhead, w->transport().clockPosition() - shown / 25.0);
            return !messages.pro.isEmpty();
        },
        30000))
        << "the user was not told; clock at " << w->transport().clockPosition();
    const QString told = messages.pro.first();
    EXPECT_TRUE(told.contains(QStringLiteral("\"film.mp4\""))) << told.toStdString();
    // A picture a moment behind a busy machine's clock is not the fault; a
    // clock running on for seconds over one that stands is.
    EXPECT_LT(furthestAhead, 2.0) << "the clock ran on over a picture that stood";

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !s.mIsPlaying && w->form().IconTransportPlayPause1->DrawPlaySymbol; }, 10000))
        << "the transport still plays";
    const qint64 shown = numberOfPicture(shownPicture(primary));
    ASSERT_GE(shown, 0) << "the view shows no picture of the film";
    EXPECT_NEAR(s.mPlayheadPositionInSeconds, shown / 25.0, 0.041)
        << "the playhead does not stand on the frame shown, " << shown;
    EXPECT_NEAR(w->transport().clockPosition(), s.mPlayheadPositionInSeconds, 1e-6);

    const double playhead = s.mPlayheadPositionInSeconds;
    const double cpuFrom = processorSeconds();
    QElapsedTimer resting;
    resting.start();
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            return s.mIsPlaying || messages.pro.size() > 1 || s.mPlayheadPositionInSeconds != playhead ||
                   numberOfPicture(shownPicture(primary)) != shown;
        },
        1500))
        << "it did not rest: " << (s.mIsPlaying ? "playing, " : "") << messages.pro.size() << " messages, "
        << "frame " << numberOfPicture(shownPicture(primary)) << " at " << s.mPlayheadPositionInSeconds;
    std::printf(
        "[ figures  ] %s: told \"%s\"; the clock ran %.2f s past the picture at most; at rest the process "
        "used %.0f %% of a core\n",
        c.name, qUtf8Printable(told), furthestAhead,
        100.0 * (processorSeconds() - cpuFrom) / (resting.elapsed() / 1000.0));
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Films, RealPlayerBrokenFile,
    ::testing::Values(BrokenFile{"Emptied", Change::Emptied},
                      BrokenFile{"WrittenOverByARenderThatHasJustBegun", Change::RenderStartedOver},
                      BrokenFile{"CutTo30PercentOfItsBytes", Change::CutShort}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

class RealPlayerUnplayableFile : public RealPlayerWindow {
protected:
    TempDir media;
};

// A track whose film cannot be played at all (its bytes are no film): the
// user is told once as it loads. Space then does not play: the button keeps
// showing play and the clock stays where it stood, for as long as one
// waits, and the user is told once more, naming the file, why nothing
// plays.
TEST_F(RealPlayerUnplayableFile, SpaceDoesNotPlayAFilmToldUnplayable) {
    const QString film = media.file(QStringLiteral("noise.mp4"));
    {
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise(64 * 1024, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
        ASSERT_EQ(f.write(noise), noise.size());
    }
    addTrack(QStringLiteral("Film"), 1, film, 10.0, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !messages.pro.isEmpty() && w->form().canvasTimeline1->isVisible(); }, 30000))
        << "the user was not told";
    EXPECT_TRUE(messages.pro.first().contains(QStringLiteral("\"noise.mp4\"")))
        << messages.pro.first().toStdString();
    const double clock = w->transport().clockPosition();

    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            return s.mIsPlaying || !w->form().IconTransportPlayPause1->DrawPlaySymbol ||
                   w->transport().clockPosition() != clock || messages.pro.size() > 2;
        },
        1500))
        << (s.mIsPlaying ? "the transport plays" : "the transport stands") << ", the button showing "
        << (w->form().IconTransportPlayPause1->DrawPlaySymbol ? "play" : "pause") << ", the clock at "
        << w->transport().clockPosition() << "; " << messages.pro.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(messages.pro.size(), 2) << messages.pro.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.pro.last().contains(QStringLiteral("\"noise.mp4\"")))
        << messages.pro.last().toStdString();
}

// A 10 s MP4 with sound, whose index comes after its frames (as ffmpeg
// writes it), stands paused at 5.5 s when a copy over it breaks off at 90 %
// of its bytes: the index is gone, and nothing of the film can be played
// any more. Space tells the user so once, naming the file; until then the
// clock never runs (the playhead stays at 5.5 s, the picture the one it
// stood on), and the transport ends paused, the button showing play, and
// rests. Space again tells it once again, the clock never moving.
TEST_F(RealPlayerUnplayableFile, SpaceOnAFilmThatNoLongerOpensTellsItWithTheClockStanding) {
    // Its sound makes up most of its bytes: the index is the last few
    // per cent of them.
    const QString film = makeNumberedFilmWithSound(media, QStringLiteral("film.mp4"), 10.0,
                                                   {"-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"},
                                                   {"-c:a", "aac", "-b:a", "320k"});
    ASSERT_MADE(film);
    {
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_GT(bytes.lastIndexOf("moov"), bytes.size() * 9 / 10) << "the film's index is not at its end";
    }
    addTrack(QStringLiteral("Film"), 1, film, 10.0, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsItsFile(primary) && w->form().canvasTimeline1->isVisible(); }, 30000))
        << "the track did not load";
    w->transport().UpdateMoviePosition(5.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standsSettled(primary); }, 30000)) << "the film did not stand";
    const double stood = s.mPlayheadPositionInSeconds;
    ASSERT_NEAR(stood, 5.5, 0.021);
    const qint64 picture = numberOfPicture(shownPicture(primary));
    ASSERT_EQ(picture, std::lround(std::floor(stood * 25 + 1e-6)));
    ASSERT_TRUE(messages.pro.isEmpty()) << messages.pro.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(cutShort(film, 0.9));

    for (int space = 1; space <= 2; ++space) {
        SCOPED_TRACE(space == 1 ? "the first Space" : "Space again");
        ASSERT_TRUE(w->Event_KeyDown(kSpace));
        ASSERT_TRUE(s.mIsPlaying);
        // Until the user is told: whether the clock ran, and how far the
        // playhead, the clock and the picture got from where they stood.
        bool clockRan = false;
        double furthest = 0.0;
        qint64 otherPicture = -1;
        const auto look = [&] {
            clockRan = clockRan || w->transport().clock().isRunning();
            furthest = std::max({furthest, std::fabs(s.mPlayheadPositionInSeconds - stood),
                                 std::fabs(w->transport().clockPosition() - stood)});
            const qint64 shown = numberOfPicture(shownPicture(primary));
            if (shown >= 0 && shown != picture)
                otherPicture = shown;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                look();
                return messages.pro.size() >= space;
            },
            30000))
            << "the user was not told; " << (s.mIsPlaying ? "playing" : "paused") << ", the clock at "
            << w->transport().clockPosition();
        const QString told = messages.pro.last();
        EXPECT_TRUE(told.contains(QStringLiteral("\"film.mp4\" cannot be played"))) << told.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                look();
                return !s.mIsPlaying && w->form().IconTransportPlayPause1->DrawPlaySymbol;
            },
            10000))
            << "the transport still plays, the clock at " << w->transport().clockPosition();
        // Then it rests: nothing more is said, nothing runs or moves.
        EXPECT_FALSE(QTest::qWaitFor(
            [&] {
                look();
                return s.mIsPlaying || messages.pro.size() > space || clockRan || furthest > 0.021;
            },
            1500))
            << "it did not rest: " << (s.mIsPlaying ? "playing, " : "") << messages.pro.size()
            << " messages, the clock " << (clockRan ? "ran" : "stood") << ", moved up to " << furthest << " s";
        EXPECT_FALSE(clockRan) << "the clock ran over a film that cannot be played";
        // (The pause puts the playhead on a frame: no more than half of one.)
        EXPECT_LE(furthest, 0.021) << "the playhead or the clock moved from " << stood;
        EXPECT_EQ(otherPicture, -1) << "the view showed frame " << otherPicture << " of a film that cannot be played";
        EXPECT_EQ(messages.pro.size(), space) << messages.pro.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(startsGivenUp(), QStringList()) << "the start waited for the player to its limit";
}

class RealPlayerCutFilm : public RealPlayerWindow {
protected:
    TempDir media;
};

// A 20 s film cut short to 40 % of its bytes by a copy that never finished
// (its header still telling 20 s, its frames ending near 8 s), on a track
// stored as lasting 30 s. The playhead put at the end the film tells, Space
// plays up to where its frames end: the user is told once that it ends
// there, and the playhead and the clock stand on its last frame, which the
// view shows.
TEST_F(RealPlayerCutFilm, SpaceAtTheEndItsHeaderTellsStopsWhereItsFramesEnd) {
    const QString film = makeNumberedFilm(media, QStringLiteral("cut.mkv"), 20.0, "25", 25);
    ASSERT_MADE(film);
    ASSERT_TRUE(cutShort(film, 0.4));
    const qint64 last = lastReadableFrame(film);
    ASSERT_GT(last, 5 * 25) << "the cut film's frames end at frame " << last;
    addTrack(QStringLiteral("Film"), 1, film, 30.0, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsItsFile(primary) && w->form().canvasTimeline1->isVisible(); }, 30000))
        << "the track did not load";
    w->transport().UpdateMoviePosition(20.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standsSettled(primary); }, 30000)) << "the film did not stand";
    ASSERT_TRUE(messages.pro.isEmpty()) << messages.pro.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying && !messages.pro.isEmpty(); }, 30000))
        << (s.mIsPlaying ? "the transport still plays" : "the user was not told") << ", clock at "
        << w->transport().clockPosition();
    const double end = (last + 1) / 25.0;
    const QString told = messages.pro.first();
    EXPECT_TRUE(told.contains(QStringLiteral("\"cut.mkv\" ends at %1 s").arg(end, 0, 'f', 1)))
        << told.toStdString();
    const double lastPlace = last / 25.0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == last &&
                   std::fabs(s.mPlayheadPositionInSeconds - lastPlace) < 0.041 &&
                   std::fabs(w->transport().clockPosition() - lastPlace) < 0.041;
        },
        10000))
        << "it shows frame " << numberOfPicture(shownPicture(primary)) << " (the last is " << last << ") at "
        << s.mPlayheadPositionInSeconds << ", clock at " << w->transport().clockPosition();
    EXPECT_FALSE(QTest::qWaitFor([&] { return s.mIsPlaying || messages.pro.size() > 1; }, 1500))
        << messages.pro.join(QLatin1Char('\n')).toStdString();
}
