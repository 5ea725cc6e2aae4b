// Starts after track changes on the pipeline player, as a programmer goes
// between two tracks: one of a single 1080p25 film, one of three films (a
// 1080p25 primary, a 640x360 film 3 s ahead and one 1 s behind, which
// begins after the playhead while the clock is before 1 s). Each round,
// paused, changes track by key (Page Down, then Page Up the next round),
// presses Space at once (the players still loading) or 1 s later (two
// rounds of each in turn), and drops a marker by the window's marker key
// 200-800 ms later; then pauses with Space.
//
// Prints:
// - Space to a moving clock: from Space to the first moment the clock the
//   window shows (the playhead, redrawn by its 33 ms timer) shows a place
//   past the one at Space (median, p90, worst, in ms), and the same for the
//   clock itself (the transport's clock position);
// - Space to the primary's picture moving: from Space to the first picture
//   the primary's view takes whose own start (in the film's time) is past
//   the place at Space;
// - the clock's lead over the primary's picture in the first second after
//   Space: at every turn of the window's thread, the clock's place less the
//   end of the picture shown (its own start plus its frame; the place at
//   Space while the view has no picture), the worst of each start, how
//   many starts it stood more than a frame ahead, and how many did so for
//   more than 100 ms in a row;
// - markers by key: how many land within a frame (the track's format, 25)
//   of the clock shown at the key, of the clock's own place at the key, and
//   in the span of the primary's picture shown at the key (give or take a
//   frame);
// - pauses: how many put the clock on another frame than the one it showed
//   at the key (back, or on by more than a frame: the shown clock is redrawn
//   every 33 ms, while a pause stands on the clock's own place);
// - the machine's load.
// Each figure is given for Space at once and for Space 1 s later.
// Aim: the clock moves within 100 ms of Space at every start, and its
// picture with it: the clock never more than a frame ahead of the picture;
// every marker within a frame.
//
// Run by hand (busy loops beside it: 0 unless told):
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_pipeline_starts [starts] [busy-loops]
#include "PipelineBench.h"
#include "PlayerFigures.h"
#include "core/preferences/KeyDictionaries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

constexpr double kSeconds = 30.0;
constexpr int kFormat = 25;
constexpr qint64 kSpace = 32;
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;
constexpr qint64 kMarkerKey = 'm';

void printTimes(const char* what, const std::vector<double>& ms) {
    const auto over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 100.0; });
    std::printf("%-34s n %4zu  median %6.1f ms  p90 %6.1f ms  worst %7.1f ms  over 100 ms: %lld\n", what,
                ms.size(), figureQuantile(ms, 0.5), figureQuantile(ms, 0.9), figureWorst(ms),
                static_cast<long long>(over));
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int starts = benchArgument(argc, argv, 1, 200, 2);
    const int busy = benchArgument(argc, argv, 2, 0, 0);
    QTemporaryDir folder;
    QStringList films = makeThreeFilmsForBench(folder.path(), kSeconds);
    const QString single = folder.filePath(QStringLiteral("single.mp4"));
    if (films.isEmpty() ||
        !makePipelineBenchFilm(single, QStringLiteral("1920x1080"), QStringLiteral("25"), 50, kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    qint64 one = 0;
    qint64 three = 0;
    Window1* w = openFiguresWindow([&] {
        one = addFilmsTrack(1, kFormat, kSeconds, single);
        three = addFilmsTrack(2, kFormat, kSeconds, films[0], films[1], 3.0, films[2], -1.0);
        const RowSetPtr types = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT ID FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"),
            {1});
        if (types && !types->isEmpty())
            ModuleDatabase::dbaUpdateSQL(
                QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"),
                {kMarkerKey, types->intColumn(QStringLiteral("ID"))});
        ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, one); }, 60000)) {
        std::fprintf(stderr, "the first track did not load\n");
        return 1;
    }
    if (filmPlayers(w).empty()) {
        std::fprintf(stderr, "the window's players are not the pipeline player\n");
        return 1;
    }
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    Window1Transport& transport = w->transport();
    runEventLoopFor(1000);
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    runEventLoopFor(busy > 0 ? 2000 : 0);

    QRandomGenerator random(11);
    // The figures of the starts with Space at once ([0]) and 1 s later ([1]).
    struct Figures {
        std::vector<double> shownMoves;
        std::vector<double> clockMoves;
        std::vector<double> markerFromShown;
        std::vector<double> markerFromClock;
        std::vector<double> pictureMoves;
        std::vector<double> clockLeads;
        std::vector<double> markerFromPicture;
        int leadsLong = 0;
        int pauses = 0;
        int pausesBack = 0;
        int pausesOn = 0;
        int markersMissing = 0;
    } figures[2];
    PictureView* view = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary)->pictureView();
    int lost = 0;
    const double frame = 1.0 / kFormat;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < starts; ++round) {
        const bool toThree = round % 2 == 0;
        const qint64 target = toThree ? three : one;
        w->Event_KeyDown(toThree ? kNextTrack : kPreviousTrack);
        if (!QTest::qWaitFor([&] { return s.LoadedTrack && s.LoadedTrack->dbIndexID == target; }, 30000)) {
            std::fprintf(stderr, "round %d: the track did not change\n", round + 1);
            ++lost;
            break;
        }
        const bool later = (round / 2) % 2 == 1;
        Figures& f = figures[later ? 1 : 0];
        auto& shownMoves = f.shownMoves;
        auto& clockMoves = f.clockMoves;
        auto& markerFromShown = f.markerFromShown;
        auto& markerFromClock = f.markerFromClock;
        auto& pictureMoves = f.pictureMoves;
        auto& clockLeads = f.clockLeads;
        auto& markerFromPicture = f.markerFromPicture;
        if (later)
            runEventLoopFor(1000);
        const double from = s.mPlayheadPositionInSeconds;
        QElapsedTimer space;
        space.start();
        w->Event_KeyDown(kSpace);
        double shownAt = -1.0;
        double clockAt = -1.0;
        double pictureAt = -1.0;
        double lead = -1e9;
        // Since when (ms after Space) the clock has stood more than a frame
        // ahead of the picture; the longest such stretch.
        double aheadSince = -1.0;
        double longestAhead = 0.0;
        // The clock's place less the end of the primary's picture shown;
        // with no picture yet (a view left black), less the place at Space.
        const auto clockLead = [&] {
            if (view->picture().isNull() || view->shownFrameStartUs() < 0)
                return transport.clockPosition() - from;
            return transport.clockPosition() -
                   (view->shownFrameStartUs() + std::max<qint64>(view->shownFrameDurationUs(), 1)) / 1e6;
        };
        while ((shownAt < 0.0 || clockAt < 0.0 || pictureAt < 0.0 || space.elapsed() < 1000) &&
               space.elapsed() < 10000) {
            if (clockAt < 0.0 && transport.clockPosition() > from)
                clockAt = space.nsecsElapsed() / 1e6;
            if (shownAt < 0.0 && s.mPlayheadPositionInSeconds > from)
                shownAt = space.nsecsElapsed() / 1e6;
            if (pictureAt < 0.0 && !view->picture().isNull() && view->shownFrameStartUs() > from * 1e6 + 1000)
                pictureAt = space.nsecsElapsed() / 1e6;
            if (space.elapsed() < 1000) {
                const double now = space.nsecsElapsed() / 1e6;
                const double ahead = clockLead();
                lead = std::max(lead, ahead);
                if (ahead > frame) {
                    if (aheadSince < 0.0)
                        aheadSince = now;
                    longestAhead = std::max(longestAhead, now - aheadSince);
                } else {
                    aheadSince = -1.0;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        std::fprintf(stderr, "round %d (%s, Space %s): clock moved after %.0f ms, picture after %.0f ms, lead %.0f ms\n",
                     round + 1, toThree ? "3 films" : "1 film", later ? "1 s later" : "at once", clockAt, pictureAt,
                     lead * 1000.0);
        clockLeads.push_back(lead * 1000.0);
        if (longestAhead > 100.0)
            ++f.leadsLong;
        if (pictureAt >= 0.0)
            pictureMoves.push_back(pictureAt);
        if (shownAt < 0.0 || clockAt < 0.0) {
            std::fprintf(stderr, "round %d: the clock did not move within 10 s\n", round + 1);
            ++lost;
        } else {
            shownMoves.push_back(shownAt);
            clockMoves.push_back(clockAt);
        }
        runEventLoopFor(static_cast<int>(random.bounded(200, 800)));
        const double shown = s.mPlayheadPositionInSeconds;
        const double own = transport.clockPosition();
        const double pictureStart = view->shownFrameStartUs() / 1e6;
        const double pictureEnd = pictureStart + view->shownFrameDurationUs() / 1e6;
        w->Event_KeyDown(kMarkerKey);
        const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT POSITION FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY ID DESC LIMIT 1"),
            {target});
        if (newest && !newest->isEmpty()) {
            const double at = newest->doubleColumn(QStringLiteral("POSITION"));
            markerFromShown.push_back(at - shown);
            markerFromClock.push_back(at - own);
            // Outside the picture's span by this much (0 inside it).
            markerFromPicture.push_back(at < pictureStart  ? at - pictureStart
                                        : at >= pictureEnd ? at - pictureEnd
                                                           : 0.0);
            if (std::fabs(at - shown) > frame)
                std::fprintf(stderr, "round %d: marker at %.3f s, the clock showed %.3f s (its own %.3f s)\n",
                             round + 1, at, shown, own);
        } else {
            ++f.markersMissing;
        }
        // The pause: the clock stays on the frame it showed at the key.
        runEventLoopFor(static_cast<int>(random.bounded(0, 300)));
        const double atKey = s.mPlayheadPositionInSeconds;
        const double ownAtKey = transport.clockPosition();
        w->Event_KeyDown(kSpace);
        if (!QTest::qWaitFor([&] { return !s.mIsPlaying; }, 5000))
            std::fprintf(stderr, "round %d: Space did not pause\n", round + 1);
        runEventLoopFor(300);
        // The frame the clock names (its time code rounds to the nearest).
        const auto frameOf = [&](double place) { return std::llround(place * kFormat); };
        const qint64 paused = frameOf(s.mPlayheadPositionInSeconds);
        ++f.pauses;
        if (paused < frameOf(atKey))
            ++f.pausesBack;
        else if (paused > frameOf(atKey) + 1)
            ++f.pausesOn;
        if (paused != frameOf(atKey))
            std::fprintf(stderr, "round %d: paused on %.3f s, the clock showed %.3f s at the key (its own %.3f s)\n",
                         round + 1, s.mPlayheadPositionInSeconds, atKey, ownAtKey);
        runEventLoopFor(static_cast<int>(random.bounded(100, 400)));
    }
    const QString loadAfter = machineLoad();
    const auto within = [&](const std::vector<double>& d) {
        return std::count_if(d.begin(), d.end(), [&](double v) { return std::fabs(v) <= frame + 1e-9; });
    };
    const auto worstAbs = [](const std::vector<double>& d) {
        double worst = 0.0;
        for (double v : d)
            worst = std::max(worst, std::fabs(v));
        return worst * 1000.0;
    };
    std::printf(
        "%d starts after track changes (a 1-film and a 3-film track in turn), %d busy loops beside; %s "
        "before, %s after; %.0f s%s\n",
        starts, loops.count(), qPrintable(loadBefore), qPrintable(loadAfter), timer.elapsed() / 1000.0,
        lost ? qPrintable(QStringLiteral(", %1 lost").arg(lost)) : "");
    for (int k = 0; k < 2; ++k) {
        const Figures& f = figures[k];
        std::printf("\n-- Space %s the track change\n", k == 0 ? "at once after" : "1 s after");
        printTimes("Space to the shown clock moving", f.shownMoves);
        printTimes("Space to the clock's own moving", f.clockMoves);
        printTimes("Space to the primary's picture moving", f.pictureMoves);
        const auto leadsOver = std::count_if(f.clockLeads.begin(), f.clockLeads.end(),
                                             [&](double v) { return v > frame * 1000.0; });
        std::printf(
            "the clock's lead over the primary's picture in the first second: median %.1f ms  p90 %.1f ms  "
            "worst %.1f ms; starts it led by more than a frame: %lld of %zu\n",
            figureQuantile(f.clockLeads, 0.5), figureQuantile(f.clockLeads, 0.9), figureWorst(f.clockLeads),
            static_cast<long long>(leadsOver), f.clockLeads.size());
        std::printf(
            "markers by key within a frame (40 ms) of the clock shown at the key: %lld of %zu (worst %.1f ms)"
            "%s\n",
            static_cast<long long>(within(f.markerFromShown)), f.markerFromShown.size(),
            worstAbs(f.markerFromShown),
            f.markersMissing ? qPrintable(QStringLiteral("; %1 not made").arg(f.markersMissing)) : "");
        std::printf("markers by key within a frame of the clock's own place at the key: %lld of %zu (worst "
                    "%.1f ms)\n",
                    static_cast<long long>(within(f.markerFromClock)), f.markerFromClock.size(),
                    worstAbs(f.markerFromClock));
        std::printf("markers by key within a frame of the primary's picture shown at the key: %lld of %zu "
                    "(worst %.1f ms "
                    "outside it)\n",
                    static_cast<long long>(within(f.markerFromPicture)), f.markerFromPicture.size(),
                    worstAbs(f.markerFromPicture));
        std::printf(
            "the clock more than a frame ahead of the picture for over 100 ms in a row: %d of %zu starts\n",
            f.leadsLong, f.clockLeads.size());
        std::printf("pauses that moved the clock off the frame shown at the key: %d back, %d on by more than "
                    "a frame, "
                    "of %d\n",
                    f.pausesBack, f.pausesOn, f.pauses);
    }
    delete w;
    return 0;
}
