// How soon the clock runs after Space, and how long a step while playing
// stands it, on the real window and players (GStreamer), as a show
// programmer works: while a film plays, Page Down changes to a track with
// three films (the secondary 3 s ahead of the primary, the tertiary 1 s
// behind it), Space starts it, a marker goes in by key half a second later,
// Right steps while playing, and Page Up goes back to the film, where Space
// plays again. Each of the rounds is one start onto the three-film track
// and one step.
//
// Figures, in ms (median, worst):
// - start lag: how far the clock is behind the time since Space, read the
//   moment the clock shows a new place once it has run 0.3 s;
// - marker: how far a marker by key lands before the place the clock
//   should show at the key (the place at Space plus the time since);
// - step stall: how far the clock is behind the time since the step, read
//   as the start lag is;
// - picture after a step: how far the primary player is behind the time
//   since the step, read as the clock is.
// - secondary start: how long after Space the secondary player plays (it
//   may start after the clock, sent ahead to where the clock will be).
// Also counts the warnings of starts that waited, and prints which players
// had not settled when Space was pressed. Aim: start lag and step stall at
// most 100 ms in every round; markers within 100 ms.
//
// With "paused", the changes are made while the players stand, and Space
// comes `space-after` ms after Page Down (1000 unless told: a programmer who
// looks before playing; 0 plays as soon as the track shows), each round
// pausing again before Page Up. The films are made at `fps` frames a second
// (25 unless told) and the tracks have that frame format.
//
// Run by hand, for example:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_start_after_change [rounds] [playing|paused] [fps] [space-after]
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/timeline/Timeline.h"
#include "model/Track.h"
#include "MainWindowBench.h"

#include "player/support/PlayerWaits.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kSeconds = 40.0;
int gFps = 25;
constexpr qint64 kSpace = 32;
constexpr qint64 kRight = 29;
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;
constexpr qint64 kMarkerKey = 'm';

qint64 addTrack(int sorting, const QString& primary, const QString& secondary, double secondaryOffset,
                const QString& tertiary, double tertiaryOffset) {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Bench %1").arg(sorting));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), gFps);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), primary);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), kSeconds);
    if (!secondary.isEmpty()) {
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY"), secondary);
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY_PROBE_DURATION"), kSeconds);
        track.setDoubleColumn(QStringLiteral("TRACK_FILE_SECONDARY_OFFSET"), secondaryOffset);
        track.setTextColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY"), tertiary);
        track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY_PROBE_DURATION"), kSeconds);
        track.setDoubleColumn(QStringLiteral("TRACK_FILE_TERTIARY_OFFSET"), tertiaryOffset);
    }
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

QString figures(QList<double> values) {
    if (values.isEmpty())
        return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1  worst %2  (best %3, n %4, over 100: %5)")
        .arg(values[values.size() / 2], 6, 'f', 0)
        .arg(values.last(), 6, 'f', 0)
        .arg(values.first(), 6, 'f', 0)
        .arg(values.size())
        .arg(std::count_if(values.begin(), values.end(), [](double v) { return v > 100.0; }));
}

// What keeps a player from having settled.
QString whyUnsettled(const MoviePlayer* player) {
    const auto* real = qobject_cast<const PipelinePlayer*>(player);
    if (!real || real->isSettled())
        return {};
    // (A file opened anew still shows a picture of its own.)
    if (real->state() == PipelinePlayer::State::Loading)
        return showsItsFile(*real) ? QStringLiteral("opening its file again") : QStringLiteral("loading");
    if (real->state() == PipelinePlayer::State::Seeking)
        return QStringLiteral("seek under way");
    return QStringLiteral("picture on its way");
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rounds = benchArgument(argc, argv, 1, 100, 1);
    const bool paused = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("paused");
    gFps = argc > 3 ? std::clamp(QString::fromLocal8Bit(argv[3]).toInt(), 1, 120) : 25;
    const int spaceAfterMs = benchArgument(argc, argv, 4, 1000, 0);
    QTemporaryDir folder;
    const QString size = QStringLiteral("640x360");
    QStringList clips;
    for (const char* name : {"film.mp4", "primary.mp4", "second.mp4", "third.mp4"}) {
        clips << folder.filePath(QString::fromLatin1(name));
        if (!makeLongGopClipForBench(clips.last(), size, kSeconds, gFps)) {
            std::fprintf(stderr, "ffmpeg could not make the clips\n");
            return 1;
        }
    }
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});
    const qint64 filmTrack = addTrack(1, clips[0], {}, 0.0, {}, 0.0);
    const qint64 threeFilms = addTrack(2, clips[1], clips[2], 3.0, clips[3], -1.0);
    const RowSetPtr types = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT ID FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"), {1});
    if (!types || types->isEmpty())
        return 1;
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"),
        {kMarkerKey, types->intColumn(QStringLiteral("ID"))});
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;

    QStringList warnings;
    SystemLog::setSink([&warnings](const QString& line) {
        if (line.contains(QStringLiteral("start")) && line.contains(QStringLiteral("waited")))
            warnings << line;
    });
    Window1* w = Window1::instance();
    w->show();
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    Window1Form& f = w->form();
    const auto trackShown = [&](qint64 id) {
        const auto* primary = qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary);
        return s.LoadedTrack && s.LoadedTrack->dbIndexID == id && primary && showsItsFile(*primary) &&
               f.canvasTimeline1->isVisible();
    };
    // How far the clock is behind the time since `since`, from `from` (less
    // than 0: ahead of it): read the moment the clock shows a new place once
    // it has run `past`; NaN when it does not run that far.
    const auto lagOfClock = [&](double from, const QElapsedTimer& since, double past) -> double {
        if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + past; }, 20000))
            return std::numeric_limits<double>::quiet_NaN();
        const double shown = s.mPlayheadPositionInSeconds;
        QElapsedTimer guard;
        guard.start();
        while (s.mPlayheadPositionInSeconds == shown && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return since.nsecsElapsed() / 1e6 - (s.mPlayheadPositionInSeconds - from) * 1000.0 / s.mRate;
    };

    if (!QTest::qWaitFor([&] { return trackShown(filmTrack); }, 30000)) {
        std::fprintf(stderr, "the film did not load\n");
        return 1;
    }
    if (!paused)
        w->Event_KeyDown(kSpace);
    QList<double> startLag, markerLag, stepStall, pictureAfterStep, secondaryStart;
    QMap<QString, int> unsettledAtSpace;
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        runEventLoopFor(600);
        QElapsedTimer change;
        change.start();
        w->Event_KeyDown(kNextTrack);
        if (!QTest::qWaitFor([&] { return trackShown(threeFilms); }, 30000)) {
            ++lost;
            break;
        }
        if (paused)
            runEventLoopFor(std::max(0, spaceAfterMs - static_cast<int>(change.elapsed())));
        for (const MoviePlayer* p : {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary,
                                     f.MoviePlayerTertiary}) {
            const QString why = whyUnsettled(p);
            if (!why.isEmpty())
                ++unsettledAtSpace[p->objectName() + QStringLiteral(" ") + why];
        }
        const double from = s.mPlayheadPositionInSeconds;
        QElapsedTimer space;
        space.start();
        w->Event_KeyDown(kSpace);
        const auto* second = qobject_cast<const PipelinePlayer*>(f.MoviePlayerSecondary);
        // It plays once a picture after the one it stood on holds its place.
        const qint64 stoodOn = second->pictureView()->shownFrameStartUs();
        const auto secondPlays = [&] {
            return picturePlaysAtItsPlace(*second) && second->pictureView()->shownFrameStartUs() != stoodOn;
        };
        QElapsedTimer guard;
        guard.start();
        while (!secondPlays() && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (secondPlays())
            secondaryStart << space.nsecsElapsed() / 1e6;
        const double lag = lagOfClock(from, space, 0.3);
        if (std::isnan(lag)) {
            ++lost;
            continue;
        }
        startLag << lag;
        runEventLoopFor(std::max(0, 500 - static_cast<int>(space.elapsed())));
        const double due = from + space.nsecsElapsed() / 1e9 * s.mRate;
        w->Event_KeyDown(kMarkerKey);
        const RowSetPtr newest = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral("SELECT POSITION FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY ID DESC LIMIT 1"),
            {threeFilms});
        if (newest && !newest->isEmpty())
            markerLag << (due - newest->doubleColumn(QStringLiteral("POSITION"))) * 1000.0;

        runEventLoopFor(300);
        QElapsedTimer step;
        step.start();
        w->Event_KeyDown(kRight);
        const double stepped = s.mPlayheadPositionInSeconds;
        const auto* primary = qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary);
        const double stall = lagOfClock(stepped, step, 0.3);
        if (!std::isnan(stall))
            stepStall << stall;
        // The picture: the primary player's own place, read as the clock's.
        if (QTest::qWaitFor([&] { return primary->position() > stepped + 0.3; }, 20000)) {
            const double seen = primary->position();
            QElapsedTimer guard;
            guard.start();
            while (primary->position() == seen && guard.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            pictureAfterStep << step.nsecsElapsed() / 1e6 - (primary->position() - stepped) * 1000.0 / s.mRate;
        }
        if (paused)
            w->Event_KeyDown(kSpace);
        w->Event_KeyDown(kPreviousTrack);
        if (!QTest::qWaitFor([&] { return trackShown(filmTrack); }, 30000)) {
            ++lost;
            break;
        }
        if (!paused)
            w->Event_KeyDown(kSpace);
        std::fprintf(stderr, "round %d: start lag %.0f ms, marker %.0f ms, step stall %.0f ms\n", round + 1, lag,
                     markerLag.isEmpty() ? -1.0 : markerLag.last(), stall);
    }
    SystemLog::setSink(nullptr);
    std::printf("%d rounds onto a three-film track (640x360 long GOP at %d fps, offsets +3 s and -1 s), changed "
                "while %s%s\n",
                rounds, gFps, paused ? "paused" : "playing",
                lost ? qPrintable(QStringLiteral(", %1 lost").arg(lost)) : "");
    std::printf("start lag after Space:        %s\n", qPrintable(figures(startLag)));
    std::printf("marker before the key's place: %s\n", qPrintable(figures(markerLag)));
    std::printf("step stall while playing:     %s\n", qPrintable(figures(stepStall)));
    std::printf("picture stall after a step:   %s\n", qPrintable(figures(pictureAfterStep)));
    std::printf("secondary start after Space:  %s\n", qPrintable(figures(secondaryStart)));
    std::printf("warnings of starts that waited: %lld\n", static_cast<long long>(warnings.size()));
    for (const QString& line : std::as_const(warnings).mid(0, 5))
        std::printf("  %s\n", qPrintable(line));
    std::printf("players not settled at Space:\n");
    for (auto it = unsettledAtSpace.cbegin(); it != unsettledAtSpace.cend(); ++it)
        std::printf("  %-40s %d\n", qPrintable(it.key()), it.value());
    delete w;
    return 0;
}
