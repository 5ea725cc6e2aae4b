// The real player's audio output, as the test programs and the program set
// up the media environment: playing a tone never goes through JACK's client
// library, whose shared lock can leave a player open waiting for good after
// another process died holding it.
#include "mainwindow/support/RealPlayerMedia.h"
#include "player/PipelinePlayer.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTest>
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

    PipelinePlayer player(false);
    player.setVolume(0);
    ASSERT_TRUE(player.open(tone, 2.0));
    player.Play();
    // The output is opened by the time the player plays, settled, and its
    // place has moved on.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return picturePlaysAtItsPlace(player) && player.position() > 0; }, 30000))
        << "the tone never started playing";
    EXPECT_FALSE(jackLibraryIsLoaded());
    player.Stop();
}
