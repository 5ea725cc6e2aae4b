// Paused seeks of the pipeline player on a 1920x1080 25 fps film with a
// keyframe every 2 s and B-frames, its picture made at 960x540:
// - paused seeks to places over the film, one after the other, each timed
//   from the request until the player has settled with the picture of the
//   place drawn (its frame's span holds the place): median, 90th
//   percentile, largest. Aim: median 150 ms or less.
// - Right held down: a step of one frame every 40 ms (25 a second) for 4 s
//   from a few places, a step while a seek is under way replacing the one
//   that waits. Counts the steps after which a new picture was drawn
//   before the next step, and how far the picture is behind the last step
//   when the key is let go. Aim: a new picture for most steps.
// Optional busy loops beside it.
//
// Run by hand (seeks, then busy loops; 40 and 0 unless given):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pipeline_seek 40 8
#include "BusyThreads.h"
#include "PipelineBench.h"
#include "player/support/PlayerSoak.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kSeconds = 30.0;
constexpr double kFrame = 1.0 / 25.0;

bool showsPlace(const PipelinePlayer& player, double place) {
    const PictureView* view = player.pictureView();
    const qint64 start = view->shownFrameStartUs();
    return start >= 0 && start <= place * 1e6 + 1 && start + view->shownFrameDurationUs() > place * 1e6 - 1;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seeks = benchArgument(argc, argv, 1, 40, 1);
    const int busyLoops = benchArgument(argc, argv, 2, 0, 0);
    QTemporaryDir folder;
    const QString film = folder.filePath(QStringLiteral("hd.mp4"));
    if (!makePipelineBenchFilm(film, QStringLiteral("1920x1080"), QStringLiteral("25"), 50, kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    PipelinePlayer player(true);
    player.pictureView()->resize(960, 540);
    player.pictureView()->show();
    if (!player.open(film) || !waitPipelinePaused(player)) {
        std::fprintf(stderr, "the player did not load the film\n");
        return 1;
    }
    BusyThreads busy(busyLoops);
    std::printf("%d busy loops\n", busyLoops);
    QRandomGenerator random(7);
    std::vector<double> took;
    int missed = 0;
    for (int i = 0; i < seeks; ++i) {
        const double place = std::floor(random.bounded(kSeconds - 1.0) / kFrame) * kFrame + kFrame / 2;
        QElapsedTimer timer;
        timer.start();
        player.setPosition(place);
        if (!QTest::qWaitFor([&] { return player.isSettled() && showsPlace(player, place); }, 10000)) {
            ++missed;
            continue;
        }
        took.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("paused seeks: %zu; median %.0f ms, 90th percentile %.0f ms, largest %.0f ms; %d without the "
                "picture of their place within 10 s\n",
                took.size(), medianOf(took), quantileOf(took, 0.9), quantileOf(took, 1.0), missed);

    int steps = 0;
    int stepsWithPicture = 0;
    std::vector<double> behind;
    for (const double from : {3.02, 11.5, 19.9}) {
        player.setPosition(from);
        waitPipelinePaused(player);
        double place = from;
        for (int i = 0; i < 100; ++i) {
            place += kFrame;
            const int before = player.pictureView()->picturesShown();
            const qint64 shownBefore = player.pictureView()->shownFrameStartUs();
            player.setPosition(place);
            QElapsedTimer key;
            key.start();
            (void)QTest::qWaitFor([&] { return key.elapsed() >= 40; }, 1000);
            ++steps;
            if (player.pictureView()->picturesShown() > before &&
                player.pictureView()->shownFrameStartUs() != shownBefore)
                ++stepsWithPicture;
        }
        behind.push_back(place - player.pictureView()->shownFrameStartUs() / 1e6);
        waitPipelinePaused(player);
    }
    std::printf("Right held (25 steps a second): a new picture after %d of %d steps (%.0f%%); the picture %.0f ms "
                "behind the last step at worst when let go\n",
                stepsWithPicture, steps, 100.0 * stepsWithPicture / steps, quantileOf(behind, 1.0) * 1000);
    return 0;
}
