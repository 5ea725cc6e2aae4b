// The real player's audio output, as the test programs and the program set
// up the media environment: playing a tone never goes through JACK's client
// library, whose shared lock can leave a player open waiting for good after
// another process died holding it.
#include "support/TempDir.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

bool jackLibraryIsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libjack");
}

} // namespace

TEST(AudioOutputChoice, PlayingAToneLoadsNoJackClient) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    TempDir dir;
    const QString tone = dir.file(QStringLiteral("tone.wav"));
    QProcess make;
    make.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=2", "-y", tone});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << "ffmpeg could not make the tone";

    QMediaPlayer player;
    QAudioOutput output;
    output.setVolume(0);
    player.setAudioOutput(&output);
    player.setSource(QUrl::fromLocalFile(tone));
    player.play();
    // The output is opened by the time the position moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0; }, 30000))
        << "the tone never started playing";
    EXPECT_FALSE(jackLibraryIsLoaded());
    player.stop();
}
