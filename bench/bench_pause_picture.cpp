// What the picture shows when playback is paused: the clock stops on the
// nearest frame and the players go back to it. A 1920x1080 H.264 clip at
// 24, 25 or 30 fps with a keyframe every 10 s (so a seek decodes up to ten
// seconds of pictures), whose middle tells its frame, on the real window
// and players (GStreamer), on a track of the clip's frame rate. Each round
// plays from a place for a while, at the rate given, and pauses; the round
// records the pictures the view shows from the pause on. The clock's frame
// is the frame of the film that holds the place the clock stops on (at 24
// and 30 fps most frames start between two milliseconds).
// Prints, over the rounds: from how long after the pause on the view showed
// the clock's frame and no other (median and longest), how long the player's own seek back
// to it took, and in how many rounds the view showed another frame after
// the pause (a frame past the clock that the pause brings).
// Aim: the clock's frame at once (well under the player's seek), no other.
//
// Run by hand, for example:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pause_picture [rounds] [fps] [rate]
#include "MainWindowBench.h"
#include "core/global/ModuleGlobal.h"
#include "player/PipelinePlayer.h"
#include "player/PictureView.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "model/Track.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/transport/Window1Transport.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kSeconds = 40.0;

bool makeClip(const QString& out, int fps) {
    const QString length = QString::number(kSeconds);
    const QString rate = QString::number(fps);
    return runFfmpegForBench(
        {"-f",
         "lavfi",
         "-i",
         "testsrc=size=1920x1080:rate=" + rate + ":duration=" + length,
         "-f",
         "lavfi",
         "-i",
         "color=c=black:size=160x160:rate=" + rate + ":duration=" + length +
             ",geq=lum='16+4*mod(N,50)':cb=128:cr=128",
         "-filter_complex",
         "[0:v][1:v]overlay=(W-w)/2:(H-h)/2",
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-g",
         QString::number(10 * fps),
         "-keyint_min",
         QString::number(10 * fps),
         "-sc_threshold",
         "0",
         "-pix_fmt",
         "yuv420p",
         out},
        600000);
}

double median(std::vector<double> values) {
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int fps = argc > 2 ? std::clamp(atoi(argv[2]), 1, 120) : 25;
    const double rate = argc > 3 ? std::clamp(atof(argv[3]), 0.25, 4.0) : 1.0;
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("hd.mp4"));
    if (!makeClip(clip, fps)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    Window1* window = openRealPlayerBenchWindow(clip, kSeconds);
    if (!window)
        return 1;
    auto* primary = qobject_cast<PipelinePlayer*>(window->form().MoviePlayerPrimary);
    if (!primary || !QTest::qWaitFor([&] { return showsItsFile(*primary); }, 30000)) {
        std::fprintf(stderr, "the player did not load the clip\n");
        return 1;
    }
    runEventLoopFor(2000); // the track load's own timers
    window->state().LoadedTrack->tcFrameRate = fps;
    window->form().RateCtrlSlider->setValue(static_cast<int>(std::lround(rate * 100.0)));
    std::printf("%d fps on a track of %d frames a second, played at %gx\n", fps, fps, window->state().mRate);
    PictureView* view = primary->pictureView();
    Window1State& state = window->state();
    Window1Transport& transport = window->transport();

    QElapsedTimer sincePause;
    bool recording = false;
    struct Shown {
        qint64 ms;
        QImage picture;
    };
    std::vector<Shown> shown;
    QObject::connect(view, &PictureView::pictureShown, view, [&] {
        if (recording)
            shown.push_back({sincePause.elapsed(), view->picture()});
    });

    std::vector<double> toClockFrame;
    std::vector<double> seekBack;
    int otherFrames = 0;
    int never = 0;
    for (int round = 0; round < rounds; ++round) {
        const double from = 1.0 + QRandomGenerator::global()->bounded(kSeconds - 6.0);
        transport.UpdateMoviePosition(from);
        if (!QTest::qWaitFor([&] { return primary->isSettled(); }, 20000))
            continue;
        transport.TransportController(ModuleGlobal::TransportControlPlay);
        const double until = from + 0.4 + QRandomGenerator::global()->bounded(0.5);
        if (!QTest::qWaitFor([&] { return state.mPlayheadPositionInSeconds > until; }, 20000))
            continue;
        shown.clear();
        recording = true;
        sincePause.start();
        transport.TransportController(ModuleGlobal::TransportControlPause);
        const auto clockFrame = static_cast<qint64>(std::floor(state.mPlayheadPositionInSeconds * fps + 1e-6));
        // What the view shows once the pause has been asked for.
        const QImage pictureAtPause = view->picture();
        const bool atOnce = frameOfPicture(pictureAtPause, clockFrame) == clockFrame;
        if (!QTest::qWaitFor([&] { return primary->isSettled(); }, 20000)) {
            std::fprintf(stderr, "the player did not come to stand\n");
            recording = false;
            continue;
        }
        seekBack.push_back(sincePause.elapsed());
        runEventLoopFor(300);
        recording = false;
        // Since when the view has shown the clock's frame and nothing else.
        double steady = atOnce ? 0.0 : -1.0;
        bool other = false;
        for (const Shown& s : shown) {
            if (frameOfPicture(s.picture, clockFrame) == clockFrame) {
                if (steady < 0.0)
                    steady = s.ms;
            } else {
                steady = -1.0;
                other = true;
            }
        }
        if (steady < 0.0 || other) {
            QString seen;
            for (const Shown& s : shown)
                seen += QStringLiteral(" %1@%2ms").arg(frameOfPicture(s.picture, clockFrame)).arg(s.ms);
            std::fprintf(stderr, "round %d: clock frame %lld, at the pause %lld, then%s\n", round,
                         static_cast<long long>(clockFrame),
                         static_cast<long long>(frameOfPicture(pictureAtPause, clockFrame)),
                         qPrintable(seen));
        }
        if (steady < 0.0)
            ++never;
        else
            toClockFrame.push_back(steady);
        otherFrames += other ? 1 : 0;
    }
    std::printf("pauses: %zu\n", seekBack.size());
    std::printf("the clock's frame alone shown since: median %.0f ms, longest %.0f ms after the pause (never "
                "in %d)\n",
                median(toClockFrame),
                toClockFrame.empty() ? -1.0 : *std::max_element(toClockFrame.begin(), toClockFrame.end()),
                never);
    std::printf("the player's own seek back: median %.0f ms, longest %.0f ms\n", median(seekBack),
                seekBack.empty() ? -1.0 : *std::max_element(seekBack.begin(), seekBack.end()));
    std::printf("pauses after which another frame was shown: %d\n", otherFrames);
    delete window;
    return 0;
}
