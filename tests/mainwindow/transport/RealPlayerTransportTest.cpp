// The transport on the real players (GStreamer) with H.264 clips made at
// test time: playing again after the end of the media starts from the
// playhead, not from the start of the clip; seeks while playing leave the
// offset players in step, also those that had played past their own ends;
// standing still, the picture is the frame the clock shows, and a pause
// shows that frame at once.
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace ModuleGlobal;

class RealPlayerTransport : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    // Opens the window on a track with the clip and waits for its load.
    Window1* openOn(const QString& clip, double seconds, qint64 frameFormat = 25) {
        addTrack(QStringLiteral("Clip"), 1, clip, seconds, frameFormat);
        Window1* w = openWindow();
        MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
        EXPECT_TRUE(primary);
        EXPECT_TRUE(primary && QTest::qWaitFor([&] { return showsItsFile(primary); }, 20000))
            << "the clip did not load";
        // The track load's own timers end by showing the timeline.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->form().canvasTimeline1->isVisible(); }, 20000))
            << "the track load did not finish";
        return w;
    }
    // The window on a track of three 16 s films, loaded and standing: a
    // primary one of `primarySize`, a larger secondary one at +3 s (its
    // seeks take longer than the primary's) and a tertiary one at -2 s.
    struct ThreeFilms {
        Window1* w = nullptr;
        MoviePlayer* primary = nullptr;
        MoviePlayer* second = nullptr;
        MoviePlayer* third = nullptr;
    };
    static constexpr double kThreeFilmSeconds = 16.0;
    void openOnThreeFilms(const QString& primarySize, ThreeFilms& films) {
        const double seconds = kThreeFilmSeconds;
        const QString primaryClip = makeNumberedH264Clip(media, QStringLiteral("primary.mp4"), seconds, primarySize);
        const QString secondClip =
            makeNumberedH264Clip(media, QStringLiteral("second.mp4"), seconds, QStringLiteral("1280x720"));
        const QString thirdClip = makeNumberedH264Clip(media, QStringLiteral("third.mp4"), seconds);
        ASSERT_MADE(primaryClip, secondClip, thirdClip);
        films.w = openOn(primaryClip, seconds);
        Window1Form& f = films.w->form();
        films.primary = realPlayer(f.MoviePlayerPrimary);
        films.second = realPlayer(f.MoviePlayerSecondary);
        films.third = realPlayer(f.MoviePlayerTertiary);
        ASSERT_TRUE(films.primary && films.second && films.third);
        films.w->state().LoadedTrack->trackFileSecondaryOffset = 3.0;
        films.w->state().LoadedTrack->trackFileTertiaryOffset = -2.0;
        ASSERT_TRUE(films.second->open(secondClip, seconds));
        ASSERT_TRUE(films.third->open(thirdClip, seconds));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return showsItsFile(films.second) && showsItsFile(films.third); }, 20000))
            << "the offset media did not load";
    }
    // Reads about `pictures` pictures of each player (with the offset of its
    // place) against the window's clock: each is shown on it (see
    // PictureTiming), while its place is inside its film, and is the frame
    // its own time names (the films are numbered ones at 25 fps).
    struct OnClock {
        MoviePlayer* player;
        double offset;
        const char* name;
    };
    void expectPicturesOnTheClock(Window1* w, const std::vector<OnClock>& players, int pictures = 12) {
        std::vector<std::unique_ptr<PictureTiming>> watches;
        for (const OnClock& p : players) {
            MoviePlayer* player = p.player;
            const double offset = p.offset;
            watches.push_back(watchPictureTiming(
                player, [w, offset] { return w->transport().clockPosition() + offset; },
                [player](double place) { return place >= 0.05 && place < player->duration() - 0.2; }));
            ASSERT_TRUE(watches.back()) << p.name << " shows no pictures";
            // Every film here tells its frame in its pictures.
            watches.back()->checkFrames(25.0, numberOfPicture);
            watches.back()->reset();
        }
        for (size_t i = 0; i < players.size(); ++i) {
            SCOPED_TRACE(players[i].name);
            EXPECT_TRUE(watches[i]->waitForPictures(pictures, 30000))
                << "only " << watches[i]->pictures() << " pictures were shown, clock at "
                << w->transport().clockPosition();
            std::string why;
            EXPECT_TRUE(watches[i]->onTheClock(&why)) << why << ", clock at " << w->transport().clockPosition();
        }
    }
    TempDir media;
};

TEST_F(RealPlayerTransport, PlayAfterTheEndOfTheMediaStartsFromThePlayhead) {
    // Long enough that a player on its way, which the clock does not wait
    // for, is sent to a place short of the end however slow the machine:
    // it is sent at most a few seconds ahead.
    constexpr double kSeconds = 8.0;
    const QString clip = makeH264Clip(media, QStringLiteral("clip.mp4"), kSeconds);
    ASSERT_MADE(clip);
    addTrack(QStringLiteral("Clip"), 1, clip, kSeconds, 25);
    Window1* w = openWindow();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsItsFile(primary); }, 10000)) << "the clip did not load";
    // The track load's own timers (10 ms, then 50 ms) end by showing the timeline.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->form().canvasTimeline1->isVisible(); }, 10000))
        << "the track load did not finish";
    Window1State& s = w->state();

    w->transport().UpdateMoviePosition(kSeconds - 1.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 20000)) << "the clip did not play to its end";
    const double end = s.mPlayheadPositionInSeconds;
    EXPECT_NEAR(end, kSeconds, 0.1);

    // Play at the end: the playhead is the end, so the end comes again.
    w->transport().TransportController(TransportControlPlay);
    EXPECT_NEAR(primary->position(), end, 0.05);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 20000)) << "the end was not reported again";
    EXPECT_NEAR(primary->position(), end, 0.05);
    EXPECT_NEAR(s.mPlayheadPositionInSeconds, end, 0.05);

    // Four seconds back, and play runs from there: the clock at once, the
    // player from where it joins the clock.
    const double from = end - 4.0;
    w->transport().UpdateMoviePosition(from);
    w->transport().TransportController(TransportControlPlay);
    EXPECT_NEAR(w->transport().clockPosition(), from, 0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runsSettled(primary); }, 20000))
        << "the player's pipeline never started to play";
    EXPECT_GE(primary->position(), from);
    EXPECT_LT(primary->position(), end - 0.2);
    w->transport().TransportController(TransportControlPause);
}

// A secondary medium at +3 s and a tertiary one at -2 s. The secondary is a
// larger picture, so its seeks take longer than the primary's: a player that
// went on playing when its own seek landed ran out of step by the difference,
// which its pictures show against the clock.
TEST_F(RealPlayerTransport, SeeksWhilePlayingLeaveTheOffsetPlayersInStep) {
    ThreeFilms films;
    openOnThreeFilms(QStringLiteral("320x240"), films);
    if (HasFatalFailure() || IsSkipped())
        return;
    Window1* w = films.w;
    Window1State& s = w->state();
    MoviePlayer* primary = films.primary;
    MoviePlayer* second = films.second;
    MoviePlayer* third = films.third;
    w->transport().UpdateMoviePosition(3.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runsSettled(primary) && runsSettled(second) && runsSettled(third); }, 30000))
        << "the players did not start";

    const struct {
        const char* what;
        std::function<void()> seek;
    } cases[] = {
        {"three steps forward",
         [&] {
             for (int press = 0; press < 3; ++press)
                 w->transport().TransportController(TransportControlSkipForwards1);
         }},
        {"a jump to 9 s", [&] { w->transport().UpdateMoviePosition(9.0); }},
        {"a jump back to 4 s", [&] { w->transport().UpdateMoviePosition(4.0); }},
        {"a jump to 1 s", [&] { w->transport().UpdateMoviePosition(1.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.seek();
        const double from = s.mPlayheadPositionInSeconds;
        ASSERT_TRUE(s.mIsPlaying);
        // Playing on from the new place, a while after every player runs
        // and the start has ended.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return runsSettled(primary) && runsSettled(second) && runsSettled(third) &&
                       primary->position() > from + 0.6;
            },
            30000))
            << "the players did not play on from " << from;
        expectPicturesOnTheClock(w, {{primary, 0.0, "primary"}, {second, 3.0, "secondary at +3 s"},
                                     {third, -2.0, "tertiary at -2 s"}});
    }
    w->transport().TransportController(TransportControlPause);
}

// A secondary medium at +3 s and a tertiary one at -1 s that both end at 20 s
// of the primary one: played past their own ends they stop there by
// themselves while the primary plays on. A seek back while playing, one
// jump or a drag of several seeks in a row, starts them again in step with
// the clock, by the pictures they show (read with their own times). The
// secondary is a larger picture, so that starting it takes long enough to
// show. The clock does not wait for it: on a busy machine its seeks take a
// second or more, each landing behind the clock and the next sent further
// ahead, and it joins the clock seconds after the jump (seven, at six times
// more work than processors), so the media run long past the place jumped
// to: a player that joins only past its film's end shows none of its
// pictures.
TEST_F(RealPlayerTransport, ASeekWhilePlayingBringsBackOffsetPlayersThatPlayedPastTheirEnds) {
    // Long past the offset media's ends: on a busy machine the secondary
    // can take seconds to get near its end after a jump there.
    constexpr double kPrimarySeconds = 30.0;
    constexpr double kEnds = 20.0;
    const struct {
        const char* name;
        QString size;
        double offset;
    } offsetMedia[] = {{"second.mp4", QStringLiteral("1280x720"), 3.0},
                       {"third.mp4", QStringLiteral("640x480"), -1.0}};
    const QString primaryClip = makeNumberedH264Clip(media, QStringLiteral("primary.mp4"), kPrimarySeconds);
    ASSERT_MADE(primaryClip);
    Window1* w = openOn(primaryClip, kPrimarySeconds);
    Window1Form& f = w->form();
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
    const QList<MoviePlayer*> offsetPlayers{realPlayer(f.MoviePlayerSecondary),
                                              realPlayer(f.MoviePlayerTertiary)};
    ASSERT_TRUE(primary && offsetPlayers[0] && offsetPlayers[1]);
    s.LoadedTrack->trackFileSecondaryOffset = offsetMedia[0].offset;
    s.LoadedTrack->trackFileTertiaryOffset = offsetMedia[1].offset;
    for (int i = 0; i < 2; ++i) {
        const double seconds = kEnds + offsetMedia[i].offset;
        const QString clip =
            makeNumberedH264Clip(media, QLatin1String(offsetMedia[i].name), seconds, offsetMedia[i].size);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(offsetPlayers[i]->open(clip, seconds));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return showsItsFile(offsetPlayers[0]) && showsItsFile(offsetPlayers[1]); }, 20000))
        << "the offset media did not load";

    const auto allRun = [&] {
        return runsSettled(primary) && runsSettled(offsetPlayers[0]) && runsSettled(offsetPlayers[1]);
    };

    const struct {
        const char* what;
        std::function<void()> seek;
    } cases[] = {
        {"a jump back to 2 s", [&] { w->transport().UpdateMoviePosition(2.0); }},
        {"a drag back to 2 s",
         [&] {
             for (const double at : {3.0, 2.6, 2.3, 2.0})
                 w->transport().UpdateMoviePosition(at);
         }},
        // The pointer moves less than a frame: the same place again.
        {"a drag that rests on 2 s",
         [&] {
             for (const double at : {2.0, 2.0, 2.0})
                 w->transport().UpdateMoviePosition(at);
         }},
    };
    w->transport().UpdateMoviePosition(1.5);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(allRun, 30000)) << "the players did not start";
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            // Near the offset media's end, and on until they have stopped
            // there by themselves while the primary plays on (the start
            // over: on a busy machine it may send the primary on once more
            // if it was slow to get going).
            w->transport().UpdateMoviePosition(kEnds - 0.5);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const MoviePlayer* p : offsetPlayers)
                        if (!standsAtItsEnd(p))
                            return false;
                    return runsSettled(primary);
                },
                30000))
                << "the offset media did not play to their end while the primary played on";
            ASSERT_TRUE(s.mIsPlaying);

            c.seek();
            const double from = s.mPlayheadPositionInSeconds;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return allRun() && primary->position() > from + 0.3; },
                30000))
                << "the players did not play on from " << from;
            // About half a second of pictures of each, all on the clock,
            // before the offset films' ends.
            expectPicturesOnTheClock(w, {{primary, 0.0, "primary"},
                                         {offsetPlayers[0], offsetMedia[0].offset, offsetMedia[0].name},
                                         {offsetPlayers[1], offsetMedia[1].offset, offsetMedia[1].name}});
            ASSERT_LT(w->transport().clockPosition(), kEnds - 0.1)
                << "the offset players joined the clock only near their ends";
        }
    }
    w->transport().TransportController(TransportControlPause);
}

// The clock shows the nearest frame; the picture, standing still, is that
// frame, after a plain pause and after a jump made while a seek of a pause
// was still under way. The clip has no B-frames: with them the file's edit
// list puts the pictures' own times a reordering delay after the place the
// player reads.
TEST_F(RealPlayerTransport, StandingStillThePictureIsTheFrameTheClockShows) {
    constexpr double kSeconds = 8.0;
    const QString clip =
        makeH264Clip(media, QStringLiteral("clip.mp4"), kSeconds, QStringLiteral("320x240"), {"-bf", "0"});
    ASSERT_MADE(clip);
    Window1* w = openOn(clip, kSeconds);
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    // The start of the last picture, brought to this thread after the
    // player's own handling of it.
    const auto shownStart = watchPictureStarts(primary);
    const auto standsOn = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return standsSettled(primary) && s.mPlayheadPositionInSeconds == primary->position(); }, 20000))
            << "the player did not come to stand";
        const qint64 clockFrame = std::llround(s.mPlayheadPositionInSeconds * 25.0);
        const qint64 shownUs = shownStart->load();
        ASSERT_GE(shownUs, 0) << "no picture";
        EXPECT_EQ(std::llround(shownUs / 40000.0), clockFrame)
            << "picture at " << shownUs << " us, clock at " << s.mPlayheadPositionInSeconds << " s";
    };

    // Pauses after playing for different times, so they fall at different
    // places within a frame.
    double from = 0.5;
    for (int pause = 0; pause < 5; ++pause) {
        w->transport().UpdateMoviePosition(from);
        w->transport().TransportController(TransportControlPlay);
        const double until = from + 0.3 + 0.013 * pause;
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > until; }, 20000))
            << "the clip did not play";
        w->transport().TransportController(TransportControlPause);
        standsOn("a pause");
        from = s.mPlayheadPositionInSeconds + 0.2;
    }

    // A seek while playing, the pause, and a jump before the seek has
    // landed: the player stands on the frame of the jump.
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runsSettled(primary); }, 20000)) << "the clip did not play";
    w->transport().UpdateMoviePosition(6.0);
    w->transport().TransportController(TransportControlPause);
    w->transport().UpdateMoviePosition(1.52);
    standsOn("a jump after a seek while playing and a pause");
    EXPECT_DOUBLE_EQ(s.mPlayheadPositionInSeconds, 1.52);
}

// A pause goes back to the frame the clock shows, which the picture passed
// a frame or two before; its seek decodes from the keyframe, which in a
// long group of pictures takes a while. Meanwhile the picture is that frame
// from the start, never the frames past it that the pause itself brings.
// With B-frames the pictures' own times stand a reordering delay after the
// player's places.
struct PauseClip {
    const char* what;
    QStringList options;
};

void PrintTo(const PauseClip& clip, std::ostream* out) {
    *out << clip.what;
}

class RealPlayerPausePicture : public RealPlayerTransport, public ::testing::WithParamInterface<PauseClip> {};

TEST_P(RealPlayerPausePicture, APauseShowsTheFrameOfTheClockAndNoOther) {
    constexpr double kSeconds = 8.0;
    const QString clip =
        makeFrameNumberClip(media, QStringLiteral("frames.mp4"), kSeconds, GetParam().options);
    ASSERT_MADE(clip);
    Window1* w = openOn(clip, kSeconds);
    Window1State& s = w->state();
    MoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    QList<QImage> shown;
    bool recording = false;
    ASSERT_TRUE(onPictureShown(primary, primary, [&] {
        if (recording)
            shown << shownPicture(primary);
    }));

    // Pauses after playing for different times, so they fall at different
    // places within a frame.
    double from = 0.5;
    for (int pause = 0; pause < 6; ++pause) {
        SCOPED_TRACE(pause);
        w->transport().UpdateMoviePosition(from);
        w->transport().TransportController(TransportControlPlay);
        const double until = from + 0.4 + 0.013 * pause;
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > until; }, 20000))
            << "the clip did not play";
        shown.clear();
        recording = true;
        w->transport().TransportController(TransportControlPause);
        const qint64 clockFrame = std::llround(s.mPlayheadPositionInSeconds * 25.0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return standsSettled(primary) && frameOfPicture(shownPicture(primary), clockFrame) == clockFrame;
            },
            20000))
            << "the picture did not come to the clock's frame " << clockFrame << ": it shows "
            << frameOfPicture(shownPicture(primary), clockFrame);
        recording = false;
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_EQ(frameOfPicture(shown[i], clockFrame), clockFrame)
                << "picture " << i + 1 << " of " << shown.size() << " since the pause";
        from = s.mPlayheadPositionInSeconds + 0.3;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, RealPlayerPausePicture,
                         ::testing::Values(PauseClip{"without B-frames", {"-bf", "0"}},
                                           PauseClip{"with B-frames", {}}),
                         [](const auto& info) {
                             return std::string(info.param.options.isEmpty() ? "WithBFrames"
                                                                             : "WithoutBFrames");
                         });

// Standing still, each player's picture is the frame of its film that holds
// the clock's place (its own place, for a player at an offset): after a
// jump while the offset film loads, a pause at the normal rate and at twice
// it, a step forward and back with the arrow keys and jumps, at each frame
// format of the track, on films of 24, 25 and 30 frames a second with
// B-frames and without. Most frames of 24 and 30 fps films start between two
// milliseconds, and with B-frames the pictures' own times stand a reordering
// delay after the player's places; every picture shown from the action on
// is that frame, never another (the jump while loading excepted: the film
// shows its start first).
struct NumberedClip {
    int fps;
    bool bFrames;
};

void PrintTo(const NumberedClip& clip, std::ostream* out) {
    *out << clip.fps << " fps" << (clip.bFrames ? " with B-frames" : " without B-frames");
}

class RealPlayerFramePicture : public RealPlayerTransport, public ::testing::WithParamInterface<NumberedClip> {};

TEST_P(RealPlayerFramePicture, ThePictureIsTheFrameThatHoldsTheClocksPlace) {
    constexpr double kSeconds = 8.0;
    constexpr double kOffset = 1.0;
    const NumberedClip film = GetParam();
    const QStringList options = film.bFrames ? QStringList{} : QStringList{"-bf", "0"};
    const QString clip = makeNumberedFramesClip(media, QStringLiteral("frames.mp4"), kSeconds, film.fps, options);
    const QString secondClip =
        makeNumberedFramesClip(media, QStringLiteral("second.mp4"), kSeconds, film.fps, options);
    ASSERT_MADE(clip, secondClip);
    Window1* w = openOn(clip, kSeconds, 30);
    Window1State& s = w->state();
    Window1Form& f = w->form();
    MoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
    MoviePlayer* second = realPlayer(f.MoviePlayerSecondary);
    ASSERT_TRUE(primary && second);
    s.LoadedTrack->trackFileSecondaryOffset = kOffset;
    // The silent stand-in the track load gave the secondary player first
    // has loaded: the film opened here is not taken for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isSettled(); }, 20000)) << "the stand-in did not load";
    ASSERT_TRUE(second->open(secondClip, kSeconds));
    // A jump while the offset film loads: its place (a whole second) is
    // sought before its frames' own times are known.
    w->transport().UpdateMoviePosition(2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsItsFile(second); }, 20000))
        << "the offset film did not load";
    // The arrow keys step one frame.
    ASSERT_TRUE(mPreferences);
    mPreferences->pSkipSeconds1 = 0;
    mPreferences->pSkipFrames1 = 1;
    QApplication::setActiveWindow(w);
    w->setFocus();

    const struct {
        MoviePlayer* player;
        double offset;
        const char* what;
    } players[] = {{primary, 0.0, "primary"}, {second, kOffset, "secondary at +1 s"}};
    QList<QImage> shown[2];
    bool recording = false;
    for (int i = 0; i < 2; ++i) {
        MoviePlayer* player = players[i].player;
        ASSERT_TRUE(onPictureShown(player, primary, [&, i, player] {
            if (recording)
                shown[i] << shownPicture(player);
        }));
    }
    const auto record = [&] {
        for (QList<QImage>& pictures : shown)
            pictures.clear();
        recording = true;
    };
    // The frame of the film that holds a place.
    const auto frameAt = [&](double seconds) {
        return static_cast<qint64>(std::floor(seconds * film.fps + 1e-6));
    };
    const auto standsOnTheClocksFrame = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const double clock = s.mPlayheadPositionInSeconds;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& p : players)
                    if (!standsSettled(p.player) || numberOfPicture(shownPicture(p.player)) != frameAt(clock + p.offset))
                        return false;
                return true;
            },
            20000))
            << "clock at " << clock << " s: the primary shows frame "
            << numberOfPicture(shownPicture(primary)) << " for "
            << frameAt(clock) << ", the secondary "
            << numberOfPicture(shownPicture(second)) << " for "
            << frameAt(clock + kOffset);
        recording = false;
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < shown[i].size(); ++k)
                EXPECT_EQ(numberOfPicture(shown[i][k]), frameAt(clock + players[i].offset))
                    << players[i].what << ", picture " << k + 1 << " of " << shown[i].size() << ", clock at "
                    << clock << " s";
    };
    const auto key = [&](Qt::Key k) {
        record();
        QTest::keyClick(w->windowHandle(), k);
    };

    standsOnTheClocksFrame("a jump while the offset film loaded");

    for (const qint64 format : {24, 25, 30, 1000}) {
        SCOPED_TRACE(testing::Message() << "frame format " << format);
        s.LoadedTrack->tcFrameRate = format;
        double from = 0.6;
        for (const int rateSlider : {100, 200}) {
            SCOPED_TRACE(testing::Message() << "rate " << rateSlider / 100 << "x");
            f.RateCtrlSlider->setValue(rateSlider);
            w->transport().UpdateMoviePosition(ModuleGlobal::RoundToFrame(from, format));
            w->transport().TransportController(TransportControlPlay);
            const double until = from + 0.45 + 0.017 * static_cast<double>(format % 7);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > until; }, 20000))
                << "the film did not play";
            record();
            w->transport().TransportController(TransportControlPause);
            standsOnTheClocksFrame("a pause");
            from = s.mPlayheadPositionInSeconds + 0.3;
        }
        f.RateCtrlSlider->setValue(100);
        for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
            key(k);
            standsOnTheClocksFrame(k == Qt::Key_Right ? "a step forward" : "a step back");
        }
        // A whole second, where a frame starts at every frame format, and a
        // place just inside a frame of the format.
        for (const double at : {5.0, ModuleGlobal::RoundToFrame(2.0 + 7.0 / format, format)}) {
            record();
            w->transport().UpdateMoviePosition(at);
            standsOnTheClocksFrame("a jump to " + std::to_string(at));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Films, RealPlayerFramePicture,
                         ::testing::Values(NumberedClip{24, false}, NumberedClip{24, true}, NumberedClip{25, false},
                                           NumberedClip{25, true}, NumberedClip{30, false},
                                           NumberedClip{30, true}),
                         [](const auto& info) {
                             return "At" + std::to_string(info.param.fps) + "Fps" +
                                    (info.param.bFrames ? "WithBFrames" : "WithoutBFrames");
                         });

// A start waits for the primary player, and only for it: after a step while
// playing (every player stops and goes to the new place) and after Space
// while the players still work on a jump, the clock stands at the new place
// until the primary player shows it, then runs with the primary's picture;
// the other players, on their way, catch up in step with it.
TEST_F(RealPlayerTransport, TheClockWaitsForThePrimaryPictureAndTheOthersCatchUpInStep) {
    // Slow seeks: every one decodes from the file's only keyframe.
    ThreeFilms films;
    openOnThreeFilms(QStringLiteral("1280x720"), films);
    if (HasFatalFailure() || IsSkipped())
        return;
    Window1* w = films.w;
    Window1State& s = w->state();
    MoviePlayer* primary = films.primary;
    MoviePlayer* second = films.second;
    MoviePlayer* third = films.third;
    const auto allRun = [&] { return runsSettled(primary) && runsSettled(second) && runsSettled(third); };

    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a step while playing",
         [&] {
             w->transport().UpdateMoviePosition(3.0);
             w->transport().TransportController(TransportControlPlay);
             ASSERT_TRUE(QTest::qWaitFor([&] { return allRun() && primary->position() > 3.5; }, 30000));
             w->Event_KeyDown(29);
         }},
        {"Space while the secondary player works on a jump",
         [&] {
             w->transport().TransportController(TransportControlPause);
             ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isSettled() && second->isSettled(); }, 30000));
             w->transport().UpdateMoviePosition(6.0);
             w->Event_KeyDown(32);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(s.mIsPlaying);
        const double from = s.mPlayheadPositionInSeconds;
        // The clock runs only once the primary shows the new place: from
        // the first look that finds the clock moved on, the primary's
        // picture holds the place it started from or a later one, never a
        // picture from before the start (which a clock run ahead of its
        // picture shows standing), nor one of a place the clock has not
        // reached. Every turn of the window's thread looks until the
        // clock is some frames on; a busy machine that holds the thread
        // back makes it look less often, never wrongly.
        const PictureView* view = pictureViewOf(primary);
        ASSERT_TRUE(view);
        std::string wrong;
        double firstMoved = -1.0;
        int looks = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const double clock = w->transport().clockPosition();
                if (clock <= from)
                    return false;
                if (firstMoved < 0.0)
                    firstMoved = clock;
                ++looks;
                const double start = view->shownFrameStartUs() / 1e6;
                const double end = start + view->shownFrameDurationUs() / 1e6;
                if (wrong.empty() &&
                    (view->picture().isNull() || view->shownFrameStartUs() < 0 || end <= from + 1e-6 ||
                     start > clock + PictureTiming::kEarlySec + PictureView::kRoundedTimeNs / 1e9))
                    wrong = shownSpan(view) + " with the clock at " + std::to_string(clock);
                return clock > from + 0.3;
            },
            30000))
            << "the clock did not run";
        std::printf("[ figures  ] %s: the clock first seen moved at +%.1f ms, %d looks\n", c.what,
                    (firstMoved - from) * 1e3, looks);
        EXPECT_TRUE(wrong.empty()) << "the clock ran from " << from << " while the primary showed " << wrong;
        // The players on their way catch up in step.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return allRun() && primary->position() > from + 1.2; }, 30000))
            << "the players did not play on from " << from;
        expectPicturesOnTheClock(w, {{primary, 0.0, "primary"}, {second, 3.0, "secondary at +3 s"},
                                     {third, -2.0, "tertiary at -2 s"}});
    }
    w->transport().TransportController(TransportControlPause);
}

// Every command of the transport, paused and playing, on the three films
// (the secondary at +3 s): afterwards the window plays or stands as the
// command says, from the place it says, and the players show it: standing,
// the primary's picture and the secondary's hold the place (the secondary's
// own place, inside its film); playing, the clock starts from that place
// and both show their pictures on it once they play.
TEST_F(RealPlayerTransport, EveryCommandPlaysOrStandsWhereItSaysByThePictures) {
    ThreeFilms films;
    openOnThreeFilms(QStringLiteral("320x240"), films);
    if (HasFatalFailure() || IsSkipped())
        return;
    Window1* w = films.w;
    Window1State& s = w->state();
    Window1Form& f = w->form();
    MoviePlayer* primary = films.primary;
    MoviePlayer* second = films.second;
    constexpr double kFrame = 0.04;
    constexpr double kSecondOffset = 3.0;
    constexpr double kFrom = 5.0;
    const double lastFrame = kThreeFilmSeconds - kFrame;
    ASSERT_TRUE(mPreferences);
    mPreferences->pSkipSeconds1 = 0;
    mPreferences->pSkipFrames1 = 10;
    mPreferences->pSkipSeconds2 = 1;
    mPreferences->pSkipFrames2 = 0;
    mPreferences->pSkipSeconds3 = 0;
    mPreferences->pSkipFrames3 = 1;
    // The step buttons step by the first set, Space plays and pauses.
    f.IconTransportFrameFwd1->mValue = TransportControlSkipForwards1;
    f.IconTransportFrameBwd1->mValue = TransportControlSkipBackwards1;
    ModuleGlobal::LoadKSC_Dictionaries();

    const auto command = [&](TransportControls c) { return [&, c] { w->transport().TransportController(c); }; };
    const struct {
        const char* what;
        bool playingBefore;
        std::function<void()> act;
        bool playsAfter;
        // The place the window stands at or plays from afterwards.
        double place;
    } rows[] = {
        {"Play", false, command(TransportControlPlay), true, kFrom},
        {"Space", false, [&] { w->Event_KeyDown(32); }, true, kFrom},
        {"Pause", true, command(TransportControlPause), false, -1.0},
        {"Space while playing", true, [&] { w->Event_KeyDown(32); }, false, -1.0},
        {"Skip to Start", false, command(TransportControlSkipToStart), false, 0.0},
        {"Skip to Start while playing", true, command(TransportControlSkipToStart), false, 0.0},
        {"Skip to Start and Play", false, command(TransportControlSkipToStartAndPlay), true, 0.0},
        {"Skip to Start and Play while playing", true, command(TransportControlSkipToStartAndPlay), true, 0.0},
        {"Skip to End", false, command(TransportControlSkipToEnd), false, lastFrame},
        {"Skip to End while playing", true, command(TransportControlSkipToEnd), false, lastFrame},
        {"10 frames forward", false, command(TransportControlSkipForwards1), false, kFrom + 10 * kFrame},
        {"10 frames back", false, command(TransportControlSkipBackwards1), false, kFrom - 10 * kFrame},
        {"a second forward", false, command(TransportControlSkipForwards2), false, kFrom + 1.0},
        {"a second back", false, command(TransportControlSkipBackwards2), false, kFrom - 1.0},
        {"a frame forward", false, command(TransportControlSkipForwards3), false, kFrom + kFrame},
        {"a frame back", false, command(TransportControlSkipBackwards3), false, kFrom - kFrame},
        {"the step forward button", false, [&] { w->transport().IconTransportFrameFwd1_Pressed(); }, false,
         kFrom + 10 * kFrame},
        {"the step back button", false, [&] { w->transport().IconTransportFrameBwd1_Pressed(); }, false,
         kFrom - 10 * kFrame},
        {"a second forward while playing", true, command(TransportControlSkipForwards2), true, -2.0},
        {"a frame back while playing", true, command(TransportControlSkipBackwards3), true, -2.0},
        {"a jump with the progress bar", false, [&] { w->transport().UpdateMoviePosition(9.31); }, false, 9.32},
        {"a jump with the progress bar while playing", true, [&] { w->transport().UpdateMoviePosition(9.31); }, true,
         9.32},
        {"twice the rate while playing", true, [&] { f.RateCtrlSlider->setValue(200); }, true, -3.0},
    };
    // The secondary's own place; past its end (Skip to End) it stands on
    // its last frame.
    const auto secondPlace = [&](double place) { return place + kSecondOffset; };
    const auto secondShows = [&](double place) {
        return showsFrameOf(second, std::min(secondPlace(place), lastFrame), 25.0);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        f.RateCtrlSlider->setValue(100);
        // From a stand at kFrom, or playing from there for a moment.
        if (s.mIsPlaying)
            w->transport().TransportController(TransportControlPause);
        w->transport().UpdateMoviePosition(kFrom);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return standsSettled(primary) && standsSettled(second) && showsPlace(primary, kFrom); }, 30000))
            << "the players did not stand at " << kFrom << " s";
        double before = kFrom;
        if (row.playingBefore) {
            w->transport().TransportController(TransportControlPlay);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->transport().clockPosition() > kFrom + 0.3; }, 30000))
                << "the clock did not run";
            before = w->transport().clockPosition();
        }
        row.act();
        const double clockAtAct = w->transport().clockPosition();
        EXPECT_EQ(s.mIsPlaying, row.playsAfter);
        if (!row.playsAfter) {
            // A pause stands where the clock stood, on its frame.
            const double place = row.place >= 0.0 ? row.place : s.mPlayheadPositionInSeconds;
            if (row.place < 0.0) {
                EXPECT_NEAR(place, before, kFrame);
            }
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return standsSettled(primary) && standsSettled(second) && showsFrameOf(primary, place, 25.0) &&
                           secondShows(place);
                },
                30000))
                << "for " << place << " s the primary shows " << shownSpan(pictureViewOf(primary)) << " (frame "
                << numberOfPicture(shownPicture(primary)) << "), the secondary " << shownSpan(pictureViewOf(second))
                << " (frame " << numberOfPicture(shownPicture(second)) << ") for " << secondPlace(place) << " s";
            EXPECT_NEAR(s.mPlayheadPositionInSeconds, place, 1e-6);
            EXPECT_FALSE(w->transport().clock().isRunning());
            continue;
        }
        // Playing: the clock starts from the place (a move while playing
        // from where the clock was moved to), then runs on, and the
        // pictures run on it.
        const double from = row.place >= 0.0    ? row.place
                            : row.place == -2.0 ? s.mPlayheadPositionInSeconds
                                                : before;
        if (row.place == -2.0) {
            const double step = std::string(row.what).find("second") != std::string::npos ? 1.0 : -kFrame;
            EXPECT_NEAR(from, before + step, kFrame + 0.001) << "before " << before;
        }
        EXPECT_NEAR(clockAtAct, from, kFrame) << "the clock did not start from " << from;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w->transport().clockPosition() > from + 0.3 && runsSettled(primary) && runsSettled(second); },
            30000))
            << "the players did not play on from " << from;
        if (row.place == -3.0) {
            EXPECT_DOUBLE_EQ(w->transport().clock().line().rate, 2.0);
        }
        expectPicturesOnTheClock(w, {{primary, 0.0, "primary"}, {second, kSecondOffset, "secondary at +3 s"}});
    }
    if (s.mIsPlaying)
        w->transport().TransportController(TransportControlPause);
    f.RateCtrlSlider->setValue(100);
}
