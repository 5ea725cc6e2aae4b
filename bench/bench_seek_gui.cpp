// How long the main window's GUI thread stops answering while the user
// steps through a long-GOP video: a 1920x1080 25 fps H.264 clip with a
// keyframe every 10 s, on the real window and players (GStreamer). Each
// round presses Right 20 times 40 ms apart, then Space (play), then Right
// 20 times again while playing, then Space (pause), then one step far from
// the keyframe and at once a change to another track; each is a phase. A
// 5 ms heartbeat timer measures the longest time the event loop did not
// run in each phase.
// Aim: at most 100 ms. Also prints where the steps left the primary player
// against where they should have (stepping is frame-exact).
//
// Run by hand under a display, for example:
//   xvfb-run -a build/bench/bench_seek_gui
// With VARDELOS_BENCH_SLOW_EVENT_MS set, every event whose delivery took
// at least that long is printed to stderr (receiver, its class and the
// event's type), to see where a long pause comes from.
#include "core/global/ModuleGlobal.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/transport/Window1Transport.h"
#include "MainWindowBench.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double kSeconds = 40.0;
constexpr int kRounds = 5;
constexpr int kPresses = 20;
constexpr int kPressGapMs = 40;

bool makeClip(const QString& out) {
    const QString length = QString::number(kSeconds);
    return runFfmpegForBench({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=" + length, "-f", "lavfi",
                              "-i", "sine=frequency=440:duration=" + length, "-c:v", "libx264", "-preset", "veryfast",
                              "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a",
                              "aac", "-shortest", out},
                             300000);
}

// Presses a key a number of times, each from the event loop, a gap apart.
void pressKeys(QWidget* window, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(window, key);
        runEventLoopFor(kPressGapMs);
    }
}

// Times the delivery of each outermost event when asked to.
class TimingApplication : public QApplication {
public:
    TimingApplication(int& argc, char** argv) : QApplication(argc, argv) {
        const QByteArray limit = qgetenv("VARDELOS_BENCH_SLOW_EVENT_MS");
        m_slowMs = limit.isEmpty() ? -1 : limit.toInt();
    }
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_slowMs < 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer took;
        took.start();
        const int type = event->type();
        const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
        const QString name = receiver->objectName();
        const char* kind = receiver->metaObject()->className();
        const QObject* parent = receiver->parent();
        const char* parentKind = parent ? parent->metaObject()->className() : "-";
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ms = took.elapsed();
        if (ms >= m_slowMs)
            std::fprintf(stderr, "slow event: %lld ms, type %d (key %x), to %s \"%s\" (in %s)\n",
                         static_cast<long long>(ms), type, key, kind, qPrintable(name), parentKind);
        return result;
    }

private:
    int m_slowMs = -1;
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    TimingApplication app(argc, argv);
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("hd.mp4"));
    if (!makeClip(clip)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});
    // Two tracks of the same clip, to change tracks while a seek is under way.
    const qint64 tracks[] = {addBenchTrack(clip, kSeconds), addBenchTrack(clip, kSeconds)};
    Window1* window = Window1::instance();
    window->show();
    auto* primary = qobject_cast<PipelinePlayer*>(window->form().MoviePlayerPrimary);
    if (!primary || !QTest::qWaitFor([&] { return showsItsFile(*primary); }, 30000)) {
        std::fprintf(stderr, "the player did not load the clip\n");
        return 1;
    }
    runEventLoopFor(2000); // the track load's own timers
    Window1State& state = window->state();

    Heartbeat beat;
    double worst = 0.0;
    std::printf("longest time the GUI thread did not run its event loop (ms)\n");
    std::printf("%5s %10s %10s %16s %10s %12s %12s %12s\n", "round", "steps", "play", "steps playing", "pause",
                "track change", "stepped to", "should be");
    for (int round = 1; round <= kRounds; ++round) {
        window->transport().TransportController(ModuleGlobal::TransportControlSkipToStart);
        runEventLoopFor(2500);

        beat.reset();
        pressKeys(window, Qt::Key_Right, kPresses);
        const double steps = beat.longestMs();
        const double shouldBe = state.mPlayheadPositionInSeconds;
        // Where the player stands once its seeks have landed.
        const bool landed = QTest::qWaitFor([&] { return primary->isSettled(); }, 10000);
        runEventLoopFor(200);
        const double steppedTo = landed ? primary->position() : -1.0;

        beat.reset();
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(1500);
        const double play = beat.longestMs();

        beat.reset();
        pressKeys(window, Qt::Key_Right, kPresses);
        runEventLoopFor(500);
        const double stepsPlaying = beat.longestMs();

        beat.reset();
        QTest::keyClick(window, Qt::Key_Space);
        runEventLoopFor(1000);
        const double pause = beat.longestMs();

        // A step far from the keyframe, and at once the other track.
        window->transport().UpdateMoviePosition(9.5);
        beat.reset();
        QTest::keyClick(window, Qt::Key_Right);
        window->tracks().LoadTrackIntoWindow1(tracks[round % 2], 0.0);
        runEventLoopFor(1500);
        const double change = beat.longestMs();

        worst = std::max({worst, steps, play, stepsPlaying, pause, change});
        std::printf("%5d %10.0f %10.0f %16.0f %10.0f %12.0f %12.3f %12.3f\n", round, steps, play, stepsPlaying,
                    pause, change, steppedTo, shouldBe);
        std::fflush(stdout);
    }
    std::printf("longest of all: %.0f ms (aim: at most 100 ms)\n", worst);
    delete window;
    return 0;
}
