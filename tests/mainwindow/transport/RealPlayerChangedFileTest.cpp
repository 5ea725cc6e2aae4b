// Films changed on disk after their track was made, on the real players
// (GStreamer) in the window, judged by the pictures of films whose frames
// show their number: a film that ends sooner than its track says (replaced
// by a shorter one, cut short by a copy that never finished) plays up to
// its end, where the clock stops with its last frame shown and one message
// naming the file; a film replaced by a longer one while it stood starts
// as after a change of track, the clock standing until the new film's
// picture shows; a track that says its film lasts longer than it does,
// started past the film's end before its length is read, stops at the end.
#include "controls/IconTransportPlayPause.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayerWindow.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/support/ChangedFiles.h"
#include "player/support/PlayerFilms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {
constexpr qint64 kSpace = 32;
} // namespace

class RealPlayerChangedFile : public RealPlayerWindow {
protected:
    // Opens the window on a track of the film, stored as lasting `seconds`,
    // and waits until it stands settled at `place`.
    Window1* standOn(const QString& film, double seconds, double place) {
        addTrack(QStringLiteral("Film"), 1, film, seconds, 25);
        Window1* w = openWindow();
        ModuleGlobal::LoadKSC_Dictionaries();
        MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
        EXPECT_TRUE(primary);
        EXPECT_TRUE(
            primary &&
            QTest::qWaitFor([&] { return showsItsFile(primary) && w->form().canvasTimeline1->isVisible(); },
                            30000))
            << "the track did not load";
        w->transport().UpdateMoviePosition(place);
        EXPECT_TRUE(primary && QTest::qWaitFor([&] { return standsSettled(primary); }, 30000))
            << "the film did not stand at " << place;
        return w;
    }
    // Waits for the transport to stop with the button showing play, as a
    // start past a film's end ends; playing on a clock that stands for
    // longer than a start waits at most (2.5 s) is a fault. False, with
    // what was seen, when it did not stop so.
    static testing::AssertionResult endsStoppedShowingPlay(Window1* w) {
        const Window1State& s = w->state();
        QElapsedTimer standing;
        qint64 longestStandingMs = 0;
        const bool stopped = QTest::qWaitFor(
            [&] {
                if (s.mIsPlaying && !w->transport().clock().isRunning()) {
                    if (!standing.isValid())
                        standing.start();
                    longestStandingMs = std::max(longestStandingMs, standing.elapsed());
                } else {
                    standing.invalidate();
                }
                return !s.mIsPlaying && w->form().IconTransportPlayPause1->DrawPlaySymbol;
            },
            20000);
        if (stopped && longestStandingMs < 5000)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << (s.mIsPlaying ? "still playing" : "stopped") << ", the clock "
               << (w->transport().clock().isRunning() ? "running" : "standing") << " at "
               << w->transport().clockPosition() << ", the button showing "
               << (w->form().IconTransportPlayPause1->DrawPlaySymbol ? "play" : "pause")
               << "; it stood playing on a clock that stands for " << longestStandingMs << " ms";
    }
    TempDir media;
};

// A 20 s film whose file ends sooner when Space is pressed: replaced by a
// 5 s film (its pictures numbered from 500) while the playhead stood past
// that film's end, or cut short to 40 % of its bytes by a copy that never
// finished (its header still telling 20 s) before the track opened. The
// transport plays up to the file's end and stops there by itself: the
// playhead and the length at the file's end, the view on the film's last
// frame, the user told once, naming the file and where it ends, and the
// start having waited for nothing to its limit. Then it rests: nothing
// plays, moves or is said.
struct SoonerEnd {
    const char* name;
    const char* file;
    double standAt;
    bool cutBeforeOpen;
    // The end (0: where the cut falls, from 6 to 9 s) and the number of the
    // last picture (-1: the frame the end names).
    double end;
    qint64 lastPicture;
};

void PrintTo(const SoonerEnd& end, std::ostream* out) {
    *out << end.name;
}

class RealPlayerSoonerEnd : public RealPlayerChangedFile, public ::testing::WithParamInterface<SoonerEnd> {};

TEST_P(RealPlayerSoonerEnd, AFilmThatEndsSoonerStopsTheClockAtItsEndWithOneMessage) {
    const SoonerEnd& c = GetParam();
    const QString shorter = makeNumberedFilm(media, QStringLiteral("shorter.mp4"), 5.0, "25", 25, {},
                                             QStringLiteral("320x240"), 500);
    const QString film = makeNumberedFilm(media, QString::fromLatin1(c.file), 20.0, "25", 25);
    ASSERT_MADE(shorter, film);
    if (c.cutBeforeOpen) {
        ASSERT_TRUE(cutShort(film, 0.4));
    }
    Window1* w = standOn(film, 20.0, c.standAt);
    if (HasFatalFailure())
        return;
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    if (!c.cutBeforeOpen) {
        ASSERT_TRUE(copyOver(shorter, film));
    }

    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(s.mIsPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying && !messages.pro.isEmpty(); }, 20000))
        << (s.mIsPlaying ? "the transport still plays" : "the user was not told") << ", clock at "
        << w->transport().clockPosition();
    const double end = primary->duration();
    if (c.end > 0.0)
        EXPECT_NEAR(end, c.end, 0.05);
    else
        EXPECT_TRUE(end > 6.0 && end < 9.0) << end;
    EXPECT_NEAR(w->transport().lengthOfClip(), end, 1e-9);
    const QString told = messages.pro.first();
    EXPECT_TRUE(told.contains(QStringLiteral("\"%1\"").arg(c.file))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("ends at %1 s").arg(end, 0, 'f', 1))) << told.toStdString();
    EXPECT_TRUE(w->form().IconTransportPlayPause1->DrawPlaySymbol) << "the button shows the pause bars";
    // The clock stands at the end: on the last frame, as at any film's end,
    // which the view shows.
    const double lastPlace = w->transport().placeOnFrame(end);
    EXPECT_NEAR(lastPlace, end, 0.041);
    const qint64 last = c.lastPicture >= 0 ? c.lastPicture : static_cast<qint64>(std::ceil(end * 25 - 1e-6)) - 1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == last &&
                   s.mPlayheadPositionInSeconds == lastPlace && w->transport().clockPosition() == lastPlace;
        },
        10000))
        << "it shows frame " << numberOfPicture(shownPicture(primary)) << " (the last is " << last << ") at "
        << s.mPlayheadPositionInSeconds << ", clock at " << w->transport().clockPosition() << " (the last frame at "
        << lastPlace << ")";
    const double playhead = s.mPlayheadPositionInSeconds;
    const qint64 shown = numberOfPicture(shownPicture(primary));
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            return s.mIsPlaying || messages.pro.size() > 1 || !standsSettled(primary) ||
                   s.mPlayheadPositionInSeconds != playhead || numberOfPicture(shownPicture(primary)) != shown;
        },
        1500))
        << "it did not rest: " << (s.mIsPlaying ? "playing, " : "") << messages.pro.size() << " messages, "
        << "frame " << numberOfPicture(shownPicture(primary)) << " at " << s.mPlayheadPositionInSeconds;
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(startsGivenUp(), QStringList()) << "the start waited for the player to its limit";
}

INSTANTIATE_TEST_SUITE_P(
    Films, RealPlayerSoonerEnd,
    ::testing::Values(SoonerEnd{"ReplacedByAShorterFilmWhileItStoodPastItsEnd", "replaced.mp4", 6.32, false, 5.0, 624},
                      SoonerEnd{"CutShortByACopyThatNeverFinished", "cut.mkv", 5.52, true, 0.0, -1}),
    [](const ::testing::TestParamInfo<SoonerEnd>& info) { return std::string(info.param.name); });

// A film replaced by a longer one (its pictures numbered from 300) while
// the playhead stood at 2 s: Space opens the new film there first, the
// clock standing on the playhead meanwhile; from Space until the new film's
// picture shows, the clock never runs more than a frame over the old
// film's picture for more than 100 ms. Then the new film plays on past the
// old one's end, the start having waited for nothing longer than its
// picture, and nothing is said.
TEST_F(RealPlayerChangedFile, AFilmReplacedByALongerOneStartsWithTheClockStandingUntilItsPictureShows) {
    // Slow to load and to seek: 1280x720, a keyframe every 2 s.
    const QStringList twoSecondKeys{"-g", "50", "-keyint_min", "50"};
    const QString film =
        makeNumberedFilm(media, QStringLiteral("film.mp4"), 6.0, "25", 50, twoSecondKeys, QStringLiteral("1280x720"));
    const QString longer = makeNumberedFilm(media, QStringLiteral("longer.mp4"), 12.0, "25", 50, twoSecondKeys,
                                            QStringLiteral("1280x720"), 300);
    ASSERT_MADE(film, longer);
    constexpr double kFrom = 2.0;
    Window1* w = standOn(film, 6.0, kFrom);
    if (HasFatalFailure())
        return;
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_EQ(numberOfPicture(shownPicture(primary)), 50);
    ASSERT_TRUE(moveInto(longer, film));

    // Every look, and every picture shown: how long the clock has run more
    // than a frame past the playhead over a picture of the old film.
    QElapsedTimer overOld;
    qint64 longestOverOldMs = 0;
    double clockOverOld = 0.0;
    // From Space until the new film's picture showed, and until the clock ran.
    QElapsedTimer fromSpace;
    qint64 pictureAfterMs = -1;
    qint64 clockAfterMs = -1;
    const auto look = [&] {
        const double clock = w->transport().clockPosition();
        const qint64 shown = numberOfPicture(shownPicture(primary));
        if (pictureAfterMs < 0 && shown >= 300)
            pictureAfterMs = fromSpace.elapsed();
        if (clockAfterMs < 0 && clock > kFrom)
            clockAfterMs = fromSpace.elapsed();
        if (shown >= 0 && shown < 300 && clock > kFrom + 0.04) {
            if (!overOld.isValid())
                overOld.start();
            if (overOld.elapsed() >= longestOverOldMs) {
                longestOverOldMs = overOld.elapsed();
                clockOverOld = clock;
            }
        } else {
            overOld.invalidate();
        }
    };
    QTimer looks;
    QObject::connect(&looks, &QTimer::timeout, primary, look);
    ASSERT_TRUE(onPictureShown(primary, &looks, look));
    looks.start(2);

    fromSpace.start();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(s.mIsPlaying);
    look();
    ASSERT_TRUE(QTest::qWaitFor([&] { return numberOfPicture(shownPicture(primary)) >= 300; }, 20000))
        << "the new film's picture never showed (frame " << numberOfPicture(shownPicture(primary)) << ")";
    EXPECT_LE(longestOverOldMs, 100) << "the clock ran over the old film's picture for " << longestOverOldMs
                                     << " ms, up to " << clockOverOld;
    ASSERT_TRUE(QTest::qWaitFor([&] { return clockAfterMs >= 0; }, 10000)) << "the clock did not run";
    std::printf("[ figures  ] Space to the new film's picture %lld ms, to the clock running %lld ms; the clock ran "
                "over the old picture for %lld ms at most\n",
                static_cast<long long>(pictureAfterMs), static_cast<long long>(clockAfterMs),
                static_cast<long long>(longestOverOldMs));
    // It plays the new film on past the old one's end, with the clock.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return numberOfPicture(shownPicture(primary)) > 300 + 6 * 25 + 5 && runsSettled(primary); }, 30000))
        << "the new film did not play on: frame " << numberOfPicture(shownPicture(primary)) << ", clock at "
        << w->transport().clockPosition();
    EXPECT_TRUE(s.mIsPlaying);
    EXPECT_NEAR(numberOfPicture(shownPicture(primary)) - 300, w->transport().clockPosition() * 25, 0.6 * 25)
        << "the picture is not of the clock's place";
    looks.stop();
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.pro.isEmpty()) << messages.pro.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(startsGivenUp(), QStringList()) << "the start waited for the player to its limit";
}

// A track that says its film lasts 20 s, of a film of 5 s: Space at 8 s,
// before the player has read the film's own length, starts a wait for the
// primary player, and the length shrinks under the playhead meanwhile (read
// from the file's header as it loads, or by reading an elementary stream
// through). The start ends on a state the transport shows: the clock runs
// from the film's end, where the film stops the transport as at any end,
// the button showing play again; the window is never left playing on a
// clock that stands.
struct LongerTrack {
    const char* name;
    const char* file;
    QStringList options;
};

void PrintTo(const LongerTrack& track, std::ostream* out) {
    *out << track.name;
}

class RealPlayerLongerTrack : public RealPlayerChangedFile,
                              public ::testing::WithParamInterface<LongerTrack> {};

TEST_P(RealPlayerLongerTrack, ASpacePastTheFilmsEndWhileItsLengthIsReadEndsStoppedAtTheEnd) {
    const LongerTrack& c = GetParam();
    const QString film = makeNumberedFilm(media, QString::fromLatin1(c.file), 5.0, "25", 25, c.options);
    ASSERT_MADE(film);
    constexpr double kStored = 20.0;
    constexpr double kSpaceAt = 8.0;
    addTrack(QStringLiteral("Film"), 1, film, kStored, 25);
    Window1* w = openWindow();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.LoadedTrack && primary->hasMovie(); }, 30000))
        << "the track was not given to the player";
    // The player has not read the film's length yet: the track's stands.
    ASSERT_EQ(w->transport().lengthOfClip(), kStored) << "the film's length was read before Space";
    w->transport().UpdateMoviePosition(kSpaceAt);
    ASSERT_EQ(s.mPlayheadPositionInSeconds, kSpaceAt);
    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(s.mIsPlaying);

    ASSERT_TRUE(endsStoppedShowingPlay(w));
    const double end = primary->duration();
    EXPECT_NEAR(end, 5.0, 0.05);
    EXPECT_NEAR(w->transport().lengthOfClip(), end, 1e-9);
    // It stands on the film's last frame, which the view shows.
    const double lastPlace = w->transport().placeOnFrame(end);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == 124 &&
                   s.mPlayheadPositionInSeconds == lastPlace;
        },
        10000))
        << "it shows frame " << numberOfPicture(shownPicture(primary)) << " at "
        << s.mPlayheadPositionInSeconds << " (the last frame at " << lastPlace << ")";
    EXPECT_FALSE(w->transport().clock().isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Films, RealPlayerLongerTrack,
    ::testing::Values(LongerTrack{"LengthFromItsHeader", "film.mp4", {}},
                      LongerTrack{"LengthReadThroughAnElementaryStream", "film.m2v", {"-c:v", "mpeg2video"}}),
    [](const ::testing::TestParamInfo<LongerTrack>& info) { return std::string(info.param.name); });

// A 12 s film whose track says 8 s stands at 10 s when its file is
// replaced by a film of 9.6 s (its pictures numbered from 500), both MPEG
// video elementary streams, whose length only reading them through tells.
// Space opens the new file there, and while the start waits for it the
// length under the playhead changes twice: to the track's 8 s as the file
// is opened anew, then to the 9.6 s read from it. The start still ends on
// a state: the clock runs from the new film's end, where the transport
// stops, showing play, on the film's last frame.
TEST_F(RealPlayerChangedFile, ALengthChangedTwiceUnderAWaitingStartEndsStoppedAtTheFilmsEnd) {
    const QStringList mpegVideo{"-c:v", "mpeg2video"};
    const QString film = makeNumberedFilm(media, QStringLiteral("film.m2v"), 12.0, "25", 25, mpegVideo);
    // Large (every frame a keyframe), so that reading it through takes a
    // while.
    const QString replacement = makeNumberedFilm(media, QStringLiteral("replacement.m2v"), 9.6, "25", 1,
                                                 mpegVideo + QStringList{"-q:v", "1"}, QStringLiteral("1920x1080"), 500);
    ASSERT_MADE(film, replacement);
    Window1* w = standOn(film, 8.0, 10.0);
    if (HasFatalFailure())
        return;
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    // The film's length is known once its scan has read it through, a
    // while on a loaded machine: the window shows its 12 s then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().lengthOfClip() == 12.0; }, 120000))
        << "the window shows the film as " << w->transport().lengthOfClip() << " s long, not 12 s";
    ASSERT_TRUE(copyOver(replacement, film));

    ASSERT_TRUE(w->Event_KeyDown(kSpace));
    ASSERT_TRUE(s.mIsPlaying);
    ASSERT_TRUE(endsStoppedShowingPlay(w));
    const double end = primary->duration();
    EXPECT_NEAR(end, 9.6, 0.05);
    const double lastPlace = w->transport().placeOnFrame(end);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == 500 + 239 &&
                   s.mPlayheadPositionInSeconds == lastPlace;
        },
        10000))
        << "it shows frame " << numberOfPicture(shownPicture(primary)) << " at " << s.mPlayheadPositionInSeconds
        << " (the last frame at " << lastPlace << ")";
    EXPECT_FALSE(w->transport().clock().isRunning());
}
