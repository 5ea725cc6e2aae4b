#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"

#include <QProcess>
#include <gtest/gtest.h>

// Qt's open seeks the new pipeline while the pipeline's streaming thread may
// be adding the player's outputs; where the two meet, both wait for ever and
// the window hangs. A program is made to meet that moment at every open of a
// WAV file (the streams found during the open's seek, the output linked
// slowly); the real player must load the file each time.
TEST(RealPlayerOpen, AnOpenThatMeetsTheStreamingThreadLoadsInsteadOfHanging) {
    TempDir dir;
    const QString wav =
        makeWithFfmpeg(dir, QStringLiteral("tone.wav"),
                       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2"});
    ASSERT_FALSE(wav.isEmpty()) << "ffmpeg could not make the WAV file";
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(VARDELOS_OPEN_GATE_PROBE), {wav, QStringLiteral("3")});
    ASSERT_TRUE(probe.waitForStarted(30000));
    const bool finished = probe.waitForFinished(120000);
    if (!finished) {
        probe.kill();
        probe.waitForFinished(10000);
    }
    const QString said = QString::fromLocal8Bit(probe.readAll());
    ASSERT_TRUE(finished) << "the open hung; the program said: " << said.toStdString();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("3 opens loaded"))) << said.toStdString();
}
