// A film whose file is still being written (a render or a copy under way)
// while the player has it: it plays what is written, past the end its file
// had when the player opened it, and every start is a start of the film
// the player has open, ready at once, never a wait for a file that has
// changed.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/GrowingFile.h"
#include "player/support/PictureTiming.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace {
// What the player says, warnings first: a file opened anew is told so.
QStringList gWarnings;
std::mutex gWarningsMutex;
QtMessageHandler gOldHandler = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        std::lock_guard lock(gWarningsMutex);
        gWarnings << message;
    }
    gOldHandler(type, context, message);
}

class WarningsKept {
public:
    WarningsKept() {
        std::lock_guard lock(gWarningsMutex);
        gWarnings.clear();
        gOldHandler = qInstallMessageHandler(keepWarning);
    }
    ~WarningsKept() { qInstallMessageHandler(gOldHandler); }
    QStringList told() const {
        std::lock_guard lock(gWarningsMutex);
        return gWarnings;
    }
};

// The film's place: where its picture shows, by the number drawn in it.
double shownPlace(const PipelinePlayer& player) {
    return numberOfPicture(player.pictureView()->picture()) / 25.0;
}
} // namespace

// A 90 s film of numbered pictures, as a transport stream, is written into
// its file while the test runs: 6 s of it when the player opens it, the rest
// at four seconds of film a second. Made ready to start at 2 s, as the
// transport makes its primary player ready, it says it is ready there (the
// transport would otherwise wait out its whole bound at every start, the
// file having changed since it was opened): it starts from where it stands,
// without opening its file anew, its pictures on the clock, each the frame
// its time names, and on past the end its file had when it was opened, its
// length now what is written at its start. Paused, made ready again and played again
// while the file still grows, it starts as at first.
TEST(PipelinePlayerGrowingFile, PlaysWhatIsWrittenAndIsReadyToStartAtOnce) {
    TempDir dir;
    constexpr double kSeconds = 90.0;
    const QString whole = makeNumberedFilm(dir, "whole.ts", kSeconds, "25", 25);
    ASSERT_MADE(whole);
    const QString file = dir.file("growing.ts");
    constexpr double kWrittenAtOpen = 6.0;
    GrowingFile growing(whole, file, kSeconds, kWrittenAtOpen);
    ASSERT_TRUE(growing.made());
    WarningsKept warnings;
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    ASSERT_TRUE(openPaused(player, file));
    const qint64 openedSize = QFileInfo(file).size();
    const double openedLength = player.duration();
    PlayerClock clock;

    for (const double from : {2.0, 3.0}) {
        SCOPED_TRACE(from);
        // The file grows under the player standing.
        const qint64 sizeBefore = QFileInfo(file).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file).size() > sizeBefore; }, 10000))
            << "the file did not grow";
        player.prepareToPlayAt(from);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isReadyAt(from); }, 10000))
            << "the player never said it was ready to start at " << from
            << " s while its file was being written: it stands "
            << (player.isSettled() ? "settled" : "unsettled") << " on frame "
            << numberOfPicture(player.pictureView()->picture());
        ASSERT_FALSE(growing.done())
            << "the film was written to its end before the start: no file grew under it";
        ASSERT_GT(QFileInfo(file).size(), sizeBefore) << "the file did not grow while the player made ready";
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), qRound(from * 25));

        PictureTiming timing(player.pictureView(), [&] { return clock.now(); });
        timing.checkFrames(25.0, numberOfPicture);
        timing.reset();
        const double lengthBefore = player.duration();
        clock.start(from);
        player.playOnClock(clock);
        // Started, its length is what is written by then, where the
        // window's playhead and its end of the film now lie.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.duration() > lengthBefore; }, 10000))
            << "its length stayed " << lengthBefore << " s, what its file held when it was last started";
        // Past the film's end when it was opened, and on.
        const double until = std::max(openedLength, kWrittenAtOpen) + 1.0;
        // (Bound by the film's time to get there, and long after.)
        const int playsForMs = static_cast<int>((until - from) * 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownPlace(player) >= until; }, playsForMs + 15000))
            << "the player did not play on to " << until << " s: it shows frame "
            << numberOfPicture(player.pictureView()->picture()) << " while the clock is at " << clock.now()
            << " s; its file held about " << kWrittenAtOpen << " s when it was opened";
        std::string why;
        EXPECT_TRUE(timing.onTheClock(&why)) << why;
        std::printf("[ figures  ] from %.1f s: %s; its length %.3f s (%.3f s when opened)\n", from,
                    timing.figures().c_str(), player.duration(), openedLength);
        clock.stop();
        player.Stop();
        ASSERT_TRUE(waitPausedSettled(player));
    }
    EXPECT_GT(QFileInfo(file).size(), openedSize);
    // Its file was no other: it was never opened anew, nor did it fail.
    for (const QString& told : warnings.told())
        EXPECT_FALSE(told.contains(QFileInfo(file).fileName())) << told.toStdString();
}
