// Held keys and drags on the pipeline player, through the main window,
// judged by the picture: a 1080p25 numbered film (its pictures tell their
// frame) with a keyframe every 2 s, 40 s long, one track, paused.
//
// a. Right held (10-frame steps; presses repeated 30 times a second, as a
//    keyboard's auto-repeat posts them) for 3 s, from a few places: the
//    new pictures shown while it was held, the longest time between two
//    (from the first press, and up to the release), and the time from the
//    release until the view shows the clock's frame.
// b. Drags on the progress bar: a press, the pointer's first move where it
//    was pressed and a move of one pixel, the release (each move asks the
//    place under the pointer). The time from the press until the view shows
//    the final place's frame (median, p90, worst), and the drags that
//    showed any other picture after the final place was asked.
// Aims (quiet machine): a new picture at least every 250 ms of a held key
// and the clock's frame within 200 ms of its release; a drag's final
// picture in a median <= 150 ms, p90 <= 300 ms, with no picture of the
// place it passed.
//
// Run by hand (holds for a: 4 unless told; drags for b: 40; busy loops
// beside it: 0 unless told; the parts: ab unless told):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_held_keys_and_drags [holds] [drags] [busy-loops] [parts]
// With BENCH_HOLD_TRACE set, each hold's pictures are listed with their times.
// Lines starting "@figure" carry the figures to bench/player-figures.sh.
#include "PlayerFigures.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/timeline/UITrackProgressBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr double kSeconds = 40.0;
constexpr int kSettleMs = 5000;
constexpr int kHoldMs = 3000;

void postKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeated) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier, QString(), repeated));
}

void sendMouse(QWidget* to, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, to->height() / 2);
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The pictures the view showed since start(): their frames and when.
struct Watch {
    bool on = false;
    std::vector<qint64> shown;
    std::vector<double> atMs;
    QElapsedTimer since;
    void start() {
        shown.clear();
        atMs.clear();
        since.start();
        on = true;
    }
    double nowMs() const { return since.nsecsElapsed() / 1e6; }
};

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int holds = benchArgument(argc, argv, 1, 4, 1);
    const int drags = benchArgument(argc, argv, 2, 40, 1);
    const int busy = benchArgument(argc, argv, 3, 0, 0);
    const QString parts = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("ab");
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/film.mp4");
    if (!makeNumberedFilmForBench(file, QStringLiteral("1920x1080"), QStringLiteral("25"), kSeconds, 50,
                                  {"-bf", "3"})) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    const FilmFrames frames = readFilmFrames(file);
    if (frames.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not read the film's frames\n");
        return 1;
    }
    qint64 track = 0;
    Window1* w = openFiguresWindow([&] { track = addFilmsTrack(1, 25, kSeconds, file); });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, track); }, 60000)) {
        std::fprintf(stderr, "the track did not load\n");
        return 1;
    }
    auto* primary = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    PictureView* view = primary ? primary->pictureView() : nullptr;
    if (!view) {
        std::fprintf(stderr, "the window's players are not the pipeline player\n");
        return 1;
    }
    ModuleGlobal::mPreferences->pSkipSeconds1 = 0;
    ModuleGlobal::mPreferences->pSkipFrames1 = 10;
    QApplication::setActiveWindow(w);
    w->setFocus();
    Window1State& s = w->state();
    UITrackProgressBar* bar = w->form().UITrackProgressBar1;
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    QRandomGenerator random(11);

    Watch watch;
    QObject::connect(view, &PictureView::pictureShown, view, [&] {
        if (!watch.on)
            return;
        watch.shown.push_back(numberOfPicture(view->picture()));
        watch.atMs.push_back(watch.nowMs());
    });
    const auto clockFrame = [&] { return frames.numberAt(s.mPlayheadPositionInSeconds); };
    const auto standsOnClock = [&] {
        return primary->isSettled() && primary->state() == PipelinePlayer::State::Paused &&
               numberOfPicture(view->picture()) == clockFrame();
    };
    const auto jumpTo = [&](double place) {
        w->transport().UpdateMoviePosition(place);
        return QTest::qWaitFor(standsOnClock, kSettleMs);
    };

    std::printf("Held keys and drags on the pipeline player, 1080p25 (key every 2 s), %d busy loops beside; %s "
                "before\n",
                loops.count(), qPrintable(loadBefore));

    // ---- a. Right held ----
    if (parts.contains('a')) {
        std::printf("a. Right held %d ms (10-frame steps, 30 presses a second), paused\n", kHoldMs);
        std::printf("   %7s %7s %9s %12s %12s %12s\n", "from", "frames", "pictures", "longest gap", "release ms",
                    "backwards");
        std::vector<double> releases;
        std::vector<double> gaps;
        std::vector<double> pictures;
        int never = 0;
        for (int h = 0; h < holds; ++h) {
            const double from = 0.5 + 0.8 * h;
            if (!jumpTo(from))
                std::printf("   the jump before the hold did not settle\n");
            const qint64 first = clockFrame();
            watch.start();
            int presses = 0;
            QTimer repeat;
            repeat.setTimerType(Qt::PreciseTimer);
            repeat.setInterval(33);
            QObject::connect(&repeat, &QTimer::timeout, [&] {
                postKey(w, QEvent::KeyPress, Qt::Key_Right, presses++ > 0);
            });
            repeat.start();
            postKey(w, QEvent::KeyPress, Qt::Key_Right, false);
            ++presses;
            (void)QTest::qWaitFor([&] { return watch.nowMs() >= kHoldMs; }, kHoldMs + 1000);
            repeat.stop();
            postKey(w, QEvent::KeyRelease, Qt::Key_Right, false);
            QCoreApplication::sendPostedEvents(w);
            const double releasedMs = watch.nowMs();
            const bool came = QTest::qWaitFor(standsOnClock, kSettleMs);
            const double releaseMs = came ? watch.nowMs() - releasedMs : -1.0;
            watch.on = false;
            // The new pictures while held, the longest time without one
            // (from the first press to the release), and pictures that went
            // back to an earlier frame.
            int shown = 0;
            int backwards = 0;
            qint64 last = first;
            double lastAt = 0.0;
            double longest = 0.0;
            for (std::size_t i = 0; i < watch.shown.size(); ++i) {
                if (watch.shown[i] < last)
                    ++backwards;
                if (watch.atMs[i] < releasedMs && watch.shown[i] != last) {
                    ++shown;
                    longest = std::max(longest, watch.atMs[i] - lastAt);
                    lastAt = watch.atMs[i];
                }
                last = std::max(last, watch.shown[i]);
            }
            longest = std::max(longest, releasedMs - lastAt);
            if (qEnvironmentVariableIsSet("BENCH_HOLD_TRACE"))
                for (std::size_t i = 0; i < watch.shown.size(); ++i)
                    std::printf("      shown %lld at %.1f ms\n", static_cast<long long>(watch.shown[i]),
                                watch.atMs[i]);
            if (came)
                releases.push_back(releaseMs);
            else
                ++never;
            gaps.push_back(longest);
            pictures.push_back(shown);
            std::printf("   %7lld %7lld %9d %9.0f ms %9.0f ms %12d\n", static_cast<long long>(first),
                        static_cast<long long>(clockFrame() - first), shown, longest, releaseMs, backwards);
        }
        std::printf("   pictures per hold median %.0f (fewest %.0f); longest gap median %.0f ms, worst %.0f ms; "
                    "release to the clock's frame median %.0f ms, worst %.0f ms; never %d\n",
                    figureQuantile(pictures, 0.5), *std::min_element(pictures.begin(), pictures.end()), figureQuantile(gaps, 0.5),
                    figureWorst(gaps), figureQuantile(releases, 0.5), figureWorst(releases), never);
        // The lines of bench/player-figures.sh's table: the figures, and the
        // one held against its aim (a release that never came is late).
        std::printf("@figure hold-pictures|%.0f (fewest %.0f)|\n", figureQuantile(pictures, 0.5),
                    *std::min_element(pictures.begin(), pictures.end()));
        std::printf("@figure hold-gap|%.0f / %.0f ms|%.0f\n", figureQuantile(gaps, 0.5), figureWorst(gaps),
                    figureWorst(gaps));
        if (never)
            std::printf("@figure hold-release|%.0f / %.0f ms, %d never|late\n", figureQuantile(releases, 0.5),
                        figureWorst(releases), never);
        else
            std::printf("@figure hold-release|%.0f / %.0f ms|%.0f\n", figureQuantile(releases, 0.5),
                        figureWorst(releases), figureWorst(releases));
        std::fflush(stdout);
    }

    // ---- b. drags on the progress bar ----
    if (parts.contains('b')) {
        std::vector<double> tookMs;
        int never = 0;
        int passedShown = 0;
        QStringList notes;
        for (int d = 0; d < drags; ++d) {
            if (!jumpTo(1.0 + random.bounded(kSeconds - 4.0)))
                std::printf("   the jump before the drag did not settle\n");
            QTest::qWait(100);
            // A pixel at least half a second of the film away.
            int x = 0;
            do
                x = 1 + random.bounded(bar->width() - 3);
            while (std::fabs(x * bar->cSecondsPerPixel() - s.mPlayheadPositionInSeconds) < 0.5);
            watch.start();
            sendMouse(bar, QEvent::MouseButtonPress, x, Qt::LeftButton);
            sendMouse(bar, QEvent::MouseMove, x, Qt::LeftButton);
            sendMouse(bar, QEvent::MouseMove, x + 1, Qt::LeftButton);
            const std::size_t shownAtFinalAsk = watch.shown.size();
            sendMouse(bar, QEvent::MouseButtonRelease, x + 1, Qt::NoButton);
            const qint64 final = clockFrame();
            const bool came = QTest::qWaitFor(standsOnClock, kSettleMs);
            QTest::qWait(150);
            watch.on = false;
            double shownMs = -1.0;
            bool other = false;
            for (std::size_t i = shownAtFinalAsk; i < watch.shown.size(); ++i) {
                if (watch.shown[i] == final && shownMs < 0.0)
                    shownMs = watch.atMs[i];
                else if (watch.shown[i] != final)
                    other = true;
            }
            if (!came || shownMs < 0.0)
                ++never;
            else
                tookMs.push_back(shownMs);
            if (other) {
                ++passedShown;
                QStringList seq;
                for (const qint64 n : watch.shown)
                    seq << QString::number(n);
                notes << QStringLiteral("to frame %1: shown %2").arg(final).arg(seq.join(' '));
            }
        }
        std::printf("b. %d drags on the progress bar (press, a 1-pixel move, release): press to the final place's "
                    "picture median %.0f ms, p90 %.0f ms, worst %.0f ms; never %d; another picture after the final "
                    "ask %d\n",
                    drags, figureQuantile(tookMs, 0.5), figureQuantile(tookMs, 0.9), figureWorst(tookMs), never,
                    passedShown);
        for (const QString& note : std::as_const(notes))
            std::printf("     %s\n", qPrintable(note));
        std::printf("@figure drag|%.0f / %.0f ms%s|%s\n", figureQuantile(tookMs, 0.5),
                    figureQuantile(tookMs, 0.9),
                    never ? qPrintable(QStringLiteral(", %1 never").arg(never)) : "",
                    never ? "late" : qPrintable(QString::number(figureQuantile(tookMs, 0.9), 'f', 0)));
    }
    std::printf("%s after\n", qPrintable(machineLoad()));
    delete w;
    return 0;
}
