// What is asked of the real player while it cannot pass it on to Qt's
// player (its file loading, a seek under way, its file opened again after
// the stream broke) is what it does afterwards: the last place asked for,
// playing or paused as last asked, with the picture of that place. Checked
// only through what the user gets: the place, the picture and the state of
// Qt's player, on numbered-frame clips made with ffmpeg.
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QVideoSink>
#include <QTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {
const bool kBackendPinned = [] {
    pinGStreamerBackend();
    return true;
}();

constexpr double kFps = 25.0;

qint64 shownFrame(const QtMoviePlayer& player) {
    return numberOfPicture(qobject_cast<VideoFrameView*>(player.view())->picture());
}

// A player whose view is shown, so that it makes pictures of the frames.
std::unique_ptr<QtMoviePlayer> shownPlayer() {
    auto player = std::make_unique<QtMoviePlayer>(true);
    player->setVolume(0);
    player->view()->resize(160, 120);
    player->view()->show();
    return player;
}

bool settledAs(const QtMoviePlayer& player, QMediaPlayer::PlaybackState state) {
    return player.isLoaded() && player.isSettled() && player.mediaPlayer().playbackState() == state;
}

// Waits until the player stands paused, settled, showing the frame; false
// when it does not within the time given.
bool standsOnFrame(const QtMoviePlayer& player, qint64 frame, int timeoutMs) {
    return QTest::qWaitFor(
        [&] { return settledAs(player, QMediaPlayer::PausedState) && shownFrame(player) == frame; }, timeoutMs);
}

// Keeps the frames' thread of a player's video sink from taking frames, from
// its making until release() or the longest hold given, whichever comes
// first; ends the hold as it goes. Qt's renderer waits 300 ms for that
// thread to take a frame and then lets the frame go unshown.
class FramesThreadHold {
public:
    FramesThreadHold(const QtMoviePlayer& player, int longestMs) {
        QMetaObject::invokeMethod(
            player.mediaPlayer().videoSink(),
            [state = m_state, longestMs] {
                state->held.release();
                state->goOn.tryAcquire(1, longestMs);
                state->holding = false;
            },
            Qt::QueuedConnection);
        m_state->held.acquire();
    }
    ~FramesThreadHold() {
        release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !holding(); }, 15000)) << "the frames thread is still held";
    }
    FramesThreadHold(const FramesThreadHold&) = delete;
    FramesThreadHold& operator=(const FramesThreadHold&) = delete;
    void release() {
        if (holding())
            m_state->goOn.release();
    }
    bool holding() const { return m_state->holding; }

private:
    struct State {
        QSemaphore held;
        QSemaphore goOn;
        std::atomic<bool> holding{true};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Watches a player's video sink from arm() on: counts the flushes that
// reach it, one per seek made; and, given a time to hold, makes the picture
// of the next seek slow in coming, as on a slow machine or for a heavy
// frame: the first frame to reach the sink is held there that long (or
// until the watch goes), on the pipeline's own thread.
class SinkWatch {
public:
    explicit SinkWatch(const QtMoviePlayer& player, int holdMs = 0) : m_holdMs(holdMs) {
        if (!player.videoSinkPad())
            return;
        m_pad = GST_PAD(gst_object_ref(player.videoSinkPad()));
        m_probe = gst_pad_add_probe(
            m_pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            [](GstPad*, GstPadProbeInfo* info, gpointer self) {
                static_cast<SinkWatch*>(self)->pass(info);
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
    }
    ~SinkWatch() {
        // A frame still held goes on at once.
        m_goOn.release();
        if (m_pad) {
            gst_pad_remove_probe(m_pad, m_probe);
            gst_object_unref(m_pad);
        }
    }
    SinkWatch(const SinkWatch&) = delete;
    SinkWatch& operator=(const SinkWatch&) = delete;
    bool found() const { return m_pad != nullptr; }
    void arm() { m_armed = true; }
    int flushes() const { return m_flushes; }
    bool held() const { return m_held; }

private:
    void pass(GstPadProbeInfo* info) {
        if (!m_armed)
            return;
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            if (!m_held.exchange(true) && m_holdMs > 0)
                m_goOn.tryAcquire(1, m_holdMs);
            return;
        }
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_START)
            ++m_flushes;
    }
    int m_holdMs;
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_held{false};
    QSemaphore m_goOn;
    std::atomic<int> m_flushes{0};
};

// What a case asks of the player, and where it should end: paused at the
// place with its frame shown, or playing on from it.
struct Asked {
    const char* what;
    std::function<void(QtMoviePlayer&)> ask;
    bool playing;
    double place;
};

// Ends as asked: paused on the place, showing its frame; or playing on from
// it (within the time it has had since it was asked).
void expectEndsAsAsked(QtMoviePlayer& player, const Asked& a, const QElapsedTimer& since) {
    const auto state = a.playing ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState;
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAs(player, state); }, 30000))
        << "it did not settle " << (a.playing ? "playing" : "paused") << "; it stands at "
        << player.position();
    const auto frame = static_cast<qint64>(a.place * kFps);
    if (!a.playing) {
        EXPECT_DOUBLE_EQ(player.position(), a.place);
        EXPECT_NEAR(player.mediaPlayer().position() / 1000.0, a.place, 1.0 / kFps);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownFrame(player) == frame; }, 10000))
            << "it shows frame " << shownFrame(player) << ", not " << frame;
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.position() > a.place + 0.2 && shownFrame(player) > frame; }, 20000))
        << "it did not play on from " << a.place << "; it stands at " << player.position()
        << " showing frame " << shownFrame(player);
    EXPECT_LT(player.position(), a.place + since.elapsed() / 1000.0 + 0.5)
        << "it played from before the place";
    EXPECT_GE(shownFrame(player), frame);
}
} // namespace

// Asked for while its file loads: kept, the last place and the last of play
// or stop, and done once the file has loaded.
TEST(QtMoviePlayer, WhatIsAskedWhileItLoadsIsDoneOnceLoaded) {
    (void)kBackendPinned;
    TempDir dir;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film.mp4"), 6.0, 25);
    ASSERT_MADE(film);
    const Asked cases[] = {
        {"two places",
         [](QtMoviePlayer& p) {
             p.setPosition(2.0);
             p.setPosition(3.0);
         },
         false, 3.0},
        {"a place, then play",
         [](QtMoviePlayer& p) {
             p.setPosition(2.0);
             p.Play();
         },
         true, 2.0},
        {"play, a place, then stop",
         [](QtMoviePlayer& p) {
             p.Play();
             p.setPosition(3.0);
             p.Stop();
         },
         false, 3.0},
    };
    for (const Asked& a : cases) {
        SCOPED_TRACE(a.what);
        const auto shown = shownPlayer();
        QtMoviePlayer& player = *shown;
        ASSERT_TRUE(player.open(film, 6.0));
        ASSERT_FALSE(player.isLoaded());
        QElapsedTimer since;
        since.start();
        a.ask(player);
        EXPECT_DOUBLE_EQ(player.position(), a.place);
        EXPECT_EQ(player.isPlaying(), a.playing);
        expectEndsAsAsked(player, a, since);
    }
}

// Asked for while a seek is under way: nothing reaches Qt's player until
// that seek has landed, and then only the last of what was asked.
TEST(QtMoviePlayer, WhatIsAskedWhileASeekIsUnderWayEndsOnTheLast) {
    TempDir dir;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film.mp4"), 8.0, 25);
    ASSERT_MADE(film);
    const Asked cases[] = {
        {"places, play and stop",
         [](QtMoviePlayer& p) {
             p.setPosition(6.0);
             p.Play();
             p.Stop();
             p.setPosition(2.5);
         },
         false, 2.5},
        {"stop, then places and play",
         [](QtMoviePlayer& p) {
             p.Stop();
             p.setPosition(1.0);
             p.setPosition(4.0);
             p.Play();
         },
         true, 4.0},
    };
    for (const Asked& a : cases) {
        SCOPED_TRACE(a.what);
        const auto shown = shownPlayer();
        QtMoviePlayer& player = *shown;
        ASSERT_TRUE(player.open(film, 8.0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 20000));
        player.Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settledAs(player, QMediaPlayer::PausedState); }, 20000));
        // From the keyframe at the start, the seek takes a while to land.
        player.setPosition(5.0);
        ASSERT_TRUE(player.seekUnderWay());
        QElapsedTimer since;
        since.start();
        a.ask(player);
        EXPECT_DOUBLE_EQ(player.position(), a.place);
        expectEndsAsAsked(player, a, since);
    }
}

// Asked for while its file is opened again after a real break of the stream
// (a frame the reader cannot read): the file opened again goes to the place
// asked for, not to where the stream broke, playing or paused as asked.
TEST(QtMoviePlayer, WhatIsAskedWhileItOpensTheFileAgainIsWhereItGoesOn) {
    TempDir dir;
    const QString film = makeClipDamagedAt(dir, QStringLiteral("film.mp4"), 20.0, 10.0);
    ASSERT_MADE(film);
    const Asked cases[] = {
        {"a place and stop",
         [](QtMoviePlayer& p) {
             p.setPosition(1.0);
             p.Stop();
         },
         false, 1.0},
        {"a place", [](QtMoviePlayer& p) { p.setPosition(2.0); }, true, 2.0},
    };
    for (const Asked& a : cases) {
        SCOPED_TRACE(a.what);
        const auto shown = shownPlayer();
        QtMoviePlayer& player = *shown;
        ASSERT_TRUE(player.open(film, 20.0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 20000));
        // Asked at the first word of the player once the stream has broken.
        bool asked = false;
        QElapsedTimer since;
        QObject::connect(&player, &MoviePlayer::changed, &player, [&] {
            if (asked || !player.isRecovering() || player.isLoaded())
                return;
            asked = true;
            since.start();
            a.ask(player);
        });
        player.setPosition(7.0);
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 30000)) << "the stream did not break";
        EXPECT_DOUBLE_EQ(player.position(), a.place);
        expectEndsAsAsked(player, a, since);
    }
}

// A paused seek or a pause brings one picture, and Qt's renderer lets it
// go unshown when the frames' thread does not take it within 300 ms (as on
// a busy machine, or while a pause takes long to go out). The player does
// not stand on the old picture until it gives the seek up: it seeks again,
// the place asked for since the pause if there is one.
TEST(QtMoviePlayer, APictureLostOnItsWayIsSoughtAgain) {
    TempDir dir;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film.mp4"), 6.0, 25);
    ASSERT_MADE(film);
    struct Case {
        const char* what;
        bool playing;
        int holdMs;
    };
    // The longer hold loses the pictures of the first seeks again too.
    for (const Case& c : {Case{"a seek while paused", false, 900}, Case{"a pause, then a place", true, 900},
                          Case{"a seek while paused, the thread held longer", false, 1800}}) {
        SCOPED_TRACE(c.what);
        const auto shown = shownPlayer();
        QtMoviePlayer& player = *shown;
        ASSERT_TRUE(player.open(film, 6.0));
        player.setPosition(1.0);
        if (c.playing)
            player.Play();
        const auto state = c.playing ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return settledAs(player, state) && shownFrame(player) >= 25 && shownFrame(player) < 75; },
            30000));

        // The frames' thread is kept from taking frames for longer than the
        // renderer waits for it, from just before the seek or the pause, and
        // for well less than the seek is given up after: the length of the
        // hold is the fault.
        const FramesThreadHold hold(player, c.holdMs);
        QElapsedTimer since;
        since.start();
        if (c.playing)
            player.Stop();
        player.setPosition(3.0);
        EXPECT_TRUE(standsOnFrame(player, 75, 15000))
            << "it shows frame " << shownFrame(player) << ", not 75";
        EXPECT_LT(since.elapsed(), QtMoviePlayer::kSeekAbandonMs)
            << "the lost picture was waited for until the seek was given up";
    }
}

// A pause's picture may be the frame that was already at the video sink,
// waiting for its time, when the pause went out (on a film of 2 frames a
// second one nearly always is): lost on its way, it is sought again too.
TEST(QtMoviePlayer, APausePictureLostOnItsWayIsSoughtAgain) {
    TempDir dir;
    constexpr int kSlowFps = 2;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("slow.mp4"), 10.0, kSlowFps);
    ASSERT_MADE(film);
    const auto shown = shownPlayer();
    QtMoviePlayer& player = *shown;
    ASSERT_TRUE(player.open(film, 10.0));
    player.setPosition(1.0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return settledAs(player, QMediaPlayer::PlayingState) && shownFrame(player) >= 3; }, 30000));

    const FramesThreadHold hold(player, 900);
    QElapsedTimer since;
    since.start();
    player.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAs(player, QMediaPlayer::PausedState); }, 15000));
    EXPECT_LT(since.elapsed(), QtMoviePlayer::kSeekAbandonMs)
        << "the lost picture was waited for until the pause was given up";
    const qint64 frame = player.mediaPlayer().position() * kSlowFps / 1000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownFrame(player) == frame; }, 5000))
        << "it shows frame " << shownFrame(player) << ", not " << frame;
}

// A paused seek whose picture takes longer than a second to decode is left
// to finish: a seek made again would flush the pipeline and start that
// decode over, and hold this thread until the pipeline lets the seek in.
TEST(QtMoviePlayer, APictureSlowInComingIsWaitedForNotSoughtAgain) {
    TempDir dir;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film.mp4"), 6.0, 25);
    ASSERT_MADE(film);
    const auto shown = shownPlayer();
    QtMoviePlayer& player = *shown;
    ASSERT_TRUE(player.open(film, 6.0));
    player.setPosition(1.0);
    ASSERT_TRUE(standsOnFrame(player, 25, 30000));

    // Slower than a seek is overdue, well within the time before it is
    // given up.
    SinkWatch slow(player, QtMoviePlayer::kSeekOverdueMs * 2);
    ASSERT_TRUE(slow.found()) << "no video sink in the player's pipeline";
    slow.arm();
    player.setPosition(3.0);
    EXPECT_TRUE(standsOnFrame(player, 75, 15000))
        << "it shows frame " << shownFrame(player) << ", not 75";
    EXPECT_TRUE(slow.held());
    EXPECT_EQ(slow.flushes(), 1) << "the seek was made again while its picture was being decoded";
}

// Past the end of a picture shorter than its sound a paused seek brings no
// picture at all: nothing is lost there, and the player does not seek the
// place again and again while it waits.
TEST(QtMoviePlayer, APlaceWithoutAPictureIsNotSoughtAgain) {
    TempDir dir;
    const QString film = makeWithFfmpeg(
        dir, QStringLiteral("short-picture.mp4"),
        QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=5", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    ASSERT_MADE(film);
    const auto shown = shownPlayer();
    QtMoviePlayer& player = *shown;
    ASSERT_TRUE(player.open(film, 5.0));
    player.setPosition(1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAs(player, QMediaPlayer::PausedState); }, 30000));

    SinkWatch watch(player);
    ASSERT_TRUE(watch.found()) << "no video sink in the player's pipeline";
    watch.arm();
    player.setPosition(4.0);
    // It waits for a picture until it gives the seek up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settledAs(player, QMediaPlayer::PausedState); }, 30000));
    EXPECT_DOUBLE_EQ(player.position(), 4.0);
    EXPECT_EQ(watch.flushes(), 1) << "the place was sought again";
}

// A player's frames' thread held still (as while that player pauses, or
// takes a frame over on a busy machine) holds no other player's pictures:
// another player's paused seek shows its picture meanwhile.
TEST(QtMoviePlayer, AnotherPlayersFramesThreadHeldStillHoldsNoPictureOfThisOne) {
    TempDir dir;
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film.mp4"), 6.0, 25);
    ASSERT_MADE(film);
    const auto other = shownPlayer();
    const auto shown = shownPlayer();
    QtMoviePlayer& player = *shown;
    ASSERT_TRUE(player.open(film, 6.0));
    player.setPosition(1.0);
    ASSERT_TRUE(standsOnFrame(player, 25, 30000));

    // Held until this player has shown its picture, 3 s at most.
    FramesThreadHold hold(*other, 3000);
    player.setPosition(3.0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !hold.holding() || (settledAs(player, QMediaPlayer::PausedState) && shownFrame(player) == 75);
        },
        15000));
    EXPECT_TRUE(hold.holding()) << "the picture waited for the other player's frames' thread";
    EXPECT_EQ(shownFrame(player), 75);
    hold.release();
}

// A place asked for while the file loads is sought before the frames'
// times are known, at its nearest millisecond, which at 24 and 30 fps can
// lie on the edge of the frame before (with B-frames, whole seconds too):
// once loaded, the player shows the frame that holds the place, at every
// frame rate.
TEST(QtMoviePlayer, APlaceAskedWhileTheFileLoadsShowsItsFrame) {
    TempDir dir;
    const struct {
        int fps;
        const char* encoding;
        QStringList options;
    } films[] = {
        {24, "B-frames", {}},
        {25, "B-frames", {}},
        {30, "B-frames", {}},
        {30, "no B-frames", {"-bf", "0"}},
    };
    for (const auto& film : films) {
        const QString name = QStringLiteral("film%1-%2.mp4").arg(film.fps).arg(film.options.size());
        const QString clip = makeNumberedFramesClip(dir, name, 4.0, film.fps, film.options);
        ASSERT_MADE(clip);
        // A whole second, the start of a frame, the middle of one.
        for (const double place : {3.0, 31.0 / film.fps, (40.5) / film.fps}) {
            SCOPED_TRACE(testing::Message() << film.fps << " fps, " << film.encoding << ", at " << place << " s");
            const qint64 frame = static_cast<qint64>(std::floor(place * film.fps + 1e-9));
            const auto shown = shownPlayer();
            QtMoviePlayer& player = *shown;
            ASSERT_TRUE(player.open(clip, 4.0));
            player.setPosition(place);
            EXPECT_TRUE(standsOnFrame(player, frame, 10000))
                << "it shows frame " << shownFrame(player) << ", not " << frame;
            EXPECT_DOUBLE_EQ(player.position(), place);
        }
    }
}

// A paused player that shows the frame of a place, a millisecond from the
// one it would be given for it, is not sought again: a seek decodes the
// frame over (on a large film long enough for a start that waits for the
// player to lag), and the picture is right already. A place asked for while
// the file loaded is given its millisecond before the frames' own times are
// known, and asked for again (as Play asks every player for its place) gets
// another one of the same frame. A place further off in the frame, and one
// in the next frame, are sought.
TEST(QtMoviePlayer, APlaceInTheFrameShownIsNotSoughtAgain) {
    TempDir dir;
    // 30 fps with B-frames: the frames' own times stand two frames after
    // the places.
    const QString film = makeNumberedFramesClip(dir, QStringLiteral("film30.mp4"), 4.0, 30);
    ASSERT_MADE(film);
    for (const double place : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "at " << place << " s");
        const auto frame = static_cast<qint64>(std::llround(place * 30));
        const auto shown = shownPlayer();
        QtMoviePlayer& player = *shown;
        ASSERT_TRUE(player.open(film, 4.0));
        player.setPosition(place);
        ASSERT_TRUE(standsOnFrame(player, frame, 30000))
            << "it shows frame " << shownFrame(player) << ", not " << frame;

        SinkWatch watch(player);
        ASSERT_TRUE(watch.found()) << "no video sink in the player's pipeline";
        watch.arm();
        player.setPosition(place);
        // Settled at once: nothing went out to wait for.
        EXPECT_TRUE(settledAs(player, QMediaPlayer::PausedState)) << "it was sought again";
        EXPECT_DOUBLE_EQ(player.position(), place);
        EXPECT_EQ(shownFrame(player), frame);
        EXPECT_EQ(watch.flushes(), 0) << "the frame shown was sought again";

        const struct {
            const char* what;
            double place;
            qint64 frame;
        } sought[] = {
            {"further off in the frame", place + 0.02, frame},
            {"in the next frame", place + 1.0 / 30.0 + 0.001, frame + 1},
        };
        int flushes = 0;
        for (const auto& c : sought) {
            SCOPED_TRACE(c.what);
            player.setPosition(c.place);
            EXPECT_FALSE(player.isSettled()) << "it was not sought";
            EXPECT_TRUE(standsOnFrame(player, c.frame, 30000))
                << "it shows frame " << shownFrame(player) << ", not " << c.frame;
            EXPECT_EQ(watch.flushes(), ++flushes);
        }
    }
}
