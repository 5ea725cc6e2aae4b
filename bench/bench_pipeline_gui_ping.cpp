// How long the main window keeps a window manager waiting, on the pipeline
// player: a second X client pings the window (_NET_WM_PING, one ping at a
// time, every 5 ms) and times each answer, first while the window rests
// with the films loaded (the machine's own share of the figure), then
// through quick cycles of a paused jump, play, now and then a jump while
// playing, and pause on a three-film track: a 1080p25 primary (B-frames, a
// keyframe every 2 s), a 640x360 film 3 s ahead and one 6 s behind (it
// begins after the playhead whenever the clock is before 6 s). Busy loops
// run beside it (8 unless told).
//
// Prints, for the rest and the cycles: answers, worst, p99, median, and how
// many took 50 ms or more; each answer of 50 ms or more in the cycles with
// the last action before it; the machine's load. Aim: no answer of 50 ms or
// more in the cycles.
//
// Needs a real X display (xvfb-run) and the xcb platform:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb
//   build-bench/bench/bench_pipeline_gui_ping [cycles] [busy-loops]
// With VARDELOS_BENCH_BACKTRACES set, a watch inside prints the GUI
// thread's stack to stderr while it is held 50 ms, to see which call holds it.
#include "NetWmPing.h"
#include "PlayerFigures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr double kSeconds = 30.0;
constexpr double kHeldMs = 50.0;

// The longest wait for a processor of the threads an answer passed through.
double mostWaiting(const NetWmPingProbe::Answer& a) {
    double most = 0.0;
    for (double w : a.waitingMs)
        most = std::max(most, w);
    return std::min(most, a.ms);
}

// The schedstat of this process's thread of that name; empty for none.
QString threadNamed(const QString& name) {
    for (const QFileInfo& task : QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task.filePath() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name)
            return QStringLiteral("/proc/self/task/%1/schedstat").arg(task.fileName());
    }
    return {};
}

// The schedstat of the X server of this display (an Xvfb), when it runs
// here; empty otherwise.
QString xServer() {
    const QString display = qEnvironmentVariable("DISPLAY");
    for (const QFileInfo& process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(process.filePath() + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !QString::fromLatin1(comm.readAll()).startsWith(QLatin1String("Xvfb")))
            continue;
        QFile cmdline(process.filePath() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(display.toLatin1()))
            return process.filePath() + QStringLiteral("/schedstat");
    }
    return {};
}

void printAnswers(const char* what, const std::vector<NetWmPingProbe::Answer>& answers) {
    std::vector<double> ms;
    for (const auto& a : answers)
        ms.push_back(a.ms);
    const auto held = std::count_if(ms.begin(), ms.end(), [](double v) { return v >= kHeldMs; });
    // The part of the held answers the GUI thread spent ready to run but
    // waiting for a processor (the machine's share), and the rest.
    double waiting = 0.0;
    double heldTotal = 0.0;
    double worstRest = 0.0;
    for (const auto& a : answers) {
        if (a.ms < kHeldMs)
            continue;
        heldTotal += a.ms;
        const double most = mostWaiting(a);
        waiting += most;
        worstRest = std::max(worstRest, a.ms - most);
    }
    std::printf("%-8s answers %6zu  worst %7.1f ms  p99 %6.1f ms  median %5.1f ms  >= 50 ms: %lld (of their %.0f "
                "ms, %.0f waiting for a processor; worst answer less the longest wait %.0f ms)\n",
                what, ms.size(), figureWorst(ms), figureQuantile(ms, 0.99), figureQuantile(ms, 0.5),
                static_cast<long long>(held), heldTotal, waiting, worstRest);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int cycles = benchArgument(argc, argv, 1, 1000, 1);
    const int busy = benchArgument(argc, argv, 2, 8, 0);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run on an X display with QT_QPA_PLATFORM=xcb (the ping needs a window manager's "
                             "view of the window)\n");
        return 1;
    }
    QTemporaryDir folder;
    Window1* w = openThreeFilmsWindow(folder.path(), kSeconds);
    if (!w)
        return 1;
    if (!QTest::qWaitForWindowExposed(w, 10000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    Window1State& s = w->state();
    Window1Transport& transport = w->transport();
    runEventLoopFor(1000);

    NetWmPingProbe probe(static_cast<quint32>(w->winId()));
    if (!probe.isReady()) {
        std::fprintf(stderr, "the ping probe: %s\n", qPrintable(probe.error()));
        return 1;
    }
    // The threads an answer passes through: Qt's X event reader, the GUI
    // thread (the main thread: its id is the process's), and the X server.
    const QStringList watched{threadNamed(QStringLiteral("QXcbEventQueue")),
                              QStringLiteral("/proc/self/task/%1/schedstat").arg(getpid()), xServer()};
    for (const QString& path : watched)
        probe.watchThread(path);
    std::printf("watched for their wait for a processor: %s\n", qPrintable(watched.join(QStringLiteral(", "))));
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    runEventLoopFor(2000);

    // The window at rest: what the machine alone holds it.
    probe.start();
    runEventLoopFor(10000);
    probe.stop();
    const auto atRest = probe.answers();
    probe.clear();

    std::unique_ptr<GuiStallWatch> watch;
    if (qEnvironmentVariableIsSet("VARDELOS_BENCH_BACKTRACES"))
        watch = std::make_unique<GuiStallWatch>(kHeldMs, true);
    struct Action {
        double at;
        int cycle;
        const char* what;
    };
    std::vector<Action> actions;
    const auto act = [&](int cycle, const char* what) { actions.push_back({probe.now(), cycle, what}); };
    QRandomGenerator random(42);
    const auto place = [&] { return ModuleGlobal::RoundToFrame(0.5 + random.bounded(kSeconds - 6.0), 25); };
    int stillClock = 0;
    QElapsedTimer timer;
    timer.start();
    probe.start();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        act(cycle, "paused jump");
        transport.UpdateMoviePosition(place());
        runEventLoopFor(static_cast<int>(random.bounded(20, 80)));
        const double from = s.mPlayheadPositionInSeconds;
        act(cycle, "play");
        transport.TransportController(ModuleGlobal::TransportControlPlay);
        runEventLoopFor(static_cast<int>(random.bounded(60, 200)));
        if (cycle % 3 == 2) {
            act(cycle, "jump while playing");
            transport.UpdateMoviePosition(place());
            runEventLoopFor(static_cast<int>(random.bounded(40, 150)));
        }
        if (s.mPlayheadPositionInSeconds == from)
            ++stillClock;
        act(cycle, "pause");
        transport.TransportController(ModuleGlobal::TransportControlPause);
        runEventLoopFor(static_cast<int>(random.bounded(20, 80)));
    }
    probe.stop();
    watch.reset();
    const auto inCycles = probe.answers();
    const double took = timer.elapsed() / 1000.0;
    const QString loadAfter = machineLoad();

    std::printf("GUI thread by _NET_WM_PING (pipeline player), %d busy loops beside; %s before, %s after\n",
                loops.count(), qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("%d quick cycles (paused jump, play, a jump while playing every third, pause) on a three-film "
                "track in %.0f s; the clock had not moved at %d pauses\n",
                cycles, took, stillClock);
    printAnswers("at rest", atRest);
    printAnswers("cycles", inCycles);
    {
        // The line of bench/player-figures.sh's table: the longest hold in
        // the cycles, beside the longest at rest (the machine's own share).
        std::vector<double> cyclesMs;
        std::vector<double> restMs;
        for (const auto& a : inCycles)
            cyclesMs.push_back(a.ms);
        for (const auto& a : atRest)
            restMs.push_back(a.ms);
        std::printf("@figure gui-hold|%.0f ms (p99 %.0f ms; at rest %.0f ms)|%.0f\n", figureWorst(cyclesMs),
                    figureQuantile(cyclesMs, 0.99), figureWorst(restMs), figureWorst(cyclesMs));
    }
    for (const auto& a : inCycles) {
        if (a.ms < kHeldMs)
            continue;
        const Action* last = nullptr;
        for (const Action& action : actions)
            if (action.at <= a.atSec)
                last = &action;
        QStringList waits;
        for (double wait : a.waitingMs)
            waits << QString::number(wait, 'f', 0);
        std::printf("  held %.0f ms (waiting for a processor: X reader, GUI, X server %s ms) at %.3f s, %s\n", a.ms,
                    qPrintable(waits.join(QStringLiteral(", "))), a.atSec,
                    last ? qPrintable(QStringLiteral("%1 ms after the %2 of cycle %3")
                                          .arg((a.atSec - last->at) * 1000.0, 0, 'f', 0)
                                          .arg(QString::fromLatin1(last->what))
                                          .arg(last->cycle))
                         : "before the first action");
    }
    transport.TransportController(ModuleGlobal::TransportControlPause);
    delete w;
    return 0;
}
