// The audio stream the real players (GStreamer) play of a file with two:
// the one the routed files and the waveform are made of (ffmpeg's choice),
// not the first, which Qt's player takes by itself. Files made with ffmpeg
// at test time: a non-default mono 440 Hz stream first, a default stereo
// 1000 Hz stream second, each at its own bit rate, which Qt's player
// reports of its tracks and so tells which stream a track is.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/MediaTools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaMetaData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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

// With a picture (an H.264 film) or without (sound alone); empty when
// ffmpeg is missing or fails.
QString makeTwoStreamFile(const TempDir& dir, const QString& name, bool withPicture) {
    const QString out = dir.file(name);
    QStringList args{"-hide_banner", "-loglevel", "error"};
    if (withPicture)
        args << "-f" << "lavfi" << "-i" << "testsrc=size=160x120:rate=25:duration=3";
    const QString first = withPicture ? "1" : "0";
    const QString second = withPicture ? "2" : "1";
    args << "-f" << "lavfi" << "-i" << "sine=frequency=440:duration=3"
         << "-f" << "lavfi" << "-i" << "sine=frequency=1000:duration=3"
         << "-filter_complex" << "[" + second + ":a]pan=stereo|c0=c0|c1=c0[stereo]";
    if (withPicture)
        args << "-map" << "0:v" << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p";
    args << "-map" << first + ":a" << "-map" << "[stereo]" << "-c:a" << "aac" << "-b:a:0" << "64k" << "-b:a:1"
         << "160k" << "-disposition:a:0" << "0" << "-disposition:a:1" << "default" << "-y" << out;
    runTool(QStringLiteral("ffmpeg"), args);
    return QFileInfo::exists(out) ? out : QString();
}

MediaTools::MediaProbe probe(const QString& file) {
    return MediaTools::parseMediaProbe(
        runTool(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file)).toUtf8());
}

// ffprobe's bit rate of one stream of a file.
int bitRateOf(const QString& file, int stream) {
    const QJsonObject root = QJsonDocument::fromJson(runTool(QStringLiteral("ffprobe"),
                                                             {"-v", "quiet", "-show_entries", "stream=index,bit_rate",
                                                              "-of", "json", file})
                                                         .toUtf8())
                                 .object();
    for (const QJsonValue& s : root.value("streams").toArray())
        if (s.toObject().value("index").toInt() == stream)
            return s.toObject().value("bit_rate").toString().toInt();
    return -1;
}

// The bit rate Qt's player reports of the track it plays.
int activeBitRate(const QtMoviePlayer& player) {
    const QMediaPlayer& qt = player.mediaPlayer();
    const int active = qt.activeAudioTrack();
    if (active < 0 || active >= qt.audioTracks().size())
        return -1;
    return qt.audioTracks().at(active).value(QMediaMetaData::AudioBitRate).toInt();
}

bool waitLoaded(const QtMoviePlayer& player) {
    return QTest::qWaitFor([&] { return player.isLoaded(); }, 20000);
}

// Plays from where the player stands until it is past `seconds` further on
// and settled there (the file's ffprobe answer has come by then).
void playFor(QtMoviePlayer& player, double seconds) {
    const double from = player.position();
    player.Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.isSettled() && player.position() > from + seconds; }, 20000))
        << "it did not play";
}

} // namespace

TEST(RealPlayerAudioTrack, ThePlayerPlaysTheStreamTheWaveformIsMadeOf) {
    pinGStreamerBackend();
    TempDir dir;
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "film" : "sound alone");
        const QString file = makeTwoStreamFile(dir, withPicture ? "film.mp4" : "sound.m4a", withPicture);
        if (file.isEmpty())
            GTEST_SKIP() << "ffmpeg is not available";
        const MediaTools::MediaProbe found = probe(file);
        ASSERT_EQ(found.audioStreams, 2);
        ASSERT_EQ(found.audioStream, withPicture ? 2 : 1) << "ffmpeg takes the default stereo stream";
        ASSERT_EQ(found.audioTrack, 1);
        const int chosenRate = bitRateOf(file, found.audioStream);
        const int otherRate = bitRateOf(file, found.firstAudioStream);
        ASSERT_GT(chosenRate, 0);
        ASSERT_NE(chosenRate, otherRate);

        // Left alone, Qt's player plays the first stream.
        {
            QtMoviePlayer plain(withPicture);
            ASSERT_TRUE(plain.open(file));
            ASSERT_TRUE(waitLoaded(plain));
            EXPECT_EQ(plain.mediaPlayer().activeAudioTrack(), 0);
            EXPECT_EQ(activeBitRate(plain), otherRate);
        }

        QtMoviePlayer player(withPicture);
        PlayerFileProbe::attach(&player);
        player.setVolume(0);
        ASSERT_TRUE(player.open(file));
        ASSERT_TRUE(waitLoaded(player));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.audioTrack() == 1; }, 20000)) << "no track was chosen";
        // The track is given with the start of play; a seek and a pause
        // follow, as a user makes them, and the player goes on.
        playFor(player, 0.5);
        EXPECT_EQ(player.mediaPlayer().activeAudioTrack(), 1) << "the chosen stream is not the player's audio track";
        EXPECT_EQ(activeBitRate(player), chosenRate) << "the track played is the chosen stream";
        player.Stop();
        player.setPosition(0.2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isSettled(); }, 20000)) << "the seek after the play hung";
        playFor(player, 0.4);
        EXPECT_EQ(player.mediaPlayer().activeAudioTrack(), 1);
        player.Stop();

        // Another file and then this one again: chosen again.
        const QString plainClip = makeH264Clip(dir, QStringLiteral("plain.mp4"), 1.0);
        ASSERT_FALSE(plainClip.isEmpty());
        ASSERT_TRUE(player.open(plainClip));
        ASSERT_TRUE(waitLoaded(player));
        playFor(player, 0.2);
        EXPECT_EQ(player.mediaPlayer().activeAudioTrack(), 0) << "the file with one stream does not play it";
        ASSERT_TRUE(player.open(file));
        ASSERT_TRUE(waitLoaded(player));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.audioTrack() == 1; }, 20000)) << "no track was chosen";
        playFor(player, 0.2);
        EXPECT_EQ(player.mediaPlayer().activeAudioTrack(), 1) << "the file opened again plays the first stream";
        player.Stop();
    }
}

using RealPlayerAudioTrackWindow = Window1Fixture;

TEST_F(RealPlayerAudioTrackWindow, EveryPlayerOfTheOriginalFilesPlaysTheChosenStreamWhenTheProjectOpens) {
    // The window's own players.
    pinGStreamerBackend();
    Window1::setPlayerFactory({});
    TempDir media;
    const QString film = makeTwoStreamFile(media, QStringLiteral("film.mp4"), true);
    if (film.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    // The track as a project holds it: the window loads it from the file.
    const qint64 id = addTrack(QStringLiteral("Film"), 1, film, 3.0, 25);
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, TRACK_FILEPATH_TERTIARY = ? WHERE ID = ?"),
        {film, film, id}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    QList<QtMoviePlayer*> players;
    for (MoviePlayer* p : {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary}) {
        SCOPED_TRACE(p->objectName().toStdString());
        auto* player = qobject_cast<QtMoviePlayer*>(p);
        ASSERT_TRUE(player);
        players << player;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player->file() == film && player->isSettled() && player->audioTrack() == 1; }, 30000))
            << "no track was chosen for " << player->file().toStdString();
    }
    // Heard once the transport plays; a pause and a seek after it go on.
    w->transport().TransportController(ModuleGlobal::TransportControlPlay);
    for (QtMoviePlayer* player : players) {
        SCOPED_TRACE(player->objectName().toStdString());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return player->isSettled() && player->mediaPlayer().playbackState() == QMediaPlayer::PlayingState;
            },
            30000))
            << "it does not play";
        EXPECT_EQ(player->mediaPlayer().activeAudioTrack(), 1);
    }
    w->transport().TransportController(ModuleGlobal::TransportControlPause);
    w->transport().UpdateMoviePosition(1.0);
    for (QtMoviePlayer* player : players) {
        SCOPED_TRACE(player->objectName().toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->isSettled(); }, 30000)) << "the seek after the play hung";
        EXPECT_EQ(player->mediaPlayer().activeAudioTrack(), 1);
    }
}
