// The audio stream heard of a file with two, on the real players
// (GStreamer): the one the routed files and the waveform are made of
// (ffmpeg's choice), not the first, which Qt's player takes by itself. Qt's
// player never switches its track (a switch can deadlock GStreamer); the
// chosen stream is written to a WAV file of its own and the window plays
// that in its routed-audio player. The pipeline player selects the stream
// in its pipeline and plays it itself; what its pipelines give the sound
// device is written where the test hears it. Files made with ffmpeg at
// test time: a mono 440 Hz stream and a stereo 1000 Hz stream, either of
// them the default one, so that the channels of a stream heard tell which
// it is.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/HeardSound.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/TwoStreamFilmProject.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/MediaTools.h"
#include "player/PipelinePlayer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSet>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A wait that takes in an ffmpeg run (the chosen stream written), which a
// busy machine slows most.
constexpr int kWriteWaitMs = 90000;

QString runTool(const QString& tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool waitLoaded(const QtMoviePlayer& player) {
    return QTest::qWaitFor([&] { return player.isLoaded(); }, 20000);
}

// Plays from where the player stands until it is past `seconds` further on.
void playFor(QtMoviePlayer& player, double seconds) {
    const double from = player.position();
    player.Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.isSettled() && player.position() > from + seconds; }, 20000))
        << "it did not play";
}

QList<MoviePlayer*> realPlayers(Window1Form& f) {
    QList<MoviePlayer*> players;
    for (MoviePlayer* p :
         {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary, f.MoviePlayerTertiary})
        if (MoviePlayer* real = realPlayer(p))
            players << real;
    return players;
}

// The real players with something to play: not one holding the silent
// placeholder, which the transport leaves standing (on the pipeline player
// the routed-audio player holds it, the film's own player being heard).
QList<MoviePlayer*> playersWithMedia(Window1Form& f) {
    QList<MoviePlayer*> players = realPlayers(f);
    players.removeIf([](const MoviePlayer* p) { return p->file() == SilenceFile::path(); });
    return players;
}

// Nothing asked of the player is under way, whichever kind it is.
bool isSettled(const MoviePlayer* player) {
    if (auto* qt = qobject_cast<const QtMoviePlayer*>(player))
        return qt->isSettled();
    if (auto* pipeline = qobject_cast<const PipelinePlayer*>(player))
        return pipeline->isSettled();
    return false;
}

bool allSettled(Window1Form& f) {
    const QList<MoviePlayer*> players = realPlayers(f);
    return std::all_of(players.begin(), players.end(), [](const MoviePlayer* p) { return isSettled(p); });
}

// A file system of 64 KB mounted on a folder while this lives, too small
// for any stream: a full disk. Mounting needs the right to (root).
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder) : mFolder(folder) {
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
        if (mount.isEmpty())
            return;
        QProcess p;
        p.start(mount, {"-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", folder});
        mMounted = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    ~SmallFileSystem() {
        if (!mMounted)
            return;
        const QString umount = QStandardPaths::findExecutable(QStringLiteral("umount"));
        QProcess p;
        p.start(umount, {mFolder});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            p.start(umount, {"-l", mFolder});
            p.waitForFinished(30000);
        }
    }
    bool mounted() const { return mMounted; }

private:
    QString mFolder;
    bool mMounted = false;
};

} // namespace

TEST(RealPlayerAudioTrack, TheChosenStreamIsWrittenWhenThePlayerDoesNotPlayItByItself) {
    pinGStreamerBackend();
    TempDir dir;
    const struct {
        const char* name;
        bool withPicture;
        bool stereoIsDefault;
        bool written;
    } cases[] = {
        {"film.mp4", true, true, true},
        {"sound.m4a", false, true, true},
        {"first-is-default.mp4", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            makeTwoStreamFile(dir, QString::fromLatin1(c.name), c.withPicture, c.stereoIsDefault);
        ASSERT_MADE(file);
        ASSERT_EQ(audioChannels(file), QList<int>({1, 2}));

        QtMoviePlayer player(c.withPicture);
        PlayerFileProbe* chooser = PlayerFileProbe::attach(&player, PlayerFileProbe::Sound::MayBeHeard);
        player.setVolume(0);
        ASSERT_TRUE(player.open(file));
        ASSERT_TRUE(waitLoaded(player));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->isWorking(); }, kWriteWaitMs))
            << "the chooser never ended";
        const QString written = chooser->chosenStreamFile();
        if (!c.written) {
            EXPECT_TRUE(written.isEmpty()) << "the player plays the chosen stream by itself";
            continue;
        }
        ASSERT_FALSE(written.isEmpty()) << "the chosen stream was not written";
        EXPECT_EQ(audioChannels(written), QList<int>({2})) << "the written stream is the stereo one";
        // What is heard from it is the chosen stream's tone, not the first's.
        EXPECT_NEAR(toneFrequency(written), 1000.0, 20.0);
        EXPECT_NEAR(toneFrequency(file, 0), 440.0, 20.0) << "the first stream is not the one written";
        EXPECT_NEAR(MediaTools::parseMediaProbe(
                        runTool(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(written)).toUtf8())
                        .duration,
                    3.0, 0.1);

        // The player itself plays, seeks and pauses on its own first track.
        playFor(player, 0.5);
        player.Stop();
        player.setPosition(0.2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000)) << "the seek after the play hung";
        EXPECT_EQ(chooser->chosenStreamFile(), written) << "the stream heard changed with a play or a seek";

        // Another file, with one stream, has nothing written; this one again
        // has the same stream at once, without writing it again.
        const QString plainClip = makeH264Clip(dir, QStringLiteral("plain.mp4"), 1.0);
        ASSERT_FALSE(plainClip.isEmpty());
        ASSERT_TRUE(player.open(plainClip));
        EXPECT_TRUE(chooser->chosenStreamFile().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->isWorking(); }, kWriteWaitMs));
        EXPECT_TRUE(chooser->chosenStreamFile().isEmpty());
        ASSERT_TRUE(player.open(file));
        EXPECT_EQ(chooser->chosenStreamFile(), written);
        EXPECT_FALSE(chooser->isWorking());
        EXPECT_TRUE(QFileInfo::exists(written));
    }
}

namespace {

// The two-track project in the window, its film's chosen stream heard.
class RealPlayerAudioTrackWindow : public TwoStreamFilmProject {
protected:
    // The film's chosen stream is heard, and everything has reached its
    // player: on Qt's player from the routed-audio player, the film's own
    // player silent; on the pipeline player from the film's own player,
    // which plays that stream, the routed-audio player silent.
    bool filmHeardFromItsChosenStream() const {
        Window1Form& f = window->form();
        const PlayerFileProbe* chooser = PlayerFileProbe::of(f.MoviePlayerPrimary);
        const int master = static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume));
        if (auto* primary = qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary))
            return chooser && primary->file() == film && !chooser->isWorking() &&
                   primary->playingAudioStream() == kChosenStream && primary->volume() == master &&
                   f.MoviePlayerPrimaryLeft->volume() == 0 && allSettled(f);
        return chooser && f.MoviePlayerPrimary->file() == film && !chooser->chosenStreamFile().isEmpty() &&
               f.MoviePlayerPrimaryLeft->file() == chooser->chosenStreamFile() &&
               f.MoviePlayerPrimaryLeft->hasMovie() && f.MoviePlayerPrimary->volume() == 0 &&
               f.MoviePlayerPrimaryLeft->volume() == master && allSettled(f);
    }

    // The player the film's chosen stream is heard from: the routed-audio
    // player, which holds the written stream, on Qt's player; the film's
    // own on the pipeline player.
    MoviePlayer* heardPlayer() const {
        Window1Form& f = window->form();
        return onPipelinePlayer() ? f.MoviePlayerPrimary : f.MoviePlayerPrimaryLeft;
    }

    // Which players are heard, what they play and whether they have settled.
    std::string whoIsHeard() const {
        Window1Form& f = window->form();
        std::string told = "master volume " + std::to_string(ModuleGlobal::gMasterVolume) + ", film " + film.toStdString() + "; ";
        if (const PlayerFileProbe* chooser = PlayerFileProbe::of(f.MoviePlayerPrimary))
            told += chooser->isWorking() ? "the file's probe works; " : "the file's probe has answered; ";
        for (const MoviePlayer* p : realPlayers(f)) {
            told += p->file().toStdString() + " at volume " + std::to_string(p->volume()) +
                    (isSettled(p) ? " settled" : " not settled");
            if (auto* pipeline = qobject_cast<const PipelinePlayer*>(p))
                told += ", playing audio stream " + std::to_string(pipeline->playingAudioStream());
            told += "; ";
        }
        return told;
    }

    // What was heard while the film played is its chosen stream, the
    // stereo stream's tone (on Qt's player, the written stream's).
    void expectChosenStreamHeard() const {
        Window1Form& f = window->form();
        if (!onPipelinePlayer()) {
            EXPECT_NEAR(toneFrequency(f.MoviePlayerPrimaryLeft->file()), 1000.0, 20.0);
            return;
        }
        // The stereo stream is the one of the 1000 Hz tone, the other's is
        // 440 Hz.
        const QMap<QString, double> loud = heard.loud();
        EXPECT_FALSE(loud.isEmpty()) << "nothing was heard: " << heard.told();
        for (auto it = loud.cbegin(); it != loud.cend(); ++it)
            EXPECT_NEAR(it.value(), 1000.0, 20.0) << it.key().toStdString() << " of " << heard.told();
    }

    // The film's stereo stream, the second.
    static constexpr int kChosenStream = 1;
    HeardSound heard;
};

} // namespace

TEST_F(RealPlayerAudioTrackWindow, TheChosenStreamOfTheOriginalFileIsHeardWhenTheProjectOpens) {
    ModuleGlobal::gMasterVolume = 200.0;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filmHeardFromItsChosenStream(); }, kWriteWaitMs))
        << "the chosen stream is not heard; " << whoIsHeard();
    // Written, the stream is the stereo one (the pipeline player's is heard
    // below).
    if (!onPipelinePlayer()) {
        EXPECT_EQ(audioChannels(f.MoviePlayerPrimaryLeft->file()), QList<int>({2})) << "the stereo stream is heard";
    }
    // The offset players are silent and keep their own track too.
    EXPECT_EQ(f.MoviePlayerSecondary->volume(), 0);
    EXPECT_EQ(f.MoviePlayerTertiary->volume(), 0);

    // Played, paused and moved, all go on together. Each is seen
    // playing at some moment: the clips are short, and on a slow machine
    // one may have played to its end before another is looked at.
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    QSet<MoviePlayer*> seenPlaying;
    const QList<MoviePlayer*> players = playersWithMedia(f);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (MoviePlayer* player : players)
                if (runsSettled(player))
                    seenPlaying.insert(player);
            return seenPlaying.size() == players.size();
        },
        30000))
        << "not every player plays";
    w->transport().TransportController(ModuleGlobal::TransportControlPause);
    w->transport().UpdateMoviePosition(1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the seek after the play hung";
    EXPECT_NEAR(heardPlayer()->position(), 1.0, 0.05);
    // Still the chosen stream's tone, from the player that is heard alone.
    EXPECT_TRUE(filmHeardFromItsChosenStream()) << "after a play, a pause and a seek";
    if (onPipelinePlayer()) {
        // What the pipeline player plays is heard as it plays: until there
        // is enough to tell its tone.
        w->transport().TransportController(ModuleGlobal::TransportControlPlay);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.loud().isEmpty(); }, 30000))
            << "nothing is heard: " << heard.told();
        w->transport().TransportController(ModuleGlobal::TransportControlPause);
        EXPECT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the pause hung";
    }
    expectChosenStreamHeard();
}

TEST_F(RealPlayerAudioTrackWindow, AFilmWithTwoStreamsIsPlayedPausedSteppedAndChangedTwentyTimes) {
    // The first round writes the chosen stream; every later one finds it
    // kept and repeats the same steps from the same state, giving a hang of
    // the pipelines one more chance to show. Twenty rounds (forty changes of
    // track) do that at a cost a busy machine bears (about a second of CPU
    // a round).
    constexpr int kRounds = 20;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    Window1Transport& t = w->transport();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0)
            w->tracks().LoadTrackIntoWindow1(filmId, 0.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return filmHeardFromItsChosenStream(); }, kWriteWaitMs))
            << "the chosen stream is not heard";
        const double from = f.MoviePlayerPrimary->position();
        t.TransportController(ModuleGlobal::TransportControlPlay);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return allSettled(f) && heardPlayer()->position() > from + 0.1; }, 30000))
            << "it does not play";
        t.TransportController(ModuleGlobal::TransportControlPause);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allSettled(f); }, 30000)) << "the pause hung";
        const double paused = f.MoviePlayerPrimary->position();
        t.IconTransportFrameFwd1_Pressed();
        // The player heard stands with the film's player one frame on.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const double primary = f.MoviePlayerPrimary->position();
                return allSettled(f) && primary > paused &&
                       std::fabs(heardPlayer()->position() - primary) < 0.001;
            },
            30000))
            << "the step went from " << paused << " s to " << f.MoviePlayerPrimary->position()
            << " s, the player heard to " << heardPlayer()->position() << " s";
        EXPECT_TRUE(filmHeardFromItsChosenStream()) << "after a play, a pause and a step";
        // To the plain film, whose own sound is heard.
        w->tracks().LoadTrackIntoWindow1(plainId, 0.0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return f.MoviePlayerPrimary->file() == plain && allSettled(f) &&
                       f.MoviePlayerPrimary->volume() > 0 && f.MoviePlayerPrimaryLeft->volume() == 0;
            },
            30000))
            << "the plain film is not heard";
    }
    // What the pipeline players played of the film is its chosen stream.
    if (onPipelinePlayer())
        expectChosenStreamHeard();
}

// The disk of the temporary folder is full: the chosen stream cannot be
// written. The user is told once which stream is heard instead, and hears
// the film's own first stream; a load of the film again tries once more
// (there may be room by then) but tells nothing new. Nothing of the cut-off
// write is left to fill the disk.
TEST_F(RealPlayerAudioTrackWindow, AStreamThatCannotBeWrittenIsToldOnceAndTheFirstStreamIsHeard) {
    if (onPipelinePlayer())
        GTEST_SKIP() << "the chosen stream is written to a file for Qt's player alone";
    TempDir full;
    const SmallFileSystem disk(full.path());
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted here (mounting needs root)";
    const TemporaryFolderIn inFull(full.path());
    const auto toldOfStream = [&] {
        QStringList told;
        for (const QString& message : std::as_const(messages.pro))
            if (message.contains(QStringLiteral("heard instead")))
                told << message;
        return told;
    };
    ModuleGlobal::gMasterVolume = 200.0;
    Window1* w = openWindow();
    Window1Form& f = w->form();
    const PlayerFileProbe* chooser = PlayerFileProbe::of(f.MoviePlayerPrimary);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toldOfStream().isEmpty(); }, kWriteWaitMs))
        << "the user was not told; messages: " << messages.pro.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(toldOfStream(),
              QStringList(QStringLiteral("Audio stream 2 of the media file \"film.mp4\", the one the waveform shows, "
                                         "could not be made ready to play. Audio stream 1 of the file is heard "
                                         "instead.\n\n") +
                          toldOfStream().value(0).section(QStringLiteral("\n\n"), 1)));
    EXPECT_TRUE(toldOfStream().value(0).contains(QStringLiteral("No space left on device")))
        << toldOfStream().value(0).toStdString();
    // The film's own player is heard: its first stream.
    const auto firstStreamHeard = [&] {
        return allSettled(f) && f.MoviePlayerPrimary->volume() > 0 && f.MoviePlayerPrimaryLeft->volume() == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor(firstStreamHeard, 30000))
        << "the film is silent: volume " << f.MoviePlayerPrimary->volume() << ", the routed-audio player's "
        << f.MoviePlayerPrimaryLeft->volume();
    EXPECT_TRUE(chooser->chosenStreamFile().isEmpty());
    const auto wavesLeft = [&] {
        QStringList waves;
        QDirIterator it(full.path(), {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            waves << it.next();
        return waves;
    };
    EXPECT_EQ(wavesLeft(), QStringList()) << "the cut-off stream stayed";

    // Away and back: written again, failing again, told no more.
    w->tracks().LoadTrackIntoWindow1(plainId, 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.MoviePlayerPrimary->file() == plain && allSettled(f); }, 30000));
    QSignalSpy failures(chooser, &PlayerFileProbe::writeFailed);
    w->tracks().LoadTrackIntoWindow1(filmId, 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.MoviePlayerPrimary->file() == film && !chooser->isWorking(); },
                                kWriteWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(firstStreamHeard, 30000)) << "the film is silent when loaded again";
    EXPECT_EQ(failures.count(), 0) << "told again";
    EXPECT_EQ(toldOfStream().size(), 1);
    EXPECT_EQ(wavesLeft(), QStringList()) << "the cut-off stream stayed";
    destroyWindow();
}
