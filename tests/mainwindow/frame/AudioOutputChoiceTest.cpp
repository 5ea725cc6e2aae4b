// The real player's audio output, as the test programs and the program set
// up the media environment: playing a tone never goes through JACK's client
// library, whose shared lock can leave a player open waiting for good after
// another process died holding it.
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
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
    TempDir dir;
    const QString tone =
        makeWithFfmpeg(dir, QStringLiteral("tone.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
    ASSERT_MADE(tone);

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
