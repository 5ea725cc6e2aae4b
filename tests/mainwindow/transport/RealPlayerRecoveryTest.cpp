// Streams that break for real while the transport plays, on the real
// players (GStreamer) in the window. A player that opens its file again
// goes on in step with the clock, showing no picture of its reload; a
// primary player that gives up stops the transport, with one message, and
// plays again when the user plays; a film gone while it plays is told
// once; a film whose picture cannot be decoded here is told as it loads.
#include "controls/IconTransportPlayPause.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/SystemLog.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

using namespace ModuleGlobal;

namespace {
// Breaks the player's stream for real, once, soon: where it reads its
// fragmented film two seconds or so ahead of its place, at a fragment whose
// header is broken on disk (see BrokenFragment). The fragment goes back to
// what it was once the stream has broken, with mend(), so that the film
// opened again plays on. Null when the fragment could not be broken.
std::unique_ptr<BrokenFragment> breakStreamSoon(MoviePlayer* player, const QString& film) {
    auto broken = std::make_unique<BrokenFragment>(film, static_cast<int>(player->position()) + 3);
    return broken->isBroken() ? std::move(broken) : nullptr;
}

// The middle of a picture is mostly of the colour.
bool isRed(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}
bool isBlue(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}
} // namespace

class RealPlayerRecovery : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    bool trackShown() const {
        const MoviePlayer* primary = realPlayer(window->form().MoviePlayerPrimary);
        return primary && showsItsFile(primary) && window->form().canvasTimeline1->isVisible();
    }
    // Opens the window on one track of the film, and waits for it to load:
    // its primary player, or null (a failure added) when it did not load.
    MoviePlayer* openFilmTrack(const QString& film, double seconds) {
        addTrack(QStringLiteral("Film"), 1, film, seconds, 25);
        MoviePlayer* primary = realPlayer(openWindow()->form().MoviePlayerPrimary);
        if (!primary || !QTest::qWaitFor([&] { return trackShown() && primary->isSettled(); }, 30000)) {
            ADD_FAILURE() << "the track did not load";
            return nullptr;
        }
        return primary;
    }
    // The 20 s MP4 film with zeros over 5 % of its bytes from 40 % (its
    // pictures from about 8.8 s to 10.1 s lost), opened as the window's one
    // track: its primary player, or null (a failure added).
    MoviePlayer* openDamagedFilmTrack() {
        constexpr double kSeconds = 20.0;
        const QString film = makeFilmWithZerosOver(media, QStringLiteral("film.mp4"), kSeconds, 0.40, 0.45);
        if (film.isEmpty()) {
            ADD_FAILURE() << "the film was not made";
            return nullptr;
        }
        return openFilmTrack(film, kSeconds);
    }
    // The message names the file and says its pictures there are lost.
    static void expectToldDamaged(const QString& told) {
        for (const char* part : {"\"film.mp4\"", "damaged", "cannot be shown"})
            EXPECT_TRUE(told.contains(QLatin1String(part))) << part << " in " << told.toStdString();
    }
    TempDir media;
};

// The secondary film is red for its first second and blue after; it runs
// 0.5 s ahead of the primary one. Its stream breaks after 3 s: while it
// opens the file again the view keeps its last (blue) picture, not the
// start of the reload, and once loaded it goes on where the clock has got
// to.
TEST_F(RealPlayerRecovery, APlayerOpenedAgainWhilePlayingGoesOnInStepWithTheClock) {
    constexpr double kSeconds = 10.0;
    const QString film = makeH264Clip(media, QStringLiteral("film.mp4"), kSeconds);
    // A film of one-second fragments, each from a keyframe (a fragment not
    // begun by one could not be sought into), so that one can be broken
    // while it plays.
    const QStringList layout{"-g", "25", "-movflags", "+frag_keyframe+empty_moov+default_base_moof",
                             "-frag_duration", "1000000"};
    const QString redThenBlue =
        makeWithFfmpeg(media, QStringLiteral("redblue.mp4"),
                       QStringList{"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                                   "color=c=blue:s=320x240:r=25:d=9", "-filter_complex",
                                   "[0:v][1:v]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p"} +
                           layout);
    ASSERT_MADE(film, redThenBlue);
    const qint64 id = addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    ASSERT_TRUE(
        ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, "
                                                    "TRACK_FILE_SECONDARY_OFFSET = ? WHERE ID = ?"),
                                     {redThenBlue, 0.5, id}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
    MoviePlayer* second = realPlayer(f.MoviePlayerSecondary);
    ASSERT_TRUE(primary && second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown() && showsItsFile(second); }, 30000))
        << "the track did not load";
    bool redShown = false;
    bool blueShown = false;
    ASSERT_TRUE(onPictureShown(second, second, [&] {
        redShown = redShown || isRed(shownPicture(second));
        blueShown = blueShown || isBlue(shownPicture(second));
    }));

    w->transport().UpdateMoviePosition(2.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runsSettled(primary) && runsSettled(second) && primary->position() > 3.0 && blueShown; },
        30000))
        << "the track did not play";
    redShown = false;
    const std::function<bool()> broke = watchStreamBreaks(second);
    const std::unique_ptr<BrokenFragment> damage = breakStreamSoon(second, redThenBlue);
    ASSERT_TRUE(damage) << "the film could not be broken";
    ASSERT_TRUE(QTest::qWaitFor(broke, 10000)) << "the stream did not break";
    damage->mend();
    const double brokenAt = primary->position();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return showsItsFile(second) && runsSettled(primary) && runsSettled(second) &&
                   primary->position() > brokenAt + 0.6 &&
                   primary->position() > s.mPlayheadPositionInSeconds - 0.1;
        },
        30000))
        << "the players did not play on";
    ASSERT_TRUE(s.mIsPlaying);
    // Both show their pictures on the clock, the film opened again too
    // (see PictureTiming): about half a second of each.
    for (const auto& [player, offset] : {std::pair{primary, 0.0}, std::pair{second, 0.5}}) {
        SCOPED_TRACE(offset == 0.0 ? "primary" : "secondary at +0.5 s");
        const std::unique_ptr<PictureTiming> timing =
            watchPictureTiming(player, [w, offset = offset] { return w->transport().clockPosition() + offset; },
                               [player = player](double place) { return place < player->duration() - 0.2; });
        ASSERT_TRUE(timing);
        timing->reset();
        EXPECT_TRUE(timing->waitForPictures(12, 30000)) << "only " << timing->pictures() << " pictures";
        std::string why;
        EXPECT_TRUE(timing->onTheClock(&why)) << why << ", clock at " << w->transport().clockPosition();
    }
    EXPECT_FALSE(redShown) << "the start of the file opened again was shown";
    w->transport().TransportController(TransportControlPause);
}

// The primary film cannot be read from 4 s on. Played from 3 s, its stream
// breaks, the openings again meet the same place, the skips past it find
// nothing to read up to the end, and the player gives up:
// the transport stops, shows the play triangle, and the user is told once,
// with no picture of another place left standing. Sent back before the
// damage and played again, the film plays with the clock.
TEST_F(RealPlayerRecovery, AfterAPrimaryPlayerGivesUpTheUserCanPlayAgain) {
    constexpr double kSeconds = 12.0;
    const QString film = makeClipThatBreaks(media, QStringLiteral("film.mp4"), kSeconds, 4.0);
    ASSERT_MADE(film);
    MoviePlayer* primary = openFilmTrack(film, kSeconds);
    ASSERT_TRUE(primary);
    Window1* w = window;
    Window1State& s = w->state();
    w->transport().UpdateMoviePosition(3.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.pro.isEmpty(); }, 60000)) << "the user was not told";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 10000)) << "the transport still plays";
    EXPECT_TRUE(w->form().IconTransportPlayPause1->DrawPlaySymbol) << "the button shows the pause bars";
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownPicture(primary).isNull()) << "a picture of another place stands";

    w->transport().UpdateMoviePosition(1.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.mIsPlaying && runsSettled(primary) && s.mPlayheadPositionInSeconds > 1.6; }, 30000))
        << "the film did not play again (clock " << s.mPlayheadPositionInSeconds << ")";
    EXPECT_NEAR(primary->position(), s.mPlayheadPositionInSeconds, 0.3);
    EXPECT_FALSE(shownPicture(primary).isNull()) << "the film plays without a picture";
    w->transport().TransportController(TransportControlPause);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

// The primary film cannot be read from 4 s on. Moved to 3 s while the
// transport stands (so close before the damage that the move's own reading
// on past the place meets it as the move lands, or on its way), it stays on
// the place and its picture, ready to start there, and nobody is told
// anything while it stands, whatever its reading ahead meets. Played, it
// meets the damage as it plays: the user is told once, and the transport
// stops.
TEST_F(RealPlayerRecovery, AFilmStandingBeforeItsDamageStaysOnItsPlaceUntilItPlays) {
    constexpr double kSeconds = 12.0;
    constexpr double kPlace = 3.0;
    const QString film = makeClipThatBreaks(media, QStringLiteral("film.mp4"), kSeconds, 4.0, true);
    ASSERT_MADE(film);
    addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown() && primary->isSettled(); }, 30000))
        << "the track did not load";
    w->transport().UpdateMoviePosition(kPlace);
    const qint64 frame = std::lround(kPlace * 25);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return primary->isSettled() && numberOfPicture(shownPicture(primary)) == frame; }, 30000))
        << "the film did not come to frame " << frame << " (it shows "
        << numberOfPicture(shownPicture(primary)) << ")";
    // Its pipeline reads on ahead of the landing; whatever that brings, it
    // stands there, ready.
    const auto movedOff = [&] { return numberOfPicture(shownPicture(primary)) != frame || !messages.pro.isEmpty(); };
    EXPECT_FALSE(QTest::qWaitFor(movedOff, 3000))
        << "it shows frame " << numberOfPicture(shownPicture(primary))
        << ", told: " << messages.pro.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return primary->isReadyAt(kPlace); }, 10000)) << "it is not ready there";
    EXPECT_EQ(numberOfPicture(shownPicture(primary)), frame);

    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.pro.isEmpty(); }, 60000)) << "the user was not told";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 10000)) << "the transport still plays";
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

// The primary film's file goes (a stick pulled) while the transport plays
// it, and its stream breaks at damage further on: the player cannot open
// it again, so the transport stops and the user is told once, the file
// named; nothing tries on meanwhile. Back in its place, the file plays
// again at the next Play.
TEST_F(RealPlayerRecovery, AFilmGoneWhileItPlaysStopsTheTransportWithOneMessageNamingIt) {
    constexpr double kSeconds = 10.0;
    const QString film = makeClipDamagedAt(media, QStringLiteral("gone.mp4"), kSeconds, 3.0);
    ASSERT_MADE(film);
    const QString aside = media.file(QStringLiteral("aside.mp4"));
    MoviePlayer* primary = openFilmTrack(film, kSeconds);
    ASSERT_TRUE(primary);
    Window1* w = window;
    Window1State& s = w->state();
    w->transport().UpdateMoviePosition(1.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.mIsPlaying && runsSettled(primary); }, 30000)) << "nothing plays";
    ASSERT_TRUE(QFile::rename(film, aside));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.pro.isEmpty(); }, 30000)) << "the user was not told";
    EXPECT_TRUE(messages.pro.first().contains(QStringLiteral("\"gone.mp4\" cannot be played")))
        << messages.pro.first().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 10000)) << "the transport still plays";
    EXPECT_TRUE(w->form().IconTransportPlayPause1->DrawPlaySymbol) << "the button shows the pause bars";
    EXPECT_FALSE(QTest::qWaitFor([&] { return messages.pro.size() > 1; }, 2000))
        << messages.pro.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(QFile::rename(aside, film));
    const double from = s.mPlayheadPositionInSeconds;
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.mIsPlaying && runsSettled(primary) && s.mPlayheadPositionInSeconds > from + 0.5; }, 30000))
        << "the film did not play again (clock " << s.mPlayheadPositionInSeconds << ")";
    EXPECT_FALSE(shownPicture(primary).isNull()) << "the film plays without a picture";
    w->transport().TransportController(TransportControlPause);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

// A track whose film has a picture no decoder here reads (DNxHR in a
// QuickTime file, as ffmpeg writes it): the user is told once as it loads,
// the file, the stream and its format named, the film's view notes that it
// has no picture, and the track plays on its sound with the clock.
TEST_F(RealPlayerRecovery, AFilmWhosePictureCannotBeDecodedIsToldAsItLoadsAndPlays) {
    constexpr double kSeconds = 4.0;
    const QString film = makeWithFfmpeg(
        media, QStringLiteral("dnxhr.mov"),
        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=4", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=4", "-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p", "-c:a",
         "pcm_s16le"});
    ASSERT_MADE(film);
    addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown() && primary->isSettled() && !messages.pro.isEmpty(); },
                                30000))
        << "the track did not load, or the user was not told";
    const QString told = messages.pro.first();
    for (const char* part : {"\"dnxhr.mov\"", "video stream", "fourcc AVdh", "without its picture"})
        EXPECT_TRUE(told.contains(QLatin1String(part))) << part << " in " << told.toStdString();
    const auto* view = qobject_cast<const PictureView*>(primary->view());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->note().isEmpty());
    w->transport().TransportController(TransportControlPlay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.mIsPlaying && s.mPlayheadPositionInSeconds > 1.0; }, 30000))
        << "the track did not play (clock " << s.mPlayheadPositionInSeconds << ")";
    w->transport().TransportController(TransportControlPause);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

// An MP4 film with zeros over 5 % of its bytes from 40 % (its pictures from
// about 8.8 s to 10.1 s lost), moved into while paused: the user is told
// once, naming the file, as the pictures there cannot be shown; played
// through the damage from before it afterwards, the film is not told
// again, and plays on past it.
TEST_F(RealPlayerRecovery, AFilmMovedIntoItsDamageWhilePausedIsToldOnce) {
    MoviePlayer* primary = openDamagedFilmTrack();
    ASSERT_TRUE(primary);
    Window1* w = window;
    Window1State& s = w->state();
    w->transport().UpdateMoviePosition(9.6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled() && !messages.pro.isEmpty(); }, 30000))
        << "the user was not told";
    const QString told = messages.pro.first();
    expectToldDamaged(told);
    w->transport().UpdateMoviePosition(7.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled(); }, 30000)) << "the move did not settle";
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !s.mIsPlaying ||
                   (s.mPlayheadPositionInSeconds > 11.0 && numberOfPicture(shownPicture(primary)) > 11 * 25);
        },
        60000))
        << "the film did not play past the damage (clock " << s.mPlayheadPositionInSeconds << ")";
    EXPECT_TRUE(s.mIsPlaying) << "the transport stopped at " << s.mPlayheadPositionInSeconds;
    w->transport().TransportController(TransportControlPause);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

// The same MP4 film, paused, stepped on a frame at a time from before its
// damage into it (each step waited for, as with Right pressed again and
// again), or dragged into it (moves that do not wait for the one before):
// the user is told once, naming the file, where the moves end.
struct PausedMoves {
    const char* name;
    bool waitsEach;
};

void PrintTo(const PausedMoves& moves, std::ostream* out) {
    *out << moves.name;
}

class RealPlayerPausedIntoDamage : public RealPlayerRecovery, public ::testing::WithParamInterface<PausedMoves> {};

TEST_P(RealPlayerPausedIntoDamage, AFilmMovedIntoItsDamageWhilePausedIsToldOnce) {
    MoviePlayer* primary = openDamagedFilmTrack();
    ASSERT_TRUE(primary);
    Window1* w = window;
    w->transport().UpdateMoviePosition(8.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled(); }, 30000)) << "the move did not settle";
    ASSERT_TRUE(messages.pro.isEmpty()) << messages.pro.join(QLatin1Char('\n')).toStdString();
    // Up to frame 240 (9.6 s), in the middle of the pictures lost.
    for (int frame = 8 * 25 + 1; frame <= 240; ++frame) {
        w->transport().UpdateMoviePosition(frame / 25.0);
        if (GetParam().waitsEach)
            ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled(); }, 30000))
                << "the step to frame " << frame << " did not settle";
        else
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled() && !messages.pro.isEmpty(); }, 30000))
        << "the user was not told";
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
    const QString told = messages.pro.first();
    expectToldDamaged(told);
    std::printf("[ figures  ] told: %s; standing on frame %lld\n", qUtf8Printable(told),
                static_cast<long long>(numberOfPicture(shownPicture(primary))));
}

INSTANTIATE_TEST_SUITE_P(Moves, RealPlayerPausedIntoDamage,
                         ::testing::Values(PausedMoves{"SteppedFrameByFrame", true},
                                           PausedMoves{"Dragged", false}),
                         [](const ::testing::TestParamInfo<PausedMoves>& info) {
                             return std::string(info.param.name);
                         });

// A film with one frame at 6 s that cannot be read, as the primary film
// or as the secondary one over a sound film; GStreamer reads ahead and
// breaks the stream some seconds before the frame. Or a camera's transport
// stream with 5 % of its bytes cut out from 40 % of its length (about a
// second of film, from 8 s): its clock references jump there, and the
// stream plays on past the gap without a break, its pictures there lost
// (packets of 192 bytes, as on a camera's card; and a silent one of 188,
// whose frames just past the gap come out of the decoder before their
// time). Or an MP4, a QuickTime, a Matroska, a WebM or an AVI film (and a
// silent Matroska, WebM or AVI film) with zeros written over 5 % of its bytes from 40 %
// (about a second of film, from 8 s), as a copy from a disk that could not
// read them: their pictures there are lost (in an MP4 the frames after
// them up to the next keyframe come out of the decoder smeared; an AVI
// film's frames there reach its parser, which throws them away; a WebM
// film's demuxer skips them to the next cluster). Played from 0, at the normal rate and at 2x, the film goes
// on past the damage: the clock runs through it, never standing as if hung, the film's picture is never more
// than a frame ahead of the clock whenever it is looked at, its pictures
// after the damage show and are on the clock, the skip is logged, and the primary film plays to its end or
// the user is told once (the sound film over a damaged secondary is paused well past the damage). Sent into
// the damage skipped the film shows nothing under the clock, and played from there, the clock's frames on the
// clock once the clock is past it.
struct DamagedFilm {
    const char* name;
    double rate;
    bool secondary;
    // The size of the packets of the camera's film with bytes cut out; 0
    // for the MP4 film with a frame that cannot be read.
    int cutPackets = 0;
    // Without sound (the camera's film, or the film with zeros over a
    // part).
    bool silent = false;
    // The container of the film with zeros over a part; none for the
    // others.
    const char* zeroedIn = nullptr;
};

void PrintTo(const DamagedFilm& film, std::ostream* out) {
    *out << film.name;
}

// A clock that stands this long while playing hangs.
constexpr qint64 kClockHangMs = 10000;

class RealPlayerDamagedFilm : public RealPlayerRecovery, public ::testing::WithParamInterface<DamagedFilm> {};

TEST_P(RealPlayerDamagedFilm, AFilmDamagedInOnePlacePlaysOnPastTheDamageWithTheClock) {
    const double rate = GetParam().rate;
    const bool bytesCut = GetParam().cutPackets > 0;
    const bool zeroed = GetParam().zeroedIn != nullptr;
    // The stream plays on through the damage, its pictures there lost.
    const bool playsThrough = bytesCut || zeroed;
    constexpr double kSeconds = 20.0;
    constexpr double kDamagedAt = 6.0;
    // Well past the damage (the pictures lost end near 10 s).
    const double pastDamage = playsThrough ? 11.0 : 8.0;
    const QString fileName = bytesCut ? QStringLiteral("film.mts")
                             : zeroed ? QStringLiteral("film.") + QLatin1String(GetParam().zeroedIn)
                                      : QStringLiteral("film.mp4");
    const QString film = bytesCut ? makeCameraFilmWithBytesCut(media, fileName, GetParam().cutPackets,
                                                               !GetParam().silent, kSeconds, 0.40, 0.45)
                         : zeroed ? makeFilmWithZerosOver(media, fileName, kSeconds, 0.40, 0.45, !GetParam().silent)
                                  : makeClipDamagedAt(media, fileName, kSeconds, kDamagedAt);
    const QString sound = makeH264Clip(media, QStringLiteral("sound.mp4"), kSeconds);
    ASSERT_MADE(film, sound);
    QStringList log;
    SystemLog::setSink([&log](const QString& line) { log << line; });
    struct SinkOff {
        ~SinkOff() { SystemLog::setSink(nullptr); }
    } sinkOff;
    const qint64 id = addTrack(QStringLiteral("Film"), 1, GetParam().secondary ? sound : film, kSeconds, 25);
    if (GetParam().secondary) {
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ? WHERE ID = ?"), {film, id}));
    }
    Window1* w = openWindow();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    MoviePlayer* damaged =
        realPlayer(GetParam().secondary ? w->form().MoviePlayerSecondary : w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary && damaged);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return trackShown() && primary->isSettled() && showsItsFile(damaged) && damaged->isSettled(); },
        30000))
        << "the track did not load";

    // Every look: the picture against the clock, the clock against the
    // time since it last moved. How far a picture stood from the clock and
    // how long the clock stood are figures (a busy machine holds either
    // back for a while); a picture of a frame the clock has not reached is
    // wrong at any speed, and a clock that stands for seconds hangs.
    // The damaged film's place is the clock's plus its offset.
    const double offset = GetParam().secondary ? s.LoadedTrack->trackFileSecondaryOffset : 0.0;
    QStringList wrongPictures;
    double farthestFromClock = 0.0;
    qint64 furthestPicture = -1;
    double lastClock = -1.0;
    QElapsedTimer clockStood;
    qint64 longestStandMs = 0;
    double stoodAt = -1.0;
    // Where the clock was when the user was first told something.
    double toldAt = -1.0;
    // The frames shown one after the other, each once.
    QList<qint64> shownInTurn;
    const auto look = [&] {
        const double clock = primary->position();
        if (toldAt < 0.0 && !messages.pro.isEmpty())
            toldAt = clock;
        if (s.mIsPlaying && clock == lastClock) {
            if (clockStood.elapsed() > longestStandMs)
                stoodAt = clock;
            longestStandMs = std::max(longestStandMs, clockStood.elapsed());
        } else {
            clockStood.start();
        }
        lastClock = clock;
        const qint64 shown = numberOfPicture(shownPicture(damaged));
        if (shown < 0)
            return;
        furthestPicture = std::max(furthestPicture, shown);
        if (shownInTurn.isEmpty() || shownInTurn.last() != shown)
            shownInTurn << shown;
        // The clock is read after the view took the picture: a frame
        // whose time the clock has yet to come to is a picture of a place
        // ahead of it (as the picture the broken pipeline's sink waited to
        // show, were it shown as the pipeline goes down).
        const double place = w->transport().clockPosition() + offset;
        farthestFromClock = std::max(farthestFromClock, std::abs(shown / 25.0 - place));
        if (shown / 25.0 > place + PictureTiming::kEarlySec)
            wrongPictures << QStringLiteral("frame %1 at clock %2").arg(shown).arg(place, 0, 'f', 3);
    };
    // Some pictures of the damaged film from now on, on the clock, each
    // the frame its time names.
    const auto expectPicturesOnTheClock = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::unique_ptr<PictureTiming> timing = watchPictureTiming(
            damaged, [&] { return w->transport().clockPosition() + offset; },
            [](double place) { return place < kSeconds - 0.3; });
        ASSERT_TRUE(timing) << "the damaged film shows no pictures";
        timing->checkFrames(25.0, numberOfPicture);
        timing->reset();
        EXPECT_TRUE(timing->waitForPictures(12, 30000))
            << "only " << timing->pictures() << " pictures were shown, clock at " << primary->position();
        std::string why;
        EXPECT_TRUE(timing->onTheClock(&why)) << why;
        std::printf(
            "[ figures  ] %s: %s; the clock stood %lld ms at longest, a picture %.0f ms from it at most\n",
            when, timing->figures().c_str(), static_cast<long long>(longestStandMs), farthestFromClock * 1e3);
    };
    QTimer looks;
    ASSERT_TRUE(onPictureShown(damaged, damaged, [&] {
        if (looks.isActive())
            look();
    }));
    QObject::connect(&looks, &QTimer::timeout, damaged, look);
    looks.start(15);

    s.mRate = rate;
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.mIsPlaying && primary->position() > 1.0; }, 30000))
        << "the film did not play";
    // The stream of the damaged film goes on through the gap: every
    // picture from before it to well past it is judged, the ones that come
    // first past the gap too (none shows another frame than its time
    // names, none before its time, none a row late).
    std::unique_ptr<PictureTiming> acrossTheGap;
    if (playsThrough) {
        acrossTheGap = watchPictureTiming(
            damaged, [&] { return w->transport().clockPosition() + offset; },
            [](double place) { return place < kSeconds - 0.3; });
        ASSERT_TRUE(acrossTheGap) << "the damaged film shows no pictures";
        acrossTheGap->checkFrames(25.0, numberOfPicture);
        acrossTheGap->reset();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !s.mIsPlaying ||
                   (damaged->position() > pastDamage && furthestPicture > (pastDamage - 0.5) * 25);
        },
        60000))
        << "the film did not play past the damage (clock " << primary->position() << ", last picture "
        << furthestPicture << ")";
    EXPECT_TRUE(s.mIsPlaying) << "the transport stopped at " << primary->position() << ": "
                              << messages.pro.join(QLatin1Char('\n')).toStdString();
    if (acrossTheGap) {
        std::string why;
        EXPECT_TRUE(acrossTheGap->onTheClock(&why)) << "across the gap: " << why;
        std::printf("[ figures  ] across the gap: %s\n", acrossTheGap->figures().c_str());
        acrossTheGap.reset();
    }
    expectPicturesOnTheClock("past the damage");
    EXPECT_LT(longestStandMs, kClockHangMs) << "the clock stood at " << stoodAt;
    EXPECT_TRUE(wrongPictures.isEmpty())
        << "pictures before their time: " << wrongPictures.join(QStringLiteral(", ")).toStdString();
    // The player may have skipped part of the file to get past the damage.
    // It need not have: at 2x, or at 1x on a busy machine where opening the
    // file again takes long, the clock can run past the damage while the
    // file is opened again, and nothing is left to skip.
    const QStringList skips = log.filter(QStringLiteral("past damaged media"));

    if (GetParam().secondary) {
        // (Played on well past the damage, and paused there.)
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying || primary->position() > 12.0; }, 60000))
            << "the films did not play on";
        EXPECT_TRUE(s.mIsPlaying) << "the transport stopped at " << primary->position();
        w->transport().TransportController(TransportControlPause);
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 60000)) << "the film did not end";
    }
    QCoreApplication::processEvents();
    EXPECT_LE(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
    if (messages.pro.isEmpty() && !GetParam().secondary) {
        EXPECT_GT(primary->position(), kSeconds - 0.5) << "the film stopped before its end";
    }
    if (playsThrough) {
        // The stream went on past the gap: the film ended at its end, on
        // its last frame, and the user was told once of the part lost,
        // from the last picture shown before the gap to the first after
        // it (a frame either way; a busy machine may have shown fewer).
        EXPECT_GT(primary->position(), kSeconds - 0.5) << "the film stopped before its end";
        EXPECT_EQ(furthestPicture, qint64(kSeconds * 25) - 1) << "the film's last picture was not shown";
        std::printf("[ figures  ] the film ended at %.3f s on frame %lld; told at %.2f s of the clock\n",
                    primary->position(), static_cast<long long>(furthestPicture), toldAt);
        ASSERT_EQ(messages.pro.size(), 1) << "the lost part was not told";
        const QString told = messages.pro.first();
        for (const QString& part :
             {"\"" + fileName + "\"", QStringLiteral("damaged"), QStringLiteral("cannot be shown")})
            EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in " << told.toStdString();
        qsizetype gapAt = -1;
        for (qsizetype i = 1; i < shownInTurn.size(); ++i)
            if (gapAt < 0 ||
                shownInTurn[i] - shownInTurn[i - 1] > shownInTurn[gapAt] - shownInTurn[gapAt - 1])
                gapAt = i;
        ASSERT_GT(gapAt, 0) << "no pictures were shown";
        const qint64 lastBefore = shownInTurn[gapAt - 1];
        const qint64 firstAfter = shownInTurn[gapAt];
        EXPECT_GT(firstAfter - lastBefore, 12) << "no pictures were lost in the damage";
        const QRegularExpressionMatch span =
            QRegularExpression(QStringLiteral("from ([0-9.]+) s to ([0-9.]+) s")).match(told);
        ASSERT_TRUE(span.hasMatch()) << told.toStdString();
        std::printf("[ figures  ] pictures shown up to frame %lld and from frame %lld; told: %s\n",
                    static_cast<long long>(lastBefore), static_cast<long long>(firstAfter),
                    qUtf8Printable(span.captured(0)));
        // The span never names a picture shown as lost (a frame either
        // way). Told ahead, from what the demuxer read, it cannot know of
        // the pictures a busy machine then drops as late next to the gap:
        // those lie between the span and the pictures shown.
        constexpr double kFrame = 1.5;
        constexpr double kDroppedNextToTheGap = 4.0;
        const double toldFrom = span.captured(1).toDouble() * 25;
        const double toldTo = span.captured(2).toDouble() * 25;
        EXPECT_GE(toldFrom, lastBefore - kFrame) << "pictures shown named as lost: " << told.toStdString();
        EXPECT_LE(toldFrom, lastBefore + kFrame + kDroppedNextToTheGap) << told.toStdString();
        EXPECT_LE(toldTo, firstAfter + kFrame) << "pictures shown named as lost: " << told.toStdString();
        EXPECT_GE(toldTo, firstAfter - kFrame - kDroppedNextToTheGap) << told.toStdString();
        // Sent past the gap, the film stands on the place's own frame.
        looks.stop();
        constexpr double kPastGap = 12.0;
        w->transport().UpdateMoviePosition(kPastGap);
        ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled() && damaged->isSettled(); }, 30000))
            << "the seek did not settle";
        QCoreApplication::processEvents();
        EXPECT_EQ(numberOfPicture(shownPicture(damaged)), qint64(kPastGap * 25))
            << "the film sent to " << kPastGap << " s shows another frame";
        EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
        return;
    }

    // Into the middle of the damage the log names, and played from there.
    if (skips.isEmpty())
        return;
    const QRegularExpressionMatch skip =
        QRegularExpression(QStringLiteral("skipped ([0-9.]+) s to ([0-9.]+) s")).match(skips.last());
    ASSERT_TRUE(skip.hasMatch()) << skips.last().toStdString();
    const double damageEnd = skip.captured(2).toDouble();
    // The frame in the middle of it: the playhead goes to frames only.
    const double inDamage = w->transport().placeOnFrame((skip.captured(1).toDouble() + damageEnd) / 2.0);
    looks.stop();
    w->transport().UpdateMoviePosition(inDamage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled() && damaged->isSettled(); }, 30000))
        << "the seek did not settle";
    QCoreApplication::processEvents();
    EXPECT_NEAR(damaged->position(), inDamage, 0.001);
    EXPECT_TRUE(shownPicture(damaged).isNull()) << "a picture stands in the damage: frame "
                                                << numberOfPicture(shownPicture(damaged));
    lastClock = -1.0;
    furthestPicture = -1;
    looks.start();
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !s.mIsPlaying ||
                   (damaged->position() > damageEnd + 1.0 && furthestPicture > (damageEnd + 0.5) * 25);
        },
        60000))
        << "the film did not play past the damage again (clock " << primary->position() << ")";
    if (s.mIsPlaying)
        expectPicturesOnTheClock("played from inside the damage");
    w->transport().TransportController(TransportControlPause);
    EXPECT_LT(longestStandMs, kClockHangMs) << "the clock stood at " << stoodAt;
    EXPECT_TRUE(wrongPictures.isEmpty())
        << "pictures before their time: " << wrongPictures.join(QStringLiteral(", ")).toStdString();
    EXPECT_LE(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Films, RealPlayerDamagedFilm,
                         ::testing::Values(DamagedFilm{"PrimaryAtTheNormalRate", 1.0, false},
                                           DamagedFilm{"PrimaryAt2x", 2.0, false},
                                           DamagedFilm{"SecondaryAtTheNormalRate", 1.0, true},
                                           DamagedFilm{"CameraFilmWithBytesCut", 1.0, false, 192},
                                           DamagedFilm{"SilentStreamWithBytesCut", 1.0, false, 188, true},
                                           DamagedFilm{"MP4WithZerosOverAPart", 1.0, false, 0, false, "mp4"},
                                           DamagedFilm{"MatroskaWithZerosOverAPart", 1.0, false, 0, false, "mkv"},
                                           DamagedFilm{"SilentMatroskaWithZerosOverAPart", 1.0, false, 0, true, "mkv"},
                                           DamagedFilm{"QuickTimeWithZerosOverAPart", 1.0, false, 0, false, "mov"},
                                           DamagedFilm{"AVIWithZerosOverAPart", 1.0, false, 0, false, "avi"},
                                           DamagedFilm{"SilentAVIWithZerosOverAPart", 1.0, false, 0, true, "avi"},
                                           DamagedFilm{"WebMWithZerosOverAPart", 1.0, false, 0, false, "webm"},
                                           DamagedFilm{"SilentWebMWithZerosOverAPart", 1.0, false, 0, true, "webm"}),
                         [](const ::testing::TestParamInfo<DamagedFilm>& info) {
                             return std::string(info.param.name);
                         });

// A film with one frame at 6 s that cannot be read, played from that very
// place: the move there meets the damage and the player opens its file
// anew a little further on. The start goes from where the film then
// stands, the clock showing the film's frames: it never waits for a place
// the film has left, nor runs the clock over a picture that does not come.
TEST_F(RealPlayerRecovery, PlayedFromItsDamagedFrameTheFilmStartsPastItWithTheClock) {
    constexpr double kSeconds = 10.0;
    const QString film = makeClipDamagedAt(media, QStringLiteral("film.mp4"), kSeconds, 6.0);
    ASSERT_MADE(film);
    MoviePlayer* primary = openFilmTrack(film, kSeconds);
    ASSERT_TRUE(primary);
    Window1* w = window;
    Window1State& s = w->state();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w->transport().UpdateMoviePosition(6.0);
        w->transport().TransportController(TransportControlPlay);
        // Each picture while the clock runs is the clock's frame or the one
        // before it (the view's picture may be a tick behind the clock).
        double started = -1.0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!s.mIsPlaying)
                    return true;
                if (!w->transport().clock().isRunning())
                    return false;
                if (started < 0.0)
                    started = s.mPlayheadPositionInSeconds;
                return s.mPlayheadPositionInSeconds > started + 1.0;
            },
            60000))
            << "the start waits, the clock standing at " << s.mPlayheadPositionInSeconds;
        ASSERT_TRUE(s.mIsPlaying) << "the transport stopped: "
                                  << messages.pro.join(QLatin1Char('\n')).toStdString();
        const double clock = w->transport().clockPosition();
        const qint64 frame = numberOfPicture(shownPicture(primary));
        EXPECT_NEAR(static_cast<double>(frame), clock * 25, 3.0)
            << "the clock at " << clock << " s runs over frame " << frame;
        w->transport().TransportController(TransportControlPause);
        ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled(); }, 30000)) << "the pause did not settle";
    }
}
