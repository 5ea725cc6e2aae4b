// Soaks the real players (GStreamer) through the main window's transport:
// hundreds of cycles of play, pause, seeks while playing and rate changes
// at 1x, 1.5x and 2x on a 1920x1080 25 fps H.264 clip with a keyframe every
// 10 s, with a secondary medium at +3 s and a tertiary one at -2 s. A cycle
// freezes when the clock does not run on after a play or a seek while
// playing, or the players do not come to stand after a pause, within 8 s.
// Prints the cycles, the freezes, the errors the players logged (a stream
// error or a stream ended at damage, each one recovered from unless a
// failure is counted) and the failures; and, from a
// watch on the GUI thread, every time it did not answer for 100 ms or more:
// the longest such stall around a recovery (from 1.5 s before the error to
// 0.5 s after the player has recovered) and elsewhere.
// Aim: no freeze and no player error on these healthy clips, and no stall
// over 100 ms around a recovery.
//
// With "quick" as the second argument it plays and pauses as a programmer
// hammering Space does instead: each cycle plays for 0.15 s and pauses for
// 0.15 s, every fifth pause followed by a jump of 0.2 s (the third
// argument is the rate in percent, 100 unless given); a cycle freezes when
// the clock does not run within 8 s of a play.
//
// Run by hand, for example (the first argument is the number of cycles):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_player_soak 300
//   QT_QPA_PLATFORM=offscreen build/bench/bench_player_soak 1000 quick 200
// With VARDELOS_BENCH_BACKTRACES set, the GUI thread's stack is printed to
// stderr while it is held, to see which call holds it.
#include "MainWindowBench.h"
#include "core/global/ModuleGlobal.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "player/support/PlayerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr double kSeconds = 60.0;
constexpr int kFreezeMs = 8000;
constexpr int kStallMs = 100;

// The players' errors as they log them, from their own threads: each line
// names its player's file.
struct LoggedError {
    QString line;
    double atSec;
};
std::mutex gLoggedMutex;
QList<LoggedError> gLogged;
const GuiStallWatch* gWatch = nullptr;
QtMessageHandler gHandlerBefore = nullptr;

void noteMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gWatch && (message.contains(QStringLiteral(" reports an error from ")) ||
                   message.contains(QStringLiteral(": it is damaged there")))) {
        std::lock_guard lock(gLoggedMutex);
        gLogged.append({message, gWatch->now()});
    }
    if (gHandlerBefore)
        gHandlerBefore(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int cycles = benchArgument(argc, argv, 1, 300, 1);
    const bool quick = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("quick");
    const int quickRate = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 100;
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("hd.mp4"));
    const QString second = folder.filePath(QStringLiteral("second.mp4"));
    const QString third = folder.filePath(QStringLiteral("third.mp4"));
    if (!makeLongGopClipForBench(clip, QStringLiteral("1920x1080"), kSeconds) ||
        !makeLongGopClipForBench(second, QStringLiteral("640x360"), kSeconds) ||
        !makeLongGopClipForBench(third, QStringLiteral("640x360"), kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    Window1* window = openRealPlayerBenchWindow(clip, kSeconds);
    if (!window)
        return 1;
    Window1Form& f = window->form();
    Window1State& s = window->state();
    Window1Transport& transport = window->transport();
    auto* primary = qobject_cast<PipelinePlayer*>(f.MoviePlayerPrimary);
    auto* secondary = qobject_cast<PipelinePlayer*>(f.MoviePlayerSecondary);
    auto* tertiary = qobject_cast<PipelinePlayer*>(f.MoviePlayerTertiary);
    if (!primary || !secondary || !tertiary ||
        !QTest::qWaitFor([&] { return showsItsFile(*primary); }, 60000) ||
        !QTest::qWaitFor([&] { return f.canvasTimeline1->isVisible(); }, 30000)) {
        std::fprintf(stderr, "the player did not load the clip\n");
        return 1;
    }
    s.LoadedTrack->trackFileSecondaryOffset = 3.0;
    s.LoadedTrack->trackFileTertiaryOffset = -2.0;
    secondary->open(second, kSeconds);
    tertiary->open(third, kSeconds);
    if (!QTest::qWaitFor([&] { return showsItsFile(*secondary) && showsItsFile(*tertiary); }, 60000)) {
        std::fprintf(stderr, "the offset players did not load their clips\n");
        return 1;
    }
    const QList<PipelinePlayer*> players{primary, secondary, tertiary};
    GuiStallWatch watch(kStallMs, qEnvironmentVariableIsSet("VARDELOS_BENCH_BACKTRACES"));
    gWatch = &watch;
    gHandlerBefore = qInstallMessageHandler(noteMessage);
    // When each player reported itself recovered.
    QList<std::pair<PipelinePlayer*, double>> recoveredAt;
    int failures = 0;
    for (PipelinePlayer* p : players) {
        QObject::connect(p, &MoviePlayer::recovered, [&, p] {
            recoveredAt.append({p, watch.now()});
            std::fprintf(stderr, "player recovered at %.3f s\n", watch.now());
        });
        QObject::connect(p, &MoviePlayer::failed, [&] { ++failures; });
    }

    QRandomGenerator random(26);
    int freezes = 0;
    QElapsedTimer clock;
    clock.start();
    const auto freeze = [&](int cycle, const char* what) {
        ++freezes;
        std::printf("freeze in cycle %d: %s (clock %.3f s, primary %s, seek under way %d)\n", cycle, what,
                    s.mPlayheadPositionInSeconds, primary->isPlaying() ? "playing" : "paused",
                    primary->state() == PipelinePlayer::State::Seeking ? 1 : 0);
        std::fflush(stdout);
    };
    // The clock runs on past a place: the player plays.
    const auto runsPast = [&](double from) {
        return QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from + 0.2; }, kFreezeMs);
    };
    const auto stands = [&] {
        return QTest::qWaitFor(
            [&] {
                for (PipelinePlayer* p : players)
                    if (!p->isSettled())
                        return false;
                return primary->state() != PipelinePlayer::State::Playing;
            },
            kFreezeMs);
    };
    const int rates[] = {100, 150, 200};
    int seeksWhilePlaying = 0;
    if (quick)
        f.RateCtrlSlider->setValue(quickRate);
    for (int cycle = 0; quick && cycle < cycles; ++cycle) {
        // Space every 0.15 s: a play, a pause, and now and then a jump.
        const double from = s.mPlayheadPositionInSeconds;
        transport.TransportController(ModuleGlobal::TransportControlPlay);
        if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > from; }, kFreezeMs))
            freeze(cycle, "play");
        runEventLoopFor(150);
        transport.TransportController(ModuleGlobal::TransportControlPause);
        runEventLoopFor(150);
        if (cycle % 5 == 4)
            transport.UpdateMoviePosition(
                ModuleGlobal::RoundToFrame(std::fmod(s.mPlayheadPositionInSeconds + 0.2, kSeconds - 5.0), 25));
    }
    if (quick && !stands())
        freeze(cycles, "the last pause");
    for (int cycle = 0; !quick && cycle < cycles; ++cycle) {
        // A new rate while paused, and now and then while playing.
        f.RateCtrlSlider->setValue(rates[cycle % 3]);
        const double start = ModuleGlobal::RoundToFrame(random.bounded(40.0), 25);
        transport.UpdateMoviePosition(start);
        transport.TransportController(ModuleGlobal::TransportControlPlay);
        if (!runsPast(start)) {
            freeze(cycle, "play");
            transport.TransportController(ModuleGlobal::TransportControlPause);
            continue;
        }
        runEventLoopFor(static_cast<int>(random.bounded(200, 900)));
        if (cycle % 2 == 1) {
            // A seek while playing, as a drag of the progress bar or steps.
            const double to = cycle % 4 == 1 ? ModuleGlobal::RoundToFrame(random.bounded(50.0), 25) : -1.0;
            if (to >= 0.0) {
                transport.UpdateMoviePosition(to);
            } else {
                for (int press = 0; press < 3; ++press)
                    transport.TransportController(ModuleGlobal::TransportControlSkipForwards1);
            }
            ++seeksWhilePlaying;
            if (cycle % 5 == 3)
                f.RateCtrlSlider->setValue(rates[(cycle + 1) % 3]);
            if (!runsPast(s.mPlayheadPositionInSeconds)) {
                freeze(cycle, "a seek while playing");
                transport.TransportController(ModuleGlobal::TransportControlPause);
                continue;
            }
            // A pause soon after the seek.
            runEventLoopFor(static_cast<int>(random.bounded(0, 400)));
        }
        transport.TransportController(ModuleGlobal::TransportControlPause);
        if (!stands())
            freeze(cycle, "pause");
    }
    if (quick)
        std::printf("%d quick play/pause cycles at %d%% in %.0f s\n", cycles, quickRate, clock.elapsed() / 1000.0);
    else
        std::printf("%d cycles (%d with a seek while playing) at 1x, 1.5x and 2x in %.0f s\n", cycles,
                    seeksWhilePlaying, clock.elapsed() / 1000.0);
    qInstallMessageHandler(gHandlerBefore);
    QList<LoggedError> logged;
    {
        std::lock_guard lock(gLoggedMutex);
        logged = gLogged;
        gWatch = nullptr;
    }
    // Each error and when its player had recovered after it (-1 while it
    // had not).
    struct Recovery {
        double errorAt;
        double recoveredAt;
    };
    QList<Recovery> recoveries;
    for (const LoggedError& error : logged) {
        std::fprintf(stderr, "player error at %.3f s: %s\n", error.atSec, qPrintable(error.line));
        Recovery r{error.atSec, -1.0};
        for (const auto& [player, at] : recoveredAt)
            if (error.line.contains(player->file()) && at >= error.atSec && (r.recoveredAt < 0.0 || at < r.recoveredAt))
                r.recoveredAt = at;
        recoveries.append(r);
    }
    const int errors = static_cast<int>(recoveries.size());
    std::printf("freezes %d, player errors %d, failures %d\n", freezes, errors, failures);
    // Stalls around a recovery, and elsewhere.
    int recovered = 0;
    for (const Recovery& r : recoveries)
        recovered += r.recoveredAt >= 0.0 ? 1 : 0;
    double longestNear = 0.0;
    double longestElsewhere = 0.0;
    int stallsNear = 0;
    int stallsElsewhere = 0;
    for (const GuiStallWatch::Stall& stall : watch.stalls()) {
        bool near = false;
        for (const Recovery& r : recoveries) {
            const double until = r.recoveredAt >= 0.0 ? r.recoveredAt + 0.5 : r.errorAt + 5.0;
            near = near || (stall.atSec + stall.ms / 1000.0 >= r.errorAt - 1.5 && stall.atSec <= until);
        }
        if (near)
            std::printf("GUI stall of %.0f ms at %.3f s, around a recovery\n", stall.ms, stall.atSec);
        double& longest = near ? longestNear : longestElsewhere;
        longest = std::max(longest, stall.ms);
        ++(near ? stallsNear : stallsElsewhere);
    }
    std::printf(
        "recoveries %d of %d errors; GUI stalls of %d ms or more: %d around a recovery (longest %.0f ms), "
        "%d elsewhere (longest %.0f ms)\n",
        recovered, errors, kStallMs, stallsNear, longestNear, stallsElsewhere, longestElsewhere);
    std::printf("freezes against the goal of 0: %d\n", freezes);
    delete window;
    return freezes == 0 ? 0 : 1;
}
