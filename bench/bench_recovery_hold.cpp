// How long the GUI thread is held while a player recovers from a stream
// that GStreamer itself has stopped, on a 1920x1080 25 fps H.264 clip with
// a keyframe every 10 s, playing. The stream is stopped the way a very busy
// machine stops it: the frames' thread takes one frame over for longer
// than Qt's renderer waits for it (300 ms), and the renderer answers the
// decoder with an error ("Internal data stream error"). A watch on the
// GUI thread notes every time it did not answer for 20 ms or more; the
// longest such hold from the error until the player has recovered is
// printed for each break, and the longest of all. With
// VARDELOS_BENCH_BACKTRACES set, the GUI thread's stack is printed to
// stderr while it is held.
// Aim: no hold over 100 ms.
//
// Run by hand, for example (the argument is the number of breaks):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_recovery_hold 10
#include "MainWindowBench.h"
#include "core/global/SystemLog.h"
#include "mainwindow/frame/QtMoviePlayer.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int breaks = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("hd.mp4"));
    if (!makeLongGopClipForBench(clip, QStringLiteral("1920x1080"), 60.0)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    QtMoviePlayer player(true);
    player.open(clip, 60.0);
    if (!QTest::qWaitFor([&] { return player.isLoaded() && player.isSettled(); }, 60000)) {
        std::fprintf(stderr, "the player did not load the clip\n");
        return 1;
    }
    int errors = 0;
    SystemLog::setSink([&](const QString& line) {
        if (line.contains(QStringLiteral(" reported an error: ")))
            ++errors;
    });
    int recoveries = 0;
    QObject::connect(&player, &MoviePlayer::recovered, [&] { ++recoveries; });
    GuiStallWatch watch(20, qEnvironmentVariableIsSet("VARDELOS_BENCH_BACKTRACES"));
    double longest = 0.0;
    int done = 0;
    for (int b = 0; b < breaks; ++b) {
        // Opened anew, so that each break is the first.
        player.open(clip, 60.0);
        player.setPosition(2.0 + 4.0 * (b % 10));
        player.Play();
        if (!QTest::qWaitFor([&] { return player.isSettled() && player.isPlaying(); }, 30000))
            continue;
        runEventLoopFor(300);
        const int errorsBefore = errors;
        const int recoveriesBefore = recoveries;
        // The next frame is held on the frames' thread past the renderer's wait.
        QVideoSink* sink = player.mediaPlayer().videoSink();
        auto once = std::make_shared<std::atomic<bool>>(true);
        const QMetaObject::Connection hold = QObject::connect(
            sink, &QVideoSink::videoFrameChanged, sink,
            [once](const QVideoFrame&) {
                if (once->exchange(false))
                    QThread::msleep(500);
            },
            Qt::DirectConnection);
        if (!QTest::qWaitFor([&] { return errors > errorsBefore; }, 10000)) {
            QObject::disconnect(hold);
            std::printf("break %d: the stream did not break\n", b);
            player.Stop();
            continue;
        }
        const double from = watch.now();
        if (!QTest::qWaitFor([&] { return recoveries > recoveriesBefore && player.isSettled(); }, 30000)) {
            std::printf("break %d: the player did not recover\n", b);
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
    SystemLog::setSink(nullptr);
    return longest <= 100.0 && done == breaks ? 0 : 1;
}
