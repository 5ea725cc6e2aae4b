// What playing video costs the main window's GUI thread, by the format the
// decoder hands over: 1920x1080 25 fps clips in ProRes 422, H.264 4:2:2,
// 10-bit H.264 and 4:2:0 H.264 (each with a tone), played one after the
// other as tracks of the real window on the real players (GStreamer). For
// each, prints the share of one core the GUI thread and the whole program
// use over 12 s of playing, and the longest time the GUI thread did not
// run its event loop meanwhile. Aim: every format within 2 points of the
// 4:2:0 clip's GUI-thread share (the pictures are made off the GUI thread
// whatever the format).
//
// Run by hand under a display, for example:
//   xvfb-run -a build/bench/bench_video_formats
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "MainWindowBench.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSeconds = 30.0;
constexpr int kWarmUpMs = 3000;
constexpr int kMeasureMs = 12000;

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString length = QString::number(kSeconds);
    const QStringList source{"-f",
                             "lavfi",
                             "-i",
                             "testsrc=size=1920x1080:rate=25:duration=" + length,
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:duration=" + length,
                             "-shortest"};
    const struct {
        const char* name;
        const char* file;
        QStringList codec;
    } clips[] = {
        {"H.264 4:2:0", "h264-420.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"ProRes 422", "prores-422.mov", {"-c:v", "prores_ks", "-profile:v", "2", "-c:a", "pcm_s16le"}},
        {"H.264 4:2:2", "h264-422.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv422p", "-c:a", "aac"}},
        {"H.264 10-bit", "h264-10bit.mp4",
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p10le", "-c:a", "aac"}},
    };
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});
    QList<qint64> tracks;
    for (const auto& clip : clips) {
        const QString file = folder.filePath(QString::fromLatin1(clip.file));
        if (!runFfmpegForBench(source + clip.codec + QStringList{file}, 600000)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", clip.file);
            return 1;
        }
        tracks.append(addBenchTrack(file, kSeconds));
    }
    Window1* window = Window1::instance();
    window->show();
    auto* primary = qobject_cast<PipelinePlayer*>(window->form().MoviePlayerPrimary);
    if (!primary)
        return 1;

    Heartbeat beat;
    std::printf("%-14s %14s %14s %16s\n", "clip", "GUI thread %", "% of a core", "longest stall ms");
    double reference = -1.0;
    double worstGap = 0.0;
    for (int i = 0; i < tracks.size(); ++i) {
        window->tracks().LoadTrackIntoWindow1(tracks[i], 0.0);
        const QString file = folder.filePath(QString::fromLatin1(clips[i].file));
        if (!QTest::qWaitFor([&] { return showsItsFile(*primary) && primary->file() == file; }, 30000)) {
            std::fprintf(stderr, "the player did not load %s\n", clips[i].file);
            return 1;
        }
        runEventLoopFor(2000); // the track load's own timers
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(kWarmUpMs);

        beat.reset();
        QElapsedTimer wall;
        wall.start();
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        runEventLoopFor(kMeasureMs);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double guiShare = 100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui) / seconds;
        const double processShare = 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / seconds;
        const double stall = beat.longestMs();
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(1000);

        if (reference < 0.0)
            reference = guiShare;
        else
            worstGap = std::max(worstGap, guiShare - reference);
        std::printf("%-14s %14.2f %14.2f %16.0f\n", clips[i].name, guiShare, processShare, stall);
        std::fflush(stdout);
    }
    std::printf("most GUI-thread share above the 4:2:0 clip: %.2f points (aim: at most 2)\n", worstGap);
    delete window;
    return 0;
}
