// Plays a track whose secondary and tertiary media begin 1.5 s and 2.5 s
// after its primary one, through the main window's transport on the real
// players (GStreamer), and prints for each offset medium how late its
// late-start timer fired and how far out of step it then runs against the
// primary player. Then, with the secondary at +3 s and the tertiary at
// -2 s, it seeks while playing (three steps forward, and a jump as a drag
// of the progress bar does) and prints, per player and kind of seek, how
// far each runs from primary + offset once playing again (min, median,
// max). Aim: within one frame at 25 fps (40 ms).
//
// Run by hand, for example:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_offset_start
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "MainWindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double kSeconds = 20.0;
constexpr int kRounds = 5;
constexpr int kSeekRounds = 10;
// How long a round plays before the players are compared: past both late
// starts, with time for the late players to settle.
constexpr int kPlayMs = 4000;

struct OffsetMedium {
    const char* name = "";
    double offset = 0.0;
    QString file;
    ModeTimer* timer = nullptr;
    MoviePlayer* player = nullptr;
    QList<double> timerLateMs;
    QList<double> stepErrorMs;
    // After seeks while playing: three steps, and jumps.
    QList<double> afterStepsMs;
    QList<double> afterJumpsMs;
};

void addTrack(const QString& primary, const OffsetMedium& secondary, const OffsetMedium& tertiary) {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Bench"));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 1);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 25);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), primary);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), kSeconds);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY"), secondary.file);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY_PROBE_DURATION"), kSeconds);
    track.setDoubleColumn(QStringLiteral("TRACK_FILE_SECONDARY_OFFSET"), secondary.offset);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY"), tertiary.file);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY_PROBE_DURATION"), kSeconds);
    track.setDoubleColumn(QStringLiteral("TRACK_FILE_TERTIARY_OFFSET"), tertiary.offset);
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
}

bool loaded(MoviePlayer* player) {
    const auto* real = qobject_cast<PipelinePlayer*>(player);
    return real && real->isLoaded();
}

QString figures(QList<double> values) {
    if (values.isEmpty())
        return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return QStringLiteral("min %1  median %2  max %3  mean %4")
        .arg(values.first(), 7, 'f', 1)
        .arg(values[values.size() / 2], 7, 'f', 1)
        .arg(values.last(), 7, 'f', 1)
        .arg(sum / values.size(), 7, 'f', 1);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    OffsetMedium media[2];
    media[0].name = "secondary";
    media[0].offset = -1.5;
    media[0].file = folder.filePath(QStringLiteral("second.mp4"));
    media[1].name = "tertiary";
    media[1].offset = -2.5;
    media[1].file = folder.filePath(QStringLiteral("third.mp4"));
    const QString primary = folder.filePath(QStringLiteral("primary.mp4"));
    const QString size = QStringLiteral("1280x720");
    if (!makeLongGopClipForBench(primary, size, kSeconds) || !makeLongGopClipForBench(media[0].file, size, kSeconds) ||
        !makeLongGopClipForBench(media[1].file, size, kSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }

    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
    if (!ModuleDatabase::dba_InitDB())
        return 1;
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    addTrack(primary, media[0], media[1]);

    Window1* window = Window1::instance();
    Window1Form& f = window->form();
    media[0].timer = f.TimerTransportOffsetSecondary;
    media[0].player = f.MoviePlayerSecondary;
    media[1].timer = f.TimerTransportOffsetTertiary;
    media[1].player = f.MoviePlayerTertiary;
    if (!QTest::qWaitFor(
            [&] {
                return loaded(f.MoviePlayerPrimary) && loaded(media[0].player) && loaded(media[1].player);
            },
            20000)) {
        std::fprintf(stderr, "the players did not load the clips\n");
        return 1;
    }
    QTest::qWait(1000); // the track load's own timers

    QElapsedTimer clock;
    QList<QMetaObject::Connection> timing;
    for (OffsetMedium& m : media)
        timing << QObject::connect(m.timer, &ModeTimer::Action,
                         [&clock, &m] { m.timerLateMs << clock.nsecsElapsed() / 1e6 + m.offset * 1000.0; });

    for (int round = 0; round < kRounds; ++round) {
        window->transport().UpdateMoviePosition(0.0);
        QTest::qWait(500);
        clock.start();
        window->transport().TransportController(ModuleGlobal::TransportControlPlay);
        QTest::qWait(kPlayMs);
        const double at = f.MoviePlayerPrimary->position();
        for (OffsetMedium& m : media)
            m.stepErrorMs << (m.player->position() - (at + m.offset)) * 1000.0;
        window->transport().TransportController(ModuleGlobal::TransportControlPause);
    }

    // Seeks while playing, with the offsets of a typical show: a medium
    // that runs ahead of the primary one and one that begins later.
    for (const QMetaObject::Connection& c : std::as_const(timing))
        QObject::disconnect(c);
    media[0].offset = 3.0;
    media[1].offset = -2.0;
    window->state().LoadedTrack->trackFileSecondaryOffset = media[0].offset;
    window->state().LoadedTrack->trackFileTertiaryOffset = media[1].offset;
    Window1State& s = window->state();
    const auto settledAndPast = [&](double from) {
        return QTest::qWaitFor(
            [&] {
                for (MoviePlayer* p : {f.MoviePlayerPrimary, media[0].player, media[1].player})
                    if (!p->isSettled())
                        return false;
                return f.MoviePlayerPrimary->position() > from + 0.5;
            },
            20000);
    };
    int lost = 0;
    const auto compare = [&](bool steps) {
        // Past the place, and past the late start of a medium that begins
        // after it.
        double from = s.mPlayheadPositionInSeconds;
        for (const OffsetMedium& m : media)
            from = std::max(from, -m.offset);
        if (!settledAndPast(from)) {
            ++lost;
            return;
        }
        const double at = f.MoviePlayerPrimary->position();
        for (OffsetMedium& m : media)
            (steps ? m.afterStepsMs : m.afterJumpsMs) << (m.player->position() - (at + m.offset)) * 1000.0;
    };
    for (int round = 0; round < kSeekRounds; ++round) {
        window->transport().UpdateMoviePosition(3.0 + round * 0.37);
        window->transport().TransportController(ModuleGlobal::TransportControlPlay);
        compare(false);
        for (int press = 0; press < 3; ++press)
            window->transport().TransportController(ModuleGlobal::TransportControlSkipForwards1);
        compare(true);
        window->transport().UpdateMoviePosition(round % 2 == 0 ? 1.0 : 12.0 + round * 0.21);
        compare(false);
        window->transport().TransportController(ModuleGlobal::TransportControlPause);
    }

    std::printf("%d rounds, play from 0, compared after %d ms (ms; positive = late timer / ahead)\n", kRounds,
                kPlayMs);
    for (const OffsetMedium& m : media) {
        std::printf("%-9s timer fired late by: %s\n", m.name, qPrintable(figures(m.timerLateMs)));
        std::printf("%-9s out of step by:      %s\n", "", qPrintable(figures(m.stepErrorMs)));
    }
    std::printf("%d rounds of seeks while playing, offsets +3 s and -2 s, compared 0.5 s after the players run "
                "again and past their late starts (ms; positive = ahead)%s\n",
                kSeekRounds, lost ? qPrintable(QStringLiteral(", %1 comparisons lost: players did not settle").arg(lost)) : "");
    for (const OffsetMedium& m : media) {
        std::printf("%-9s offset %4.1f s  after 3 steps:     %s\n", m.name, m.offset, qPrintable(figures(m.afterStepsMs)));
        std::printf("%-9s                after play/jumps: %s\n", "", qPrintable(figures(m.afterJumpsMs)));
    }
    delete window;
    return 0;
}
