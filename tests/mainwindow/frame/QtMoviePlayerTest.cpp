// The real player over QMediaPlayer (GStreamer), on a one-second tone made
// with ffmpeg at test time: loading, a seek asked for before the file has
// loaded, stop keeping the position, and the end of the media.
#include "mainwindow/frame/QtMoviePlayer.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The multimedia backend is chosen at the first player; this program pins
// GStreamer, which runs without a sound card.
const bool kBackendPinned = [] {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return true;
}();

QString makeTone(const TempDir& dir, double seconds) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    const QString out = dir.file(QStringLiteral("tone.wav"));
    QProcess p;
    p.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-y", out});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return out;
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
    if (tone.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    QtMoviePlayer player(false);
    QSignalSpy ended(&player, &MoviePlayer::Stopped);
    ASSERT_TRUE(player.open(tone, 1.0));
    EXPECT_TRUE(player.hasMovie());
    // Before the file has loaded: the known duration, and a seek that waits.
    EXPECT_EQ(player.duration(), 1.0);
    player.setPosition(0.5);
    EXPECT_EQ(player.position(), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isLoaded(); }, 5000));
    QTest::qWait(50);
    EXPECT_NEAR(player.duration(), 1.0, 0.05);
    EXPECT_NEAR(player.position(), 0.5, 0.01);

    player.setVolume(0);
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, 5000));
    QTest::qWait(150);
    player.Stop();
    const double stoppedAt = player.position();
    EXPECT_GT(stoppedAt, 0.5);
    QTest::qWait(100);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.position(), stoppedAt, 0.02);
    EXPECT_EQ(ended.count(), 0);

    player.Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
}
