// What playing a film in the main window costs the whole program, against a
// plain GStreamer pipeline that decodes the same film and scales it to the
// size of the window's picture: a 1920x1080 25 fps H.264 film with a tone,
// played as a track of the real window (with its waveform, the playhead
// moving over it) for 12 s, then the same 12 s by
// gst-launch-1.0 (playbin, the picture scaled to the view's size into
// ximagesink, the sound into fakesink), alternated five times. Then the
// share of a core the program takes while it stands paused on the film.
// Aims: playing at most 1.3 times the plain pipeline's share; paused at
// most 1 % of a core.
//
// The players are the ones the program makes.
// Run by hand under a display, for example:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_playback_cpu
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "MainWindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>
#include <unistd.h>

namespace {

constexpr double kSeconds = 60.0;
constexpr int kWarmUpMs = 3000;
constexpr int kMeasureMs = 12000;
constexpr int kRounds = 5;

// The CPU seconds a process has used so far (user and system), from
// /proc; a negative number when it cannot be read.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which is in brackets and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// The plain pipeline's share of a core over the measure, after the warm-up.
double plainPipelineShare(const QString& film, const QSize& view) {
    QProcess launch;
    launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launch.setStandardOutputFile(QProcess::nullDevice());
    launch.start(QStringLiteral("gst-launch-1.0"),
                 {QStringLiteral("playbin"), QStringLiteral("uri=") + QUrl::fromLocalFile(film).toString(),
                  QStringLiteral("video-sink=videoscale ! video/x-raw,width=%1,height=%2 ! ximagesink")
                      .arg(view.width())
                      .arg(view.height()),
                  QStringLiteral("audio-sink=fakesink sync=true")});
    if (!launch.waitForStarted(10000))
        return -1.0;
    runEventLoopFor(kWarmUpMs);
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds(launch.processId());
    runEventLoopFor(kMeasureMs);
    const double after = processCpuSeconds(launch.processId());
    const double seconds = wall.nsecsElapsed() / 1e9;
    launch.kill();
    launch.waitForFinished(10000);
    if (before < 0.0 || after < 0.0)
        return -1.0;
    return 100.0 * (after - before) / seconds;
}

// The machine's load averages (1, 5 and 15 minutes), as /proc tells them:
// the shares are fair against each other only on a machine equally busy.
QByteArray machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

// The program's share of a core over the measure.
double programShare(int ms) {
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    runEventLoopFor(ms);
    return 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before) / (wall.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty()) {
        std::fprintf(stderr, "gst-launch-1.0 is not installed (Debian's gstreamer1.0-tools)\n");
        return 1;
    }
    // Without ximagesink the plain pipeline still runs, but its pictures go
    // nowhere: it would neither convert nor scale them, and cost a fraction.
    if (QProcess::execute(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), QStringLiteral("ximagesink")}) !=
        0) {
        std::fprintf(stderr, "GStreamer's ximagesink is not installed (Debian's gstreamer1.0-x)\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString film = folder.filePath(QStringLiteral("film.mp4"));
    const QString length = QString::number(kSeconds);
    if (!runFfmpegForBench({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=" + length, "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=" + length, "-shortest", "-c:v", "libx264", "-preset",
                            "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", film},
                           600000)) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    // With its waveform, so that the playhead moves over the timeline as a
    // user sees it.
    Window1* window = openRealPlayerBenchWindow(film, kSeconds, true);
    if (!window)
        return 1;
    MoviePlayer* primary = window->form().MoviePlayerPrimary;
    window->tracks().LoadTrackIntoWindow1(ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST")),
                                          0.0);
    if (!QTest::qWaitFor([&] { return primary->file() == film && primary->duration() > 0.0 && primary->isSettled(); },
                         30000)) {
        std::fprintf(stderr, "the player did not load the film\n");
        return 1;
    }
    runEventLoopFor(2000); // the track load's own timers
    const QSize view = primary->view()->size();
    std::printf("player: %s, picture %dx%d\n", primary->metaObject()->className(), view.width(), view.height());
    std::printf("%-6s %16s %16s %8s\n", "round", "window % core", "plain % core", "ratio");

    std::printf("load: %s\n", machineLoad().constData());
    double worstRatio = 0.0;
    std::vector<double> ratios;
    for (int round = 1; round <= kRounds; ++round) {
        // Each round plays from the start, so the film never runs out.
        window->transport().UpdateMoviePosition(0.0);
        runEventLoopFor(500);
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(kWarmUpMs);
        const double windowShare = programShare(kMeasureMs);
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(1000);
        const double plainShare = plainPipelineShare(film, view);
        const double ratio = plainShare > 0.0 ? windowShare / plainShare : -1.0;
        worstRatio = std::max(worstRatio, ratio);
        ratios.push_back(ratio);
        std::printf("%-6d %16.1f %16.1f %8.2f\n", round, windowShare, plainShare, ratio);
        std::fflush(stdout);
    }
    runEventLoopFor(2000);
    const double paused = programShare(10000);
    std::sort(ratios.begin(), ratios.end());
    std::printf("worst ratio: %.2f (aim: at most 1.3); median %.2f\n", worstRatio, ratios[ratios.size() / 2]);
    std::printf("load: %s\n", machineLoad().constData());
    std::printf("paused on the film: %.2f %% of a core (aim: at most 1)\n", paused);
    delete window;
    return 0;
}
