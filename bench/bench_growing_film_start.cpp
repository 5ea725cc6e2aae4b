// Starts of a film whose file is still being written (a transport stream
// written at about four seconds of film a second), made as the window's
// transport makes them: the player is made ready at the playhead, the
// clock waits for it to say it is ready there (at most 2.5 s, the
// transport's bound, after which the clock runs 0.1 s later all the same),
// then runs, and the player plays on it. Each round pauses, waits for the
// file to grow, and starts again a second further on.
//
// Figures, in ms (median, worst): from the start asked until the view shows
// a picture after the one of the playhead; and how many starts waited out
// the whole bound. Aim: no start waits out the bound; a picture after the
// start within a few hundred ms.
//
// Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_growing_film_start [rounds]
#include "PipelineBench.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/support/GrowingFile.h"
#include "player/support/PlayerFilms.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr double kSeconds = 120.0;
// The transport's bound on a start's wait, and how much later it runs the
// clock after a wait.
constexpr int kMostStartWaitMs = 2500;
constexpr qint64 kStartAfterWaitNs = 100'000'000;

qint64 frameShown(const PipelinePlayer& player) {
    return numberOfPicture(player.pictureView()->picture());
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = benchArgument(argc, argv, 1, 8, 1);
    TempDir dir;
    const QString whole = makeNumberedFilm(dir, "whole.ts", kSeconds, "25", 25);
    if (whole.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    const QString file = dir.file("growing.ts");
    GrowingFile growing(whole, file, kSeconds, 4.0);
    if (!growing.made()) {
        std::fprintf(stderr, "the film could not be written\n");
        return 1;
    }
    PipelinePlayer player(true);
    player.pictureView()->resize(320, 240);
    player.pictureView()->show();
    if (!player.open(file) ||
        !QTest::qWaitFor(
            [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, 15000)) {
        std::fprintf(stderr, "the player did not load the film\n");
        return 1;
    }
    PlayerClock clock;
    std::vector<qint64> took;
    int waitedOut = 0;
    for (int round = 0; round < rounds && !growing.done(); ++round) {
        const double place = 1.0 + round;
        const qint64 size = QFileInfo(file).size();
        if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > size; }, 5000))
            std::printf("the file did not grow before the start at %.1f s\n", place);
        QElapsedTimer start;
        start.start();
        player.prepareToPlayAt(place);
        const bool ready = QTest::qWaitFor([&] { return player.isReadyAt(place); }, kMostStartWaitMs);
        if (!ready)
            ++waitedOut;
        clock.start(place, 1.0, ready ? 0 : kStartAfterWaitNs);
        player.playOnClock(clock);
        const qint64 first = std::llround(place * 25);
        const bool moved = QTest::qWaitFor([&] { return frameShown(player) > first; }, 10000);
        took.push_back(moved ? start.elapsed() : -1);
        std::printf("start at %.1f s: %s, a picture after it in %lld ms\n", place,
                    ready ? "ready" : "waited out the bound", static_cast<long long>(took.back()));
        clock.stop();
        player.Stop();
        if (!QTest::qWaitFor(
                [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, 10000))
            std::printf("the player did not pause after the start at %.1f s\n", place);
    }
    std::sort(took.begin(), took.end());
    if (took.empty())
        return 1;
    std::printf("start to a picture after it: median %lld ms, worst %lld ms; %d of %zu starts waited out the "
                "%d ms bound\n",
                static_cast<long long>(took[took.size() / 2]), static_cast<long long>(took.back()), waitedOut,
                took.size(), kMostStartWaitMs);
    return 0;
}
