// How long the GUI thread is held while a player recovers from a stream
// that GStreamer itself has stopped, playing. The stream stops at real
// damage: a 320x240 25 fps H.264 clip whose one frame, at 6 s, is listed
// with a size no sample can have, so that GStreamer's MP4 reader stops the
// stream with an error when it reads it, and the player opens the file
// again past it. A watch on the GUI thread notes every time it did not
// answer for 20 ms or more; the longest such hold from the start of the
// recovery until the player has recovered is printed for each break, and
// the longest of all. With VARDELOS_BENCH_BACKTRACES set, the GUI thread's
// stack is printed to stderr while it is held.
// Aim: no hold over 100 ms.
//
// Run by hand, for example (the argument is the number of breaks):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_recovery_hold 10
#include "MainWindowBench.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "player/PipelinePlayer.h"
#include "player/support/PlayerWaits.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int breaks = benchArgument(argc, argv, 1, 10, 1);
    constexpr double kDamageAt = 6.0;
    TempDir folder;
    const QString clip = makeClipDamagedAt(folder, QStringLiteral("damaged.mp4"), 12.0, kDamageAt);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    PipelinePlayer player(true);
    player.view()->resize(320, 240);
    player.view()->show();
    player.open(clip, 12.0);
    if (!QTest::qWaitFor([&] { return showsItsFile(player) && player.isSettled(); }, 60000)) {
        std::fprintf(stderr, "the player did not load the clip\n");
        return 1;
    }
    int recoveries = 0;
    QObject::connect(&player, &MoviePlayer::recovered, [&] { ++recoveries; });
    GuiStallWatch watch(20, qEnvironmentVariableIsSet("VARDELOS_BENCH_BACKTRACES"));
    double longest = 0.0;
    int done = 0;
    for (int b = 0; b < breaks; ++b) {
        // Opened anew, so that each break is the first.
        player.open(clip, 12.0);
        player.setPosition(kDamageAt - 4.0);
        player.Play();
        if (!waitPlaysInStep(player, 30000))
            continue;
        const int recoveriesBefore = recoveries;
        // The reader reaches the damage a few seconds before it is shown:
        // the player sets out to open its file anew.
        bool broke = false;
        const QMetaObject::Connection breaks = QObject::connect(&player, &MoviePlayer::changed, [&] {
            broke = broke || player.state() == PipelinePlayer::State::Loading;
        });
        const bool brokeInTime = QTest::qWaitFor([&] { return broke; }, 10000);
        QObject::disconnect(breaks);
        if (!brokeInTime) {
            std::printf("break %d: the stream did not break\n", b);
            player.Stop();
            continue;
        }
        const double from = watch.now();
        if (!QTest::qWaitFor([&] { return recoveries > recoveriesBefore && player.isSettled(); }, 30000)) {
            std::printf("break %d: the player did not recover\n", b);
            player.Stop();
            continue;
        }
        const double until = watch.now();
        double held = 0.0;
        for (const GuiStallWatch::Stall& stall : watch.stalls())
            if (stall.atSec + stall.ms / 1000.0 >= from && stall.atSec <= until)
                held = std::max(held, stall.ms);
        std::printf("break %d: recovered in %.0f ms, the GUI thread held at most %.0f ms\n", b,
                    (until - from) * 1000.0, held);
        longest = std::max(longest, held);
        ++done;
        player.Stop();
    }
    std::printf("%d breaks recovered of %d; longest hold of the GUI thread in a recovery: %.0f ms (goal: 100)\n",
                done, breaks, longest);
    return longest <= 100.0 && done == breaks ? 0 : 1;
}
