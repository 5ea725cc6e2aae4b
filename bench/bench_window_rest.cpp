// What the main window costs at rest on the real players (GStreamer): a
// project of one track, an audio track (a WAV tone) and then a video track
// (an H.264 clip with sound), loaded, paused and left alone. Prints the
// share of one core the whole program and its GUI thread use over 20 s,
// and how many times each kind of widget was painted meanwhile. Aim: at
// most 1 % of a core, and no paint at all (nothing changes at rest).
//
// Run by hand under a display, for example:
//   xvfb-run -a build/bench/bench_window_rest
#include "core/database/ModuleDatabase.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "MainWindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSeconds = 60.0;
constexpr int kIdleMs = 20000;

bool runFfmpeg(const QStringList& arguments) {
    return runFfmpegForBench(arguments, 120000);
}

// Counts the paints of each widget, and the drawings of the video
// surfaces (windows of their own that draw on request).
class PaintCounter : public QObject {
public:
    QMap<QString, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool widgetPaint = event->type() == QEvent::Paint && watched->isWidgetType();
        const bool surfaceDrawing = event->type() == QEvent::UpdateRequest && watched->isWindowType() &&
                                    !watched->inherits("QWidgetWindow");
        if (widgetPaint || surfaceDrawing) {
            const QString name = watched->objectName();
            ++paints[QString::fromLatin1(watched->metaObject()->className()) +
                     (name.isEmpty() ? QString() : QLatin1Char(' ') + name)];
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString length = QString::number(kSeconds);
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    if (!runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=" + length, tone}) ||
        !runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=" + length, "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=" + length, "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip})) {
        std::fprintf(stderr, "ffmpeg could not make the media\n");
        return 1;
    }
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});

    PaintCounter counter;
    app.installEventFilter(&counter);
    std::printf("%-6s %14s %14s %8s\n", "track", "% of a core", "GUI thread %", "paints");
    const struct {
        const char* name;
        QString file;
    } tracks[] = {{"audio", tone}, {"video", clip}};
    for (const auto& track : tracks) {
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        addBenchTrack(track.file, kSeconds);
        Window1* window = Window1::instance();
        window->show();
        auto* primary = qobject_cast<PipelinePlayer*>(window->form().MoviePlayerPrimary);
        if (!primary || !QTest::qWaitFor([&] { return primary->isLoaded(); }, 20000)) {
            std::fprintf(stderr, "the player did not load %s\n", qPrintable(track.file));
            return 1;
        }
        // The track load's own timers and the first paints.
        runEventLoopFor(3000);

        counter.paints.clear();
        QElapsedTimer wall;
        wall.start();
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        runEventLoopFor(kIdleMs);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double processShare = 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / seconds;
        const double guiShare = 100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui) / seconds;
        int paints = 0;
        for (int n : std::as_const(counter.paints))
            paints += n;
        std::printf("%-6s %14.2f %14.2f %8d\n", track.name, processShare, guiShare, paints);
        for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it)
            std::printf("         %6d  %s\n", it.value(), qPrintable(it.key()));
        std::fflush(stdout);
        delete window;
    }
    return 0;
}
