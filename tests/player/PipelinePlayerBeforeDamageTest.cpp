// The pipeline player on an MP4 film whose frame at 4 s cannot be read,
// moved while paused to places shortly before that frame: close enough
// that the move's own reading (the demuxer reads on past the place while
// the decoder makes its frame, a second of film or so on this kind of
// film) meets the damage on any machine, however fast.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

// Each move shows the frame of its place, read from the picture, stands
// there ready to start, and tells nothing (the damage is after the place,
// not at it). Played from there, the film meets the damage and plays on
// past it.
TEST(PipelinePlayerBeforeDamage, APausedMoveShortlyBeforeTheDamageShowsItsFrameAndTellsNothing) {
    constexpr double kSeconds = 12.0;
    constexpr double kDamagedAt = 4.0;
    TempDir dir;
    const QString file = makeClipDamagedAt(dir, "damaged.mp4", kSeconds, kDamagedAt);
    ASSERT_MADE(file);
    // How long before the damage each place lies.
    for (const double before : {0.2, 0.42, 0.6, 0.9, 1.18, 1.5}) {
        const double place = kDamagedAt - before;
        const qint64 frame = static_cast<qint64>(std::floor(place * 25 + 1e-6));
        SCOPED_TRACE(testing::Message() << place << " s, " << before << " s before the damage");
        PipelinePlayer player(true);
        QSignalSpy failed(&player, &MoviePlayer::failed);
        QSignalSpy damaged(&player, &MoviePlayer::damaged);
        QSignalSpy endsSooner(&player, &MoviePlayer::endsSooner);
        const auto told = [&] { return failed.count() + damaged.count() + endsSooner.count(); };
        ASSERT_TRUE(openPaused(player, file));
        player.setPosition(place);
        const auto shown = [&] { return numberOfPicture(player.pictureView()->picture()); };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused && shown() == frame; },
            30000))
            << "it shows frame " << shown() << " for frame " << frame << "; told " << told();
        // Whatever its reading on past the place meets, it stays there.
        EXPECT_FALSE(QTest::qWaitFor([&] { return shown() != frame || told() > 0; }, 2000))
            << "it shows frame " << shown() << " for frame " << frame << "; told " << told();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(place); }, 15000)) << "it is not ready there";
        EXPECT_EQ(shown(), frame);
        EXPECT_EQ(told(), 0) << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());

        player.Play();
        const qint64 past = std::llround(kDamagedAt * 25) + 25;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() > past; }, 30000))
            << "it did not play on past the damage: it shows frame " << shown();
        EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());
    }
}
