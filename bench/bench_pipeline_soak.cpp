// Soaks the pipeline players on one clock, as the window's transport will
// drive them: three films (a 1920x1080 30 fps film with a keyframe every
// 2 s and B-frames, an 854x480 25 fps film, and the first again a second
// behind) through quick play, pause and seek cycles (a start, a stop, a jump
// while stopped, a jump while playing; 30 to 150 ms apart), beside busy
// loops. A thread pings the GUI thread every 5 ms with a queued call (as a
// window manager's _NET_WM_PING does) and times the answers; a 10 ms timer
// on it keeps a beat. Prints, before the cycles (the players standing
// still, the busy loops running) and during them: the largest answer, the
// answers of 50 ms or more, and the timer's largest gap.
// Aim: no answer of 50 ms or more that the players cause: the GUI thread
// never held (asleep with a ping waiting) for 50 ms; the answers with the
// players still are the busy machine's own share.
//
// Run by hand (cycles, then busy loops; 1000 and 8 unless given):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pipeline_soak 1000 8
#include "BusyThreads.h"
#include "PipelineBench.h"
#include "player/PlayerClock.h"
#include "player/support/PlayerSoak.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr double kSeconds = 40.0;

void printProbe(const char* when, const GuiProbe& probe, double seconds) {
    std::printf("%s (%.1f s): largest ping answer %.1f ms; %d of %d answers took 50 ms or more; "
                "largest gap of a 10 ms timer %.1f ms; GUI thread held (asleep with a ping waiting) "
                "%.1f ms at longest\n",
                when, seconds, probe.largestAnswerMs(), probe.answersOver(), probe.answers(),
                probe.largestBeatGapMs(), probe.longestHeldMs());
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int cycles = benchArgument(argc, argv, 1, 1000, 1);
    const int busyLoops = benchArgument(argc, argv, 2, 8, 0);
    QTemporaryDir folder;
    const QString hd = folder.filePath(QStringLiteral("hd.mp4"));
    const QString sd = folder.filePath(QStringLiteral("sd.mp4"));
    if (!makePipelineBenchFilm(hd, QStringLiteral("1920x1080"), QStringLiteral("30"), 60, kSeconds) ||
        !makePipelineBenchFilm(sd, QStringLiteral("854x480"), QStringLiteral("25"), 250, kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    std::vector<SoakPlayer> players;
    for (const auto& [file, offset] : {std::pair{hd, 0.0}, std::pair{sd, 0.0}, std::pair{hd, -1.0}}) {
        SoakPlayer p{std::make_unique<PipelinePlayer>(true), offset};
        p.player->pictureView()->resize(640, 360);
        p.player->pictureView()->show();
        if (!p.player->open(file) || !waitPipelinePaused(*p.player)) {
            std::fprintf(stderr, "a player did not load its film\n");
            return 1;
        }
        players.push_back(std::move(p));
    }
    PlayerClock clock;
    GuiProbe probe(50.0);
    BusyThreads busy(busyLoops);
    std::printf("%d busy loops; %d cycles of three players on one clock\n", busyLoops, cycles);
    QElapsedTimer timer;
    timer.start();
    probe.reset();
    (void)QTest::qWaitFor([&] { return timer.elapsed() >= 5000; }, 6000);
    printProbe("players still", probe, timer.elapsed() / 1000.0);
    timer.restart();
    probe.reset();
    const bool settled = soakOnClock(players, clock, cycles, kSeconds);
    printProbe("quick cycles", probe, timer.elapsed() / 1000.0);
    std::printf("every player settled at the end: %s\n", settled ? "yes" : "NO");
    return settled ? 0 : 1;
}
