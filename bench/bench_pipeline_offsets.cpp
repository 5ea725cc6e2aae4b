// How far the window's pipeline players stand from the window's clock while
// they play: on a three-film track (a 1080p25 primary with B-frames and a
// keyframe every 2 s, a 640x360 film 3 s ahead and one 6 s behind, which
// begins after the playhead whenever the clock is before 6 s), random
// actions as a programmer makes them: a start from a paused jump, a step
// while playing, a jump while playing. After each, once every player whose
// place lies in its film plays with its picture at its place, ten samples
// 30 ms apart.
//
// Two readings of each player, neither of them the place the player works
// out from the clock (which agrees with the clock by its making):
// - the pictures its view shows: at each new picture the view takes, the
//   film's place the clock names then (the clock's plus the player's
//   offset) less the picture's own start in the film's time (its lag: a
//   picture is shown from its start for a frame, and the GUI thread takes it
//   a moment after the sink hands it over); and
// - its pipeline's own position, asked of the pipeline at each sample (a
//   position query: the sink's running time on the shared clock, through its
//   segment), |place - offset - clock|, so that a base time or segment the
//   player got wrong shows.
// Prints the pictures' lags (earliest, median, p99, worst, in ms; how many
// were taken before their start, how many after their frame had ended, and
// the actions after which no picture of a player was taken within its
// frame) and, over the samples (each the worst of its players), the
// pipelines' positions: worst, p99 and how many over 1 ms, in ms; the
// actions whose players did not all play for real within 10 s; the
// machine's load. Also, after each start, step or jump while playing, the time
// until every view shows a picture within a frame of the clock (median,
// p90, worst), when the clock ran, and from then until the primary's view
// and until the offset films' views were within a frame. Aim: no picture before its start, every action's soonest
// picture within its frame; pipelines' worst <= 1 ms.
//
// Run by hand (busy loops beside it: 0 unless told):
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_pipeline_offsets [samples] [busy-loops]
#include "PlayerFigures.h"
#include "player/support/PictureTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

constexpr double kSeconds = 30.0;
// A picture taken this long (s) after its frame ended still counts as
// taken within it: the GUI thread's few ms to take a picture handed over.
constexpr double kTakingSec = 0.005;

// |place - offset - clock| of a reading, in ms: the reading repeated while
// the clock moved more than 0.2 ms across it (the thread was kept from
// running); the best one is taken.
template <typename Read>
double offsetAtOneMoment(const PlayerClock& clock, double offset, Read read, bool* ok) {
    double best = -1.0;
    double bestMoves = 1e9;
    *ok = false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const double before = clock.now();
        double place = 0.0;
        if (!read(&place))
            return -1.0;
        const double after = clock.now();
        const double moves = after - before;
        if (moves < bestMoves) {
            bestMoves = moves;
            best = std::fabs(place - offset - (before + after) / 2.0) * 1000.0;
        }
        if (moves < 0.0002)
            break;
    }
    *ok = true;
    return best;
}

// The signed place - offset - clock of an element's own position, in ms
// (read once); NaN when it does not answer.
double signedOffsetMs(const PlayerClock& clock, GstElement* element, double offset) {
    gint64 ns = -1;
    const double before = clock.now();
    if (!element || !gst_element_query_position(element, GST_FORMAT_TIME, &ns) || ns < 0)
        return std::nan("");
    const double after = clock.now();
    return (ns / 1e9 - offset - (before + after) / 2.0) * 1000.0;
}

void printFigures(const char* what, const std::vector<double>& ms) {
    const auto over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1.0; });
    std::printf("%-28s samples %5zu  worst %9.3f ms  p99 %8.3f ms  median %7.3f ms  over 1 ms: %lld\n", what,
                ms.size(), figureWorst(ms), figureQuantile(ms, 0.99), figureQuantile(ms, 0.5),
                static_cast<long long>(over));
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    PlaybinRegistry::instance().install();
    const int wanted = benchArgument(argc, argv, 1, 1000, 10);
    const int busy = benchArgument(argc, argv, 2, 0, 0);
    QTemporaryDir folder;
    Window1* w = openThreeFilmsWindow(folder.path(), kSeconds);
    if (!w)
        return 1;
    Window1State& s = w->state();
    Window1Transport& transport = w->transport();
    const PlayerClock& clock = transport.clock();
    runEventLoopFor(1000);
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    runEventLoopFor(busy > 0 ? 2000 : 0);

    QRandomGenerator random(7);
    const auto place = [&] { return ModuleGlobal::RoundToFrame(0.5 + random.bounded(kSeconds - 8.0), 25); };
    int samples = 0;
    std::vector<double> pictureLags;
    int picturesEarly = 0;
    int picturesPastTheirFrame = 0;
    int actionsWithoutAPictureInItsFrame = 0;
    std::vector<double> byPipeline;
    std::vector<double> byPipelineOf[3];
    int actions = 0;
    int notPlaying = 0;
    int noPipeline = 0;
    QMap<QString, int> actionsOf;
    QMap<QString, std::vector<double>> untilWithinAFrame;
    QMap<QString, std::vector<double>> untilClockRuns;
    QMap<QString, std::vector<double>> primaryAfterClock;
    QMap<QString, std::vector<double>> offsetsAfterClock;
    int neverWithinAFrame = 0;
    QElapsedTimer timer;
    timer.start();
    while (samples < wanted) {
        const int kind = actions == 0 ? 0 : static_cast<int>(random.bounded(3));
        ++actions;
        const char* what = "start";
        if (kind == 0 || !s.mIsPlaying) {
            transport.TransportController(ModuleGlobal::TransportControlPause);
            runEventLoopFor(static_cast<int>(random.bounded(50, 300)));
            transport.UpdateMoviePosition(place());
            runEventLoopFor(static_cast<int>(random.bounded(0, 300)));
            transport.TransportController(ModuleGlobal::TransportControlPlay);
        } else if (kind == 1) {
            what = "step while playing";
            transport.TransportController(ModuleGlobal::TransportControlSkipForwards1);
        } else {
            what = "jump while playing";
            transport.UpdateMoviePosition(place());
        }
        ++actionsOf[QString::fromLatin1(what)];
        QElapsedTimer sinceAction;
        sinceAction.start();
        // The clock may have run to the films' end: start again.
        if (clock.now() > kSeconds - 4.0)
            continue;
        // From the action until every film's view shows a picture within a
        // frame of the clock's place in it (of each player whose place lies
        // in its film), read at every turn of the window's thread.
        // Whether a view shows a picture within a frame of the clock's place
        // in its film; a player whose place lies outside its film counts as
        // within.
        const auto withinAFrame = [&](const PlayerWithOffset& p, double now) {
            if (!placeInFilm(p, now) || !p.player->pictureView())
                return true;
            const PictureView* view = p.player->pictureView();
            const qint64 startUs = view->shownFrameStartUs();
            const qint64 frameUs = std::max<qint64>(view->shownFrameDurationUs(), 1000);
            if (startUs < 0)
                return false;
            const double lagUs = (now + p.offset) * 1e6 - startUs;
            return lagUs >= -frameUs && lagUs < 2 * frameUs;
        };
        {
            // When the clock ran (a start waits for the primary's picture),
            // and when the primary's view and the offset films' views were
            // first all within a frame of it.
            double clockRan = -1.0;
            double standing = -1.0;
            double primaryWithin = -1.0;
            double offsetsWithin = -1.0;
            while (sinceAction.elapsed() < 10000) {
                const double now = clock.now();
                const double ms = sinceAction.nsecsElapsed() / 1e6;
                // A clock told to run a moment later stands until then.
                if (clockRan < 0.0 && clock.isRunning()) {
                    if (standing < 0.0)
                        standing = now;
                    else if (now > standing)
                        clockRan = std::max(0.0, ms - (now - standing) * 1000.0);
                }
                bool primary = true;
                bool offsets = true;
                for (const auto& p : filmPlayers(w))
                    (p.offset == 0.0 ? primary : offsets) &= withinAFrame(p, now);
                if (primaryWithin < 0.0 && primary)
                    primaryWithin = ms;
                if (offsetsWithin < 0.0 && offsets)
                    offsetsWithin = ms;
                if (primary && offsets && clockRan >= 0.0)
                    break;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const QString key = QString::fromLatin1(what);
            if (primaryWithin >= 0.0 && offsetsWithin >= 0.0 && clockRan >= 0.0) {
                untilWithinAFrame[key].push_back(std::max(primaryWithin, offsetsWithin));
                untilClockRuns[key].push_back(clockRan);
                primaryAfterClock[key].push_back(std::max(0.0, primaryWithin - clockRan));
                offsetsAfterClock[key].push_back(std::max(0.0, offsetsWithin - clockRan));
            } else {
                ++neverWithinAFrame;
            }
        }
        const auto playing = [&] {
            for (const auto& p : filmPlayers(w))
                if (placeInFilm(p, clock.now()) && !picturePlaysAtItsPlace(*p.player))
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(playing, 10000)) {
            ++notPlaying;
            std::fprintf(stderr, "after a %s at %.3f s: not every player plays\n", what, clock.now());
            continue;
        }
        runEventLoopFor(100);
        // The pictures of each player whose place lies in its film, from
        // now until the samples end.
        std::vector<std::unique_ptr<PictureTiming>> pictures;
        for (const auto& p : filmPlayers(w)) {
            if (!p.player->pictureView())
                continue;
            const PlayerWithOffset player = p;
            pictures.push_back(std::make_unique<PictureTiming>(
                p.player->pictureView(), [&clock, player] { return clock.now() + player.offset; },
                [player](double place) { return place >= 0.05 && place < player.player->duration() - 0.5; }));
            pictures.back()->onEach([&](double lag, double frame) {
                pictureLags.push_back(lag * 1000.0);
                picturesEarly += lag < -PictureTiming::kEarlySec ? 1 : 0;
                picturesPastTheirFrame += lag > frame ? 1 : 0;
            });
            pictures.back()->reset();
        }
        for (int sample = 0; sample < 10 && samples < wanted; ++sample) {
            double worstPipeline = -1.0;
            ++samples;
            const auto players = filmPlayers(w);
            for (const auto& p : players) {
                if (!placeInFilm(p, clock.now()) || !picturePlaysAtItsPlace(*p.player))
                    continue;
                bool ok = false;
                for (GstElement* pipeline : PlaybinRegistry::instance().playing(p.player->file())) {
                    GstState state = GST_STATE_VOID_PENDING;
                    GstState pending = GST_STATE_VOID_PENDING;
                    gst_element_get_state(pipeline, &state, &pending, 0);
                    if (state == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING) {
                        const double theirs = offsetAtOneMoment(
                            clock, p.offset,
                            [&](double* at) {
                                gint64 ns = -1;
                                if (!gst_element_query_position(pipeline, GST_FORMAT_TIME, &ns) || ns < 0)
                                    return false;
                                *at = ns / 1e9;
                                return true;
                            },
                            &ok);
                        if (ok && theirs > 1.0) {
                            // Which of its sinks is off, and which way.
                            GstElement* video = nullptr;
                            GstElement* audio = nullptr;
                            g_object_get(pipeline, "video-sink", &video, "audio-sink", &audio, nullptr);
                            std::printf("  off %.3f ms: %s (offset %+g) %.0f ms after the %s; playbin %+.3f ms, "
                                        "video sink %+.3f ms, audio sink %+.3f ms\n",
                                        theirs, qPrintable(p.player->objectName()), p.offset,
                                        sinceAction.nsecsElapsed() / 1e6, what,
                                        signedOffsetMs(clock, pipeline, p.offset),
                                        signedOffsetMs(clock, video, p.offset),
                                        signedOffsetMs(clock, audio, p.offset));
                            if (video)
                                gst_object_unref(video);
                            if (audio)
                                gst_object_unref(audio);
                        }
                        if (ok) {
                            worstPipeline = std::max(worstPipeline, theirs);
                            byPipelineOf[p.offset == 0.0 ? 0 : p.offset > 0.0 ? 1 : 2].push_back(theirs);
                        } else {
                            ++noPipeline;
                        }
                    }
                    gst_object_unref(pipeline);
                }
            }
            if (worstPipeline >= 0.0)
                byPipeline.push_back(worstPipeline);
            runEventLoopFor(30);
        }
        for (const auto& watch : pictures)
            if (watch->pictures() > 0 && watch->soonestOverSpan() > kTakingSec)
                ++actionsWithoutAPictureInItsFrame;
    }
    transport.TransportController(ModuleGlobal::TransportControlPause);
    const QString loadAfter = machineLoad();
    std::printf("every playing pipeline player against the clock, %d busy loops beside; %s before, %s after\n",
                loops.count(), qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("%d actions in %.0f s (", actions, timer.elapsed() / 1000.0);
    for (auto it = actionsOf.cbegin(); it != actionsOf.cend(); ++it)
        std::printf("%s%s %d", it == actionsOf.cbegin() ? "" : ", ", qPrintable(it.key()), it.value());
    std::printf("); not every player playing within 10 s: %d; pipeline positions not answered: %d\n", notPlaying,
                noPipeline);
    std::printf("pictures: %zu, lag (the clock's place at the taking less the picture's start) earliest %.3f ms  "
                "median %.3f ms  p99 %.3f ms  worst %.3f ms\n",
                pictureLags.size(), pictureLags.empty() ? 0.0 : *std::min_element(pictureLags.begin(), pictureLags.end()),
                figureQuantile(pictureLags, 0.5), figureQuantile(pictureLags, 0.99), figureWorst(pictureLags));
    std::printf("pictures taken before their start: %d; after their frame had ended: %d; actions after which no "
                "picture of a player was taken within its frame: %d\n",
                picturesEarly, picturesPastTheirFrame, actionsWithoutAPictureInItsFrame);
    for (auto it = untilWithinAFrame.cbegin(); it != untilWithinAFrame.cend(); ++it)
        std::printf("after a %s: every view within a frame of the clock after median %.0f ms  p90 %.0f ms  worst "
                    "%.0f ms (%zu)\n",
                    qPrintable(it.key()), figureQuantile(it.value(), 0.5), figureQuantile(it.value(), 0.9),
                    figureWorst(it.value()), it.value().size());
    const auto figuresOf = [](const char* line, const QMap<QString, std::vector<double>>& byAction) {
        for (auto it = byAction.cbegin(); it != byAction.cend(); ++it)
            std::printf("after a %s: %s median %.0f ms  p90 %.0f ms  worst %.0f ms\n", qPrintable(it.key()), line,
                        figureQuantile(it.value(), 0.5), figureQuantile(it.value(), 0.9), figureWorst(it.value()));
    };
    figuresOf("the clock runs after", untilClockRuns);
    figuresOf("from the clock's run, the primary's view within a frame after", primaryAfterClock);
    figuresOf("from the clock's run, the offset films' views within a frame after", offsetsAfterClock);
    std::printf("actions after which the views were not all within a frame in 10 s (or the clock stood): %d\n",
                neverWithinAFrame);
    std::printf("|place - offset - clock| of the pipelines' own positions, at each sample the worst player:\n");
    printFigures("pipeline's own position", byPipeline);
    const char* names[] = {"  primary's pipeline", "  secondary's (+3 s)", "  tertiary's (-6 s)"};
    for (int i = 0; i < 3; ++i)
        printFigures(names[i], byPipelineOf[i]);
    delete w;
    return 0;
}
