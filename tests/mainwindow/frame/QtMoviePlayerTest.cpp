// The real player over QMediaPlayer (GStreamer), on a one-second tone and
// short H.264 clips made with ffmpeg at test time: loading, a seek asked for
// before the file has loaded, stop keeping the position, the end of the
// media and playing again from there, seeks back from the end, quick seeks
// while paused, play while a seek is under way, media that cannot seek, and
// the recovery from an error in the stream, told and real.
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The multimedia backend is chosen at the first player; this program pins
// GStreamer, which runs without a sound card.
const bool kBackendPinned = [] {
    pinGStreamerBackend();
    return true;
}();

QString makeTone(const TempDir& dir, double seconds) {
    return makeWithFfmpeg(dir, QStringLiteral("tone.wav"),
                          {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)});
}

// A tone encoded as the file name's kind asks, with the codec given.
QString makeEncodedTone(const TempDir& dir, const QString& name, double seconds, const QStringList& codec) {
    return makeWithFfmpeg(
        dir, name, QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)} + codec);
}

// Loaded (again), at the place asked for, and playing or paused as given.
bool loadedAndSettled(const QtMoviePlayer& player, QMediaPlayer::PlaybackState state) {
    return player.isLoaded() && player.isSettled() && player.mediaPlayer().playbackState() == state;
}

// Playing, a little past the place it was asked to play from.
bool runsOn(const QtMoviePlayer& player, double from) {
    return loadedAndSettled(player, QMediaPlayer::PlayingState) && player.position() > from + 0.2 &&
           player.mediaPlayer().position() / 1000.0 > from + 0.2;
}

// Opens a clip and waits until it has loaded and stands paused, as the
// window leaves a player after loading a track.
bool openPaused(QtMoviePlayer& player, const QString& file) {
    if (!player.open(file))
        return false;
    if (!QTest::qWaitFor([&] { return player.isLoaded(); }, 10000))
        return false;
    player.setVolume(0);
    player.Stop();
    return QTest::qWaitFor([&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PausedState; },
                           5000);
}
} // namespace

TEST(QtMoviePlayer, RefusesWhatIsNotAnAbsoluteFile) {
    (void)kBackendPinned;
    QtMoviePlayer player(false);
    EXPECT_FALSE(player.open(QStringLiteral("relative/tone.wav")));
    EXPECT_FALSE(player.open(QStringLiteral("/no/such/file.wav")));
    EXPECT_FALSE(player.hasMovie());
    EXPECT_EQ(player.duration(), 0.0);
}

TEST(QtMoviePlayer, PlaysAToneToItsEndAndStopKeepsThePlace) {
    TempDir dir;
    const QString tone = makeTone(dir, 1.0);
    ASSERT_MADE(tone);
    QtMoviePlayer player(false);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    ASSERT_TRUE(player.open(tone, 1.0));
    EXPECT_TRUE(player.hasMovie());
    // Before the file has loaded: the known duration, and a seek that waits.
    EXPECT_EQ(player.duration(), 1.0);
    player.setPosition(0.5);
    EXPECT_EQ(player.position(), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 5000)) << "the tone did not load";
    // The waiting seek reaches the Qt player once the load has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.mediaPlayer().position() == 500; }, 5000))
        << "the seek asked for before the load never reached the player";
    EXPECT_NEAR(player.duration(), 1.0, 0.05);
    EXPECT_NEAR(player.position(), 0.5, 0.01);

    player.setVolume(0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.55; }, 5000)) << "the tone did not play on";
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PausedState; }, 5000))
        << "the Qt player did not pause";
    const double stoppedAt = player.position();
    EXPECT_GT(stoppedAt, 0.5);
    // Paused, the place holds: read it across a few turns of the event loop.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
        EXPECT_NEAR(player.position(), stoppedAt, 0.02);
    }
    EXPECT_EQ(ended.count(), 0);

    player.Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
}

// Streams without an index tell their duration only once some of them has
// played; until then every seek of Qt's player, and the pause after the
// load, ended them at once.
TEST(QtMoviePlayer, AStreamWithoutAnIndexPlaysFromTheStartAndFromAPlaceAskedFor) {
    const struct {
        const char* name;
        QStringList codec;
    } cases[] = {{"tone.aac", {"-c:a", "aac"}}, {"tone.mp2", {"-c:a", "mp2"}}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeEncodedTone(dir, QString::fromLatin1(c.name), 5.0, c.codec);
        ASSERT_MADE(file);
        QtMoviePlayer player(false);
        QSignalSpy ended(&player, &MoviePlayer::Stopped);
        ASSERT_TRUE(player.open(file, 5.0));
        ASSERT_TRUE(openPaused(player, file)) << "the stream did not load and pause";
        EXPECT_NEAR(player.duration(), 5.0, 0.3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.seekUnderWay() && player.position() < 0.05; }, 10000))
            << "the loaded stream does not stand at its start; it stands at " << player.position();
        EXPECT_FALSE(player.mediaPlayer().audioOutput()->isMuted());

        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.3 || ended.count() > 0; }, 60000));
        EXPECT_EQ(ended.count(), 0) << "the stream ended at once; it stood at " << player.position();
        EXPECT_LT(player.position(), 3.0);

        player.Stop();
        player.setPosition(3.0);
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 3.3 || ended.count() > 0; }, 60000));
        EXPECT_EQ(ended.count(), 0) << "the stream ended after the seek; it stood at " << player.position();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 60000)) << "the stream never reached its end";
    }
}

// A new file, or none, while a video works on a seek: the Qt player would
// stop only once the frame it decodes towards is done, so the file reaches
// it once that frame has come, and the player answers for the new file
// meanwhile.
TEST(QtMoviePlayer, ANewFileDuringASeekReachesThePlayerOnceTheSeekHasLanded) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 6.0);
    const QString other = makeH264Clip(dir, QStringLiteral("other.mp4"), 2.0);
    ASSERT_MADE(clip, other);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    player.setPosition(4.0);
    ASSERT_TRUE(player.seekUnderWay());
    ASSERT_TRUE(player.open(other, 2.0));
    EXPECT_EQ(player.mediaPlayer().source(), QUrl::fromLocalFile(clip)) << "sent while the seek was under way";
    EXPECT_EQ(player.file(), other);
    EXPECT_EQ(player.position(), 0.0);
    EXPECT_EQ(player.duration(), 2.0);
    EXPECT_FALSE(player.isLoaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 30000)) << "the new file never loaded";
    EXPECT_EQ(player.mediaPlayer().source(), QUrl::fromLocalFile(other));
    EXPECT_NEAR(player.duration(), 2.0, 0.1);
    player.setVolume(0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.3; }, 30000)) << "the new file did not play";
    player.Stop();

    // Closed during a seek: no movie at once, and none in the Qt player
    // once the seek is done.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PausedState && !player.seekUnderWay(); },
        30000));
    player.setPosition(1.5);
    player.close();
    EXPECT_FALSE(player.hasMovie());
    EXPECT_EQ(player.position(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.mediaPlayer().source().isEmpty(); }, 30000))
        << "the closed player kept its file";
}

// The window gives every player the silent placeholder at each change of
// track, and then the track's own files: a player asked to open what it
// holds already, standing, paused at a place, playing, or with another file
// sent for in between while a seek was under way, loads again at its start
// and is ready for what follows. Qt's player ignores a source it has.
TEST(QtMoviePlayer, OpeningTheFileItHoldsLoadsItAgain) {
    TempDir dir;
    const QString tone = makeTone(dir, 1.0);
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 4.0);
    ASSERT_MADE(tone, clip);
    const struct {
        const char* what;
        bool video;
        QString file;
        // Brings the loaded player into the state the case is about, just
        // before the second opening.
        std::function<void(QtMoviePlayer&)> before;
    } cases[] = {
        {"a tone, as loaded", false, tone, [](QtMoviePlayer&) {}},
        {"a tone, paused at a place", false, tone,
         [](QtMoviePlayer& p) {
             p.setPosition(0.4);
             EXPECT_TRUE(QTest::qWaitFor([&] { return p.isSettled(); }, 10000));
         }},
        {"a film, playing", true, clip,
         [](QtMoviePlayer& p) {
             p.Play();
             EXPECT_TRUE(QTest::qWaitFor([&] { return p.isSettled() && p.position() > 0.3; }, 20000));
         }},
        {"a film during a seek, the placeholder sent for in between", true, clip,
         [&tone](QtMoviePlayer& p) {
             p.setPosition(3.0);
             EXPECT_TRUE(p.seekUnderWay());
             EXPECT_TRUE(p.open(tone, 1.0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtMoviePlayer player(c.video);
        ASSERT_TRUE(openPaused(player, c.file));
        c.before(player);
        ASSERT_TRUE(player.open(c.file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded() && player.isSettled(); }, 20000))
            << "the player never counted the file as loaded";
        EXPECT_EQ(player.mediaPlayer().source(), QUrl::fromLocalFile(c.file));
        EXPECT_NEAR(player.position(), 0.0, 0.01);
        // A seek and play after it go on as in any file just opened.
        player.setPosition(0.2);
        player.Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isSettled() && player.position() > 0.4; }, 20000))
            << "it did not play from the place asked for";
        player.Stop();
    }
}

// The window gives a player the silent placeholder and then its film at
// once, with its own work in between. Qt's player can take a late report of
// the placeholder's pipeline for the film's load: no length, no picture, no
// seeking, and the film's own report never comes. Whenever the film is sent
// for, it must load as itself: its length, its picture, and seeks that land
// where they are asked to. Repeated, as the race is a matter of timing.
TEST(QtMoviePlayer, AFilmOpenedJustAfterThePlaceholderLoadsAsItselfAndSeeks) {
    TempDir dir;
    constexpr double kSeconds = 8.0;
    const QString placeholder = makeWithFfmpeg(
        dir, QStringLiteral("Silence.wav"),
        {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1", "-c:a", "pcm_s16le"});
    const QString film = makeH264Clip(dir, QStringLiteral("film.mp4"), kSeconds, QStringLiteral("1280x720"));
    ASSERT_MADE(placeholder, film);
    // Holds the GUI thread as the window's own work between the two opens
    // does: the placeholder's pipeline reports meanwhile, unheard.
    const auto holdGuiThread = [](int ms) {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < ms) {
        }
    };
    const struct {
        const char* when;
        // Waits (or not) for the placeholder before the film is sent for.
        std::function<bool(QtMoviePlayer&)> wait;
        int holdMs;
    } moments[] = {
        {"while the placeholder loads", [](QtMoviePlayer&) { return true; }, 0},
        {"while the placeholder loads, after some work", [](QtMoviePlayer&) { return true; }, 30},
        {"as the placeholder's load is reported",
         [](QtMoviePlayer& p) { return QTest::qWaitFor([&] { return p.isLoaded(); }, 10000); }, 0},
        {"as the placeholder has paused",
         [](QtMoviePlayer& p) {
             return QTest::qWaitFor(
                 [&] { return p.isSettled() && p.mediaPlayer().playbackState() == QMediaPlayer::PausedState; },
                 10000);
         },
         0},
        {"as the placeholder has paused, after some work",
         [](QtMoviePlayer& p) {
             return QTest::qWaitFor(
                 [&] { return p.isSettled() && p.mediaPlayer().playbackState() == QMediaPlayer::PausedState; },
                 10000);
         },
         30},
    };
    QtMoviePlayer player(true);
    player.setVolume(0);
    double place = 1.0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& m : moments) {
            SCOPED_TRACE(testing::Message() << m.when << ", round " << round);
            ASSERT_TRUE(player.open(placeholder, 1.0));
            ASSERT_TRUE(m.wait(player)) << "the placeholder did not load";
            holdGuiThread(m.holdMs);
            ASSERT_TRUE(player.open(film, kSeconds));
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded() && player.isSettled(); }, 30000))
                << "the film did not load";
            EXPECT_NEAR(player.mediaPlayer().duration() / 1000.0, kSeconds, 0.1) << "not the film's own length";
            EXPECT_TRUE(player.mediaPlayer().hasVideo()) << "not the film's own streams";
            // A seek lands where it is asked to, and playing goes on from there.
            place = place >= 6.0 ? 1.0 : place + 1.3;
            player.setPosition(place);
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000)) << "the seek did not land";
            EXPECT_NEAR(player.mediaPlayer().position() / 1000.0, place, 0.06) << "the seek was not made";
            player.Play();
            ASSERT_TRUE(QTest::qWaitFor([&] { return runsOn(player, place); }, 20000))
                << "it did not play on from " << place << "; it stands at " << player.position();
            player.Stop();
        }
    }
}

TEST(QtMoviePlayer, QuickSeeksWhilePausedAreMergedIntoTheLast) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 6.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QSignalSpy seeks(&player.mediaPlayer(), &QMediaPlayer::positionChanged);

    // Ten steps of 0.4 s in one go, as key repeats arrive: the position
    // reads each asked-for place at once.
    for (int step = 1; step <= 10; ++step) {
        player.setPosition(0.4 * step);
        EXPECT_DOUBLE_EQ(player.position(), 0.4 * step);
    }
    // The Qt player saw the first seek and then only the last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.mediaPlayer().position() == 4000 && !player.seekUnderWay(); },
                                10000))
        << "the last seek did not land";
    QList<qint64> seen;
    for (const QList<QVariant>& args : std::as_const(seeks))
        seen << args.at(0).toLongLong();
    EXPECT_EQ(seen, QList<qint64>({400, 4000}));
    EXPECT_DOUBLE_EQ(player.position(), 4.0);

    // A seek asked for while one is under way is where playback starts.
    player.setPosition(1.0);
    player.setPosition(2.0);
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PlayingState; }, 10000))
        << "the Qt player never started to play";
    EXPECT_GE(player.position(), 2.0);
    EXPECT_LT(player.position(), 3.5);
}

TEST(QtMoviePlayer, AtTheEndItKeepsItsPlaceAndPlaysFromWhereItIsAsked) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 2.0);
    ASSERT_MADE(clip);
    const struct {
        const char* what;
        double seekTo;    // before the second play; < 0: none
        double playsFrom; // < 0: from the end, so the end comes again at once
    } cases[] = {
        {"play again", -1.0, -1.0},
        {"play after a seek to the end", 2.0, -1.0},
        {"play after a seek back", 0.5, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtMoviePlayer player(true);
        QSignalSpy ended(&player, &MoviePlayer::Stopped);
        ASSERT_TRUE(openPaused(player, clip));
        player.setPosition(1.4);
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
        const double end = player.position();
        EXPECT_NEAR(end, 2.0, 0.1);
        // Stopping at the end keeps the place (Qt's pause would rewind).
        player.Stop();
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            EXPECT_DOUBLE_EQ(player.position(), end);
        }

        if (c.seekTo >= 0.0)
            player.setPosition(c.seekTo < 2.0 ? c.seekTo : end);
        player.Play();
        if (c.playsFrom < 0.0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 5000)) << "the end was not reported again";
            EXPECT_DOUBLE_EQ(player.position(), end);
            EXPECT_FALSE(player.isPlaying());
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PlayingState; }, 10000))
                << "the Qt player never started to play";
            EXPECT_GE(player.position(), c.playsFrom);
            EXPECT_LT(player.position(), end);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 10000)) << "the end was not reached";
        }
    }
}

// Sent elsewhere from the end of its media, Qt's player stands stopped, shows
// an empty picture for each seek and seeks once more when it is paused. The
// player counts as settled only once it shows the picture of its place: a
// play given then starts at once, not once that picture has been decoded.
// The picture is large and its only keyframe is at 0, so decoding it takes a
// while; it has no B-frames, so a picture's time is its place.
TEST(QtMoviePlayer, SentBackFromTheEndItIsSettledOnlyWithThePictureOfItsPlace) {
    TempDir dir;
    const QString clip =
        makeH264Clip(dir, QStringLiteral("clip.mp4"), 6.0, QStringLiteral("1280x720"), {"-bf", "0"});
    ASSERT_MADE(clip);
    const struct {
        const char* what;
        QList<double> seeks;
    } cases[] = {
        {"one seek back", {4.0}},
        {"seeks back in a row", {4.6, 4.3, 4.0}},
        {"a seek back, then to the same place again", {4.0, 4.0}},
    };
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    // The start of the last picture, as the frames' thread hands it over.
    auto shownUs = std::make_shared<std::atomic<qint64>>(-1);
    QObject::connect(
        player.mediaPlayer().videoSink(), &QVideoSink::videoFrameChanged, &player,
        [shownUs](const QVideoFrame& frame) { shownUs->store(frame.isValid() ? frame.startTime() : -1); },
        Qt::DirectConnection);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype endsBefore = ended.count();
        player.setPosition(5.6);
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > endsBefore; }, 20000))
            << "the end was not reached";
        ASSERT_EQ(player.mediaPlayer().mediaStatus(), QMediaPlayer::EndOfMedia);

        player.Stop();
        for (const double at : c.seeks)
            player.setPosition(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000))
            << "the player did not settle";
        const double shown = shownUs->load() / 1e6;
        EXPECT_EQ(player.mediaPlayer().playbackState(), QMediaPlayer::PausedState);
        EXPECT_NEAR(shown, c.seeks.last(), 0.001) << "the picture shown when the player settled";
        EXPECT_DOUBLE_EQ(player.position(), c.seeks.last());
    }
}

TEST(QtMoviePlayer, PlayAfterQuickSeeksWaitsForTheSeekUnderWayAndStartsAtTheLast) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 6.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QVideoSink* frames = player.mediaPlayer().videoSink();
    ASSERT_TRUE(frames);

    // What the Qt player was told and what it showed, in order. A call
    // made while a seek is under way blocks until its frame has been
    // decoded, so the frame of the first seek must come before the player
    // hears of any later place.
    QStringList events;
    QObject::connect(&player.mediaPlayer(), &QMediaPlayer::positionChanged, [&](qint64 ms) {
        if (player.mediaPlayer().playbackState() != QMediaPlayer::PlayingState)
            events << QStringLiteral("seek %1").arg(ms);
    });
    QObject::connect(&player.mediaPlayer(), &QMediaPlayer::playbackStateChanged,
                     [&](QMediaPlayer::PlaybackState state) {
                         if (state == QMediaPlayer::PlayingState)
                             events << QStringLiteral("play");
                     });
    // The sink lives on the frames' thread: the player as context brings
    // each frame here, after the player's own handling of it, so the list
    // is only ever touched on this thread.
    QObject::connect(frames, &QVideoSink::videoFrameChanged, &player, [&](const QVideoFrame& frame) {
        if (events.size() == 1 && std::fabs(frame.startTime() / 1e6 - 0.4) <= 0.5)
            events << QStringLiteral("frame 0.4");
    });

    // Ten quick steps from the keyframe at 0, then play at once.
    for (int step = 1; step <= 10; ++step)
        player.setPosition(0.4 * step);
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.position(), 4.0);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PlayingState; }, 20000))
        << "the Qt player never started to play; events: " << events.join(", ").toStdString();
    EXPECT_EQ(events.join(", ").toStdString(), "seek 400, frame 0.4, seek 4000, play");
    // Playback runs on from the last place asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 4.05; }, 10000)) << "playback did not run on";
    EXPECT_LT(player.position(), 5.9);
    player.Stop();
}

// Qt's player ignores a seek in media that cannot seek: the player neither
// waits for it (holding play and stop) nor reads the place asked for.
TEST(QtMoviePlayer, ASeekInMediaThatCannotSeekIsNotWaitedFor) {
    TempDir dir;
    // Kinds of file without an index that GStreamer may or may not seek in.
    // An MPEG-2 elementary stream plays, but Qt 6.4's GStreamer player never
    // calls it seekable nor learns its length: it loads after the silent
    // play that waits for a length gives up, so the clip outlasts that.
    // Intra frames only: with the encoder's groups of pictures GStreamer
    // ends such a stream after a few seconds.
    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    const struct {
        const char* name;
        QStringList format;
    } kinds[] = {{"clip.m2v", {"-c:v", "mpeg2video", "-g", "1", "-f", "mpeg2video"}},
                 {"clip.mp4", h264 + QStringList{"-movflags", "frag_keyframe+empty_moov"}},
                 {"clip.flv", h264 + QStringList{"-f", "flv"}},
                 {"clip.mkv", h264 + QStringList{"-f", "matroska", "-live", "1"}}};
    int tried = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString out = makeWithFfmpeg(
            dir, QString::fromLatin1(k.name),
            QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20"} + k.format);
        ASSERT_MADE(out);
        QtMoviePlayer player(true);
        if (!openPaused(player, out) || player.mediaPlayer().isSeekable())
            continue;
        ++tried;
        // The seek back to the start after the silent play is dropped too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, QtMoviePlayer::kSeekAbandonMs - 1000));
        ASSERT_FALSE(player.seekUnderWay());
        const double here = player.position();
        player.setPosition(here + 2.0);
        // Well before a seek's picture would be given up for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, QtMoviePlayer::kSeekAbandonMs - 1000))
            << "a seek the player ignores is waited for";
        EXPECT_FALSE(player.seekUnderWay());
        EXPECT_NEAR(player.position(), here, 0.05) << "the player reads a place it never went to";
        player.Play();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player.mediaPlayer().playbackState() == QMediaPlayer::PlayingState; }, 10000));
        player.Stop();
    }
    if (tried == 0)
        GTEST_SKIP() << "GStreamer seeks in every kind of file tried";
}

// A seek that Qt's player ignored, as it did not call the media seekable in
// time, is made if the media is told seekable later, but only while nothing
// has been asked since: a player started or paused meanwhile must not jump
// back to the old place behind the transport's back. The clip is an MPEG-2
// elementary stream, which Qt's player never calls seekable; the late
// report is given to it here as the backend gives it (for the files tried,
// Qt 6.4 tells it in the same turn as the load, or never).
TEST(QtMoviePlayer, ASeekDroppedForWantOfSeekingIsMadeLateOnlyWhileNothingWasAskedSince) {
    TempDir dir;
    const QString clip = makeWithFfmpeg(dir, QStringLiteral("clip.m2v"),
                                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20",
                                         "-c:v", "mpeg2video", "-g", "1", "-f", "mpeg2video"});
    ASSERT_MADE(clip);
    const struct {
        const char* asked;
        std::function<void(QtMoviePlayer&)> ask;
        bool madeLate;
    } cases[] = {
        {"nothing", [](QtMoviePlayer&) {}, true},
        {"play", [](QtMoviePlayer& p) { p.Play(); }, false},
        {"a pause", [](QtMoviePlayer& p) { p.Stop(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QtMoviePlayer player(true);
        ASSERT_TRUE(openPaused(player, clip));
        if (player.mediaPlayer().isSeekable())
            GTEST_SKIP() << "GStreamer seeks in this stream";
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000));
        const double here = player.position();
        player.setPosition(here + 5.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000)) << "the seek was waited for";
        ASSERT_NEAR(player.position(), here, 0.05);
        c.ask(player);
        if (player.isPlaying()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return runsOn(player, here); }, 20000)) << "it did not play";
        }
        const double before = player.position();
        emit const_cast<QMediaPlayer&>(player.mediaPlayer()).seekableChanged(true);
        if (c.madeLate) {
            EXPECT_NEAR(player.position(), here + 5.0, 0.001) << "the dropped seek was not made";
            continue;
        }
        // Playing on, or standing, where it was: never at the old place.
        EXPECT_LT(player.position(), before + 1.0) << "it went back to a place asked before";
        EXPECT_GE(player.position(), before - 0.05);
        if (player.isPlaying()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return player.position() > before + 0.3; }, 20000))
                << "it did not play on";
            EXPECT_LT(player.position(), here + 4.0) << "it went to a place asked before";
        }
    }
}

// When a stream stops on an error, Qt's GStreamer player reports the error
// (qtdemux's "Internal data stream error" comes as a format error) and then
// the media as invalid, and the player stands still for good. Those two
// reports are given to the real player here, as the backend gives them.
TEST(QtMoviePlayer, AfterAnErrorInTheStreamItOpensTheFileAgainAndGoesOnAsItWas) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 8.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QSignalSpy failed(&player, &MoviePlayer::failed);
    // The Qt player at the time: a broken one is replaced.
    const auto breakStream = [&] {
        auto& qt = const_cast<QMediaPlayer&>(player.mediaPlayer());
        emit qt.errorOccurred(QMediaPlayer::FormatError, QStringLiteral("Internal data stream error."));
        emit qt.mediaStatusChanged(QMediaPlayer::InvalidMedia);
    };

    // Playing at 2x.
    player.setPosition(1.0);
    player.setRate(2.0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled() && player.position() > 1.5; }, 20000))
        << "the clip did not play";
    breakStream();
    const double at = player.position();
    QElapsedTimer reopening;
    reopening.start();
    EXPECT_TRUE(player.hasMovie());
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAndSettled(player, QMediaPlayer::PlayingState); }, 20000))
        << "the player did not play again";
    // On from where it broke, by the time its clock ran at 2x meanwhile.
    EXPECT_GE(player.position(), at - 0.05);
    EXPECT_LT(player.position(), at + 2.0 * reopening.elapsed() / 1000.0 + 0.5) << "it went on from " << at;
    EXPECT_EQ(player.mediaPlayer().playbackRate(), 2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > at + 0.5; }, 20000)) << "it did not play on";

    // Paused.
    player.Stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player.isSettled() && player.mediaPlayer().playbackState() == QMediaPlayer::PausedState; },
        20000));
    const double pausedAt = player.position();
    breakStream();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAndSettled(player, QMediaPlayer::PausedState); }, 20000))
        << "the player did not stand paused again";
    EXPECT_NEAR(player.position(), pausedAt, 0.05);
    EXPECT_NEAR(player.mediaPlayer().position() / 1000.0, pausedAt, 0.05);
    EXPECT_EQ(failed.count(), 0);

    // The file has gone: opening it again fails, and the user is told.
    ASSERT_TRUE(QFile::rename(clip, clip + QStringLiteral(".gone")));
    breakStream();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 20000)) << "the failure was not reported";
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("clip.mp4")));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.position(), pausedAt, 0.05) << "it did not stand where it was";

    // The file is back: a seek and Play play it again from the place asked.
    ASSERT_TRUE(QFile::rename(clip + QStringLiteral(".gone"), clip));
    player.setPosition(5.0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAndSettled(player, QMediaPlayer::PlayingState); }, 20000))
        << "the player did not play again";
    EXPECT_GE(player.position(), 5.0 - 0.05);
    EXPECT_LT(player.position(), 6.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 1);
}

// A real break of the stream while playing, by GStreamer itself, not told:
// the clip's sample table lists a frame at 3 s that cannot be read. The
// player opens the file again and goes on playing from where it broke.
// (How long the GUI thread is held meanwhile depends on the machine's load;
// bench_player_soak measures it.)
//
// The broken Qt player ends on the GUI thread, which handles its
// pipeline's messages: ended on another thread, it could go while the GUI
// thread still handed it one (a rare crash on a busy machine).
TEST(QtMoviePlayer, AStreamThatBreaksWhilePlayingIsOpenedAgainAndPlaysOn) {
    TempDir dir;
    const QString clip = makeClipThatBreaks(dir, QStringLiteral("breaks.mp4"), 6.0, 3.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QSignalSpy recovered(&player, &MoviePlayer::recovered);
    // Qt's player cuts its connections as it ends; its audio output, which
    // ends with it, and its video sink tell when they go.
    std::atomic<QThread*> brokenEndedOn{nullptr};
    std::atomic<bool> brokenSinkEnded{false};
    QObject::connect(
        player.mediaPlayer().audioOutput(), &QObject::destroyed, &player,
        [&brokenEndedOn] { brokenEndedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QObject::connect(
        player.mediaPlayer().videoSink(), &QObject::destroyed, &player, [&brokenSinkEnded] { brokenSinkEnded = true; },
        Qt::DirectConnection);
    player.setPosition(2.0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isSettled() && player.position() > 2.2; }, 20000))
        << "the clip did not play";
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovered.count() > 0; }, 20000))
        << "the player did not recover";
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.hasMovie());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedAndSettled(player, QMediaPlayer::PlayingState); }, 20000))
        << "the player did not play again";
    // On from where it broke, not from the start of the file or of the play.
    EXPECT_GT(player.position(), 2.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return brokenEndedOn.load() != nullptr; }, 20000))
        << "the broken Qt player did not end";
    EXPECT_EQ(brokenEndedOn.load(), QCoreApplication::instance()->thread())
        << "the broken Qt player ended on another thread than the one that handles its messages";
    EXPECT_TRUE(QTest::qWaitFor([&] { return brokenSinkEnded.load(); }, 20000))
        << "the broken Qt player's video sink was kept";
}

// A clip that cannot be read from 4 s on. Played from 3 s, its stream
// breaks and the file is opened again; paused as soon as it has loaded (as
// the window pauses and places its players to start them together), it
// stands longer than an opening again has to play on to count as
// recovered. Standing shows nothing of the stream: played on, it still
// counts as opened again after a break, meets the damage again and, with
// nothing to read up to the end, gives up and tells the user, rather than
// taking the damage for the end of the file.
//
// It stands well before the damage: where it was opened again, a paused
// stream reads ahead into the damage and breaks while it stands, sooner
// the busier the machine.
TEST(QtMoviePlayer, AnOpeningAgainThatStandsStillDoesNotCountAsRecovered) {
    TempDir dir;
    const QString clip = makeClipThatBreaks(dir, QStringLiteral("breaks.mp4"), 12.0, 4.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    QSignalSpy recovered(&player, &MoviePlayer::recovered);
    QStringList told;
    QObject::connect(&player, &MoviePlayer::failed, &player, [&] { told << QStringLiteral("failed"); });
    QObject::connect(&player, &MoviePlayer::Stopped, &player, [&] { told << QStringLiteral("stopped"); });
    player.setPosition(3.0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recovered.count() > 0; }, 30000))
        << "the player did not open the file again";
    player.Stop();
    player.setPosition(1.0);
    QElapsedTimer stands;
    stands.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stands.elapsed() > QtMoviePlayer::kRecoveryWindowMs + 1000 || !told.isEmpty(); }, 30000));
    ASSERT_TRUE(told.isEmpty()) << told.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(player.isRecovering()) << "standing counted as playing on";

    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.contains(QStringLiteral("failed")); }, 60000))
        << "the player did not give up (" << told.join(QStringLiteral(", ")).toStdString() << ", at "
        << player.position() << " s)";
    EXPECT_EQ(told.first(), QStringLiteral("failed")) << "the damage was taken for the end of the file";
    EXPECT_LT(player.position(), 12.0 - 1.0);
}

// A frames' thread that takes its time over each frame, as on a busy
// machine: a pause that goes out while it hands a frame over must not break
// the stream. Quick plays and pauses on a healthy clip, at 1x and 2x: not
// one error from GStreamer, and the same Qt player all along.
TEST(QtMoviePlayer, QuickPlaysAndPausesNeverBreakAHealthyStream) {
    TempDir dir;
    const QString clip = makeH264Clip(dir, QStringLiteral("clip.mp4"), 30.0);
    ASSERT_MADE(clip);
    QtMoviePlayer player(true);
    ASSERT_TRUE(openPaused(player, clip));
    const QMediaPlayer* qt = &player.mediaPlayer();
    QSignalSpy errors(qt, &QMediaPlayer::errorOccurred);
    QObject::connect(
        qt->videoSink(), &QVideoSink::videoFrameChanged, qt->videoSink(),
        [](const QVideoFrame&) { QThread::usleep(3000); }, Qt::DirectConnection);
    for (const double rate : {1.0, 2.0}) {
        player.setPosition(1.0);
        player.setRate(rate);
        for (int cycle = 0; cycle < 40 && errors.isEmpty(); ++cycle) {
            const double from = player.position();
            player.Play();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !errors.isEmpty() || (player.isSettled() && player.position() > from + 0.04 * rate); },
                20000))
                << "the clip did not play, cycle " << cycle << " at " << rate;
            player.Stop();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty() || player.isSettled(); }, 20000))
                << "the pause did not settle, cycle " << cycle << " at " << rate;
        }
        EXPECT_EQ(errors.count(), 0) << "at rate " << rate;
    }
    EXPECT_EQ(&player.mediaPlayer(), qt) << "the player was opened again";
}
