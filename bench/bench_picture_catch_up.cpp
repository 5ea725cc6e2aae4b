// The pipeline player's picture after the machine held the whole program
// back: an 854x480 25 fps film plays on a clock, and the program is
// stopped outright for a while (SIGSTOP, then SIGCONT, as an overloaded
// machine or a debugger holds it). The frames due meanwhile come late and
// are dropped; once the program runs again the picture should come back to
// the clock within a few frames, rather than stand on its last frame for as
// long again as it was held. Times, from each place, how long after the
// program ran again the picture was within a frame of the clock (give or
// take the frame on its way): largest and median. Aim: 200 ms or less.
//
// Run by hand (rounds, then the hold in ms; 6 and 400 unless given):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_picture_catch_up 6 400
#include "PipelineBench.h"
#include "player/PlayerClock.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = benchArgument(argc, argv, 1, 6, 1);
    const int holdMs = benchArgument(argc, argv, 2, 400, 1);
    constexpr double kSeconds = 12.0;
    QTemporaryDir folder;
    const QString film = folder.filePath(QStringLiteral("sd.mp4"));
    if (!makePipelineBenchFilm(film, QStringLiteral("854x480"), QStringLiteral("25"), 250, kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    PipelinePlayer player(true);
    player.pictureView()->resize(480, 270);
    if (!player.open(film) || !waitPipelinePaused(player)) {
        std::fprintf(stderr, "the player did not load the film\n");
        return 1;
    }
    PlayerClock clock;
    std::vector<double> catchUpMs;
    int never = 0;
    for (int round = 0; round < rounds; ++round) {
        const double from = round % 2 == 0 ? 1.0 : 5.0;
        clock.start(from);
        player.playOnClock(clock, 0.0);
        if (!waitPlaysInStep(player, 15000) ||
            !QTest::qWaitFor([&] { return clock.now() > from + 0.5; }, 10000)) {
            std::fprintf(stderr, "the film did not play from %.1f s\n", from);
            return 1;
        }
        QProcess holder;
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep %2; kill -CONT %1")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(holdMs / 1000.0)});
        if (!QTest::qWaitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000 + holdMs) ||
            holder.exitCode() != 0) {
            std::fprintf(stderr, "the program could not be held\n");
            return 1;
        }
        QElapsedTimer sinceHeld;
        sinceHeld.start();
        const auto withClock = [&] {
            const qint64 start = player.pictureView()->shownFrameStartUs();
            return start >= 0 && std::fabs(start / 1e6 - clock.now()) < 0.08;
        };
        if (QTest::qWaitFor(withClock, 10000))
            catchUpMs.push_back(sinceHeld.elapsed());
        else
            ++never;
        clock.stop();
        player.Stop();
        if (!waitPipelinePaused(player)) {
            std::fprintf(stderr, "the player did not pause\n");
            return 1;
        }
    }
    std::printf(
        "held %d ms, %d rounds: the picture back with the clock %.0f ms (median) and %.0f ms (largest) "
        "after the program ran again; %d never within 10 s\n",
        holdMs, rounds, medianOf(catchUpMs), quantileOf(catchUpMs, 1.0), never);
    return never == 0 ? 0 : 2;
}
