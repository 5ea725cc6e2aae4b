// What the main window costs at rest on the real players (GStreamer): a
// project of one track, an audio track (a WAV tone) and then a video track
// (a 1080p H.264 clip with sound), loaded, paused and left alone. Prints
// the share of one core the whole program and its GUI thread use over 20 s
// (or the seconds given), how many times each kind of widget was painted
// meanwhile, and which timers woke the GUI thread how often. Aim: at most
// 1 % of a core, and no paint at all (nothing changes at rest).
//
// Run by hand under a display, for example:
//   xvfb-run -a build/bench/bench_window_rest 60
#include "core/database/ModuleDatabase.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "MainWindowBench.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSeconds = 60.0;

bool runFfmpeg(const QStringList& arguments) {
    return runFfmpegForBench(arguments, 120000);
}

// Counts the paints of each widget, the drawings of the video surfaces
// (windows of their own that draw on request), the timer events of each
// object, named when printed (the window's own timers are counted by their
// actions, see below: their QTimers have no names), and the wake-ups of
// the GUI thread for timers (timer events more than a millisecond apart).
class PaintCounter : public QObject {
public:
    static QByteArray nameOf(const QObject* object) {
        return QByteArray(object->metaObject()->className()) + ' ' + object->objectName().toUtf8();
    }
    QMap<QString, int> paints;
    QHash<const QObject*, int> ticks;
    // Taken at an object's first tick: a single-shot timer is gone by the print.
    QHash<const QObject*, QByteArray> names;
    int wakeUps = 0;
    QElapsedTimer sinceTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            if (++ticks[watched] == 1)
                names[watched] = nameOf(watched);
            if (!sinceTimer.isValid() || sinceTimer.nsecsElapsed() > 1000000)
                ++wakeUps;
            sinceTimer.start();
        }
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
    const int idleMs = 1000 * benchArgument(argc, argv, 1, 20, 1);
    QTemporaryDir folder;
    const QString length = QString::number(kSeconds);
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    if (!runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=" + length, tone}) ||
        !runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=" + length, "-f", "lavfi", "-i",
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
        if (!primary || !QTest::qWaitFor([&] { return showsItsFile(*primary); }, 20000)) {
            std::fprintf(stderr, "the player did not load %s\n", qPrintable(track.file));
            return 1;
        }
        for (ModeTimer* timer : window->findChildren<ModeTimer*>())
            QObject::connect(timer, &ModeTimer::Action, &counter, [&counter, timer] {
                if (++counter.ticks[timer] == 1)
                    counter.names[timer] = PaintCounter::nameOf(timer);
            });
        // The track load's own timers and the first paints.
        runEventLoopFor(3000);

        counter.paints.clear();
        counter.ticks.clear();
        counter.names.clear();
        counter.wakeUps = 0;
        QElapsedTimer wall;
        wall.start();
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        runEventLoopFor(idleMs);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double processShare = 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / seconds;
        const double guiShare = 100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui) / seconds;
        int paints = 0;
        for (int n : std::as_const(counter.paints))
            paints += n;
        std::printf("%-6s %14.2f %14.2f %8d\n", track.name, processShare, guiShare, paints);
        for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it)
            std::printf("         %6d  %s\n", it.value(), qPrintable(it.key()));
        std::printf("         %6.1f  wake-ups for timers a second; timer events a second:\n",
                    counter.wakeUps / seconds);
        for (auto it = counter.ticks.cbegin(); it != counter.ticks.cend(); ++it)
            std::printf("         %6.1f  %s\n", it.value() / seconds, counter.names.value(it.key()).constData());
        std::fflush(stdout);
        delete window;
    }
    return 0;
}
