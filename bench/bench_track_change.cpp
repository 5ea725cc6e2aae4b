// Changes the main window's track back and forth on the real players
// between a film with two audio streams in all three slots (its second
// stream chosen, which the primary player selects in its pipeline) and a
// plain film in the primary slot alone, and prints per change, for each
// direction: the CPU time of the whole program from the load until every
// player has loaded and half a second after (min, median, max), how long
// until every player had loaded, and how many files the players were given
// (each builds a pipeline). Aim: a change gives each player only what it
// holds afterwards.
//
// Run by hand, for example:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_track_change 20
#include "MainWindowBench.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "player/PipelinePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QList<PipelinePlayer*> realPlayers(Window1Form& f) {
    QList<PipelinePlayer*> players;
    for (MoviePlayer* p :
         {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
        if (auto* real = qobject_cast<PipelinePlayer*>(p))
            players << real;
    return players;
}

bool allLoaded(Window1Form& f) {
    for (PipelinePlayer* p : realPlayers(f))
        if (!p->isSettled())
            return false;
    return true;
}

// Three seconds of a small film whose second audio stream (stereo, 1000 Hz)
// is its default one, the first a mono 440 Hz tone.
bool makeTwoStreamFilm(const QString& out) {
    return runFfmpegForBench({"-f",
                              "lavfi",
                              "-i",
                              "testsrc=size=160x120:rate=25:duration=3",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=440:duration=3",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=1000:duration=3",
                              "-filter_complex",
                              "[2:a]pan=stereo|c0=c0|c1=c0[stereo]",
                              "-map",
                              "0:v",
                              "-c:v",
                              "libx264",
                              "-pix_fmt",
                              "yuv420p",
                              "-map",
                              "1:a",
                              "-map",
                              "[stereo]",
                              "-c:a",
                              "aac",
                              "-disposition:a:0",
                              "0",
                              "-disposition:a:1",
                              "default",
                              out},
                             60000);
}

// Two seconds of a small film with one stream of sound.
bool makePlainFilm(const QString& out) {
    return runFfmpegForBench({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                              "-c:a", "aac", "-shortest", out},
                             60000);
}

struct Direction {
    const char* name;
    std::vector<double> cpuMs;
    std::vector<double> loadedMs;
    std::vector<int> sources;
};

void print(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-26s min %7.1f  median %7.1f  max %7.1f\n", what, values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir media;
    const QString film = media.filePath(QStringLiteral("film.mp4"));
    const QString plain = media.filePath(QStringLiteral("plain.mp4"));
    if (!makeTwoStreamFilm(film) || !makePlainFilm(plain)) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    if (!prepareMainWindowBench())
        return 1;
    Window1::setPlayerFactory({});
    const qint64 filmId = addBenchTrack(film, 3.0);
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral(
            "UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, TRACK_FILEPATH_SECONDARY_PROBE_DURATION = "
            "3, TRACK_FILEPATH_TERTIARY = ?, TRACK_FILEPATH_TERTIARY_PROBE_DURATION = 3 WHERE ID = ?"),
        {film, film, filmId});
    const qint64 plainId = addBenchTrack(plain, 2.0);
    Window1* window = Window1::instance();
    window->show();
    Window1Form& f = window->form();
    const auto* primary = qobject_cast<const PipelinePlayer*>(f.MoviePlayerPrimary);
    // The film loaded, the window's probe of it has answered with its
    // chosen stream, and every player has taken all it was given (the
    // chosen stream too).
    const auto filmHeard = [&] {
        const PlayerFileProbe* chooser = primary ? PlayerFileProbe::of(primary) : nullptr;
        return chooser && primary->file() == film && !chooser->isWorking() && allLoaded(f);
    };
    if (!QTest::qWaitFor(filmHeard, 120000)) {
        std::fprintf(stderr, "the film's chosen stream was never heard\n");
        return 1;
    }
    runEventLoopFor(1000);

    int sources = 0;
    // A file given is a change of the player's file.
    for (PipelinePlayer* p : realPlayers(f))
        QObject::connect(p, &MoviePlayer::changed, &app, [&sources, p, last = QString()]() mutable {
            const QString now = p->hasMovie() ? p->file() : QString();
            if (now != last && !now.isEmpty())
                ++sources;
            last = now;
        });

    Direction toPlain{"film to plain", {}, {}, {}};
    Direction toFilm{"plain to film", {}, {}, {}};
    for (int round = 0; round < rounds; ++round) {
        for (Direction* d : {&toPlain, &toFilm}) {
            const bool plainNext = d == &toPlain;
            sources = 0;
            const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            QElapsedTimer clock;
            clock.start();
            window->tracks().LoadTrackIntoWindow1(plainNext ? plainId : filmId, 0.0);
            const bool ok = QTest::qWaitFor(
                [&] {
                    return plainNext ? (f.MoviePlayerPrimary->file() == plain && allLoaded(f)) : filmHeard();
                },
                60000);
            const double loadedMs = static_cast<double>(clock.elapsed());
            runEventLoopFor(500);
            if (!ok) {
                std::fprintf(stderr, "round %d, %s: the players did not load\n", round, d->name);
                continue;
            }
            d->cpuMs.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000.0);
            d->loadedMs.push_back(loadedMs);
            d->sources.push_back(sources);
        }
    }
    // What the program spends standing still over the same half second.
    const double idle = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    runEventLoopFor(500);
    std::printf("%d rounds; at rest the program takes %.1f ms of CPU in 0.5 s\n", rounds,
                (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - idle) * 1000.0);
    for (const Direction* d : {&toPlain, &toFilm}) {
        if (d->cpuMs.empty())
            continue;
        std::printf("%s (%zu changes):\n", d->name, d->cpuMs.size());
        print("CPU per change, ms", d->cpuMs);
        print("all loaded after, ms", d->loadedMs);
        std::vector<double> given(d->sources.begin(), d->sources.end());
        print("sources given", given);
    }
    return 0;
}
