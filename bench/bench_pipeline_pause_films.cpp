// The pause picture by film on the pipeline player, through the main window:
// films whose pictures tell their frame (ten columns, its number in binary)
// at 23.976, 24, 25, 29.97, 30, 50 and 59.94 fps with B-frames and without
// (640x360, a keyframe every 2 s), an MKV whose stream starts at 1.4 s, an
// MP4 with an edit list (its first second cut), a variable-frame-rate film
// (frames 25-41 ms apart, as a phone films), and a 1080p25 film with
// B-frames and a keyframe every 2 s; one track each, played at each frame
// format of the track (24, 25, 30, 1000).
//
// The clock's frame of a place is the frame whose own time span holds it,
// the spans as ffmpeg reads the film (its own reading of the container,
// edit lists applied, the time counted from the film's start as the
// waveform counts it). At each format, rounds of:
// - a pause: a paused jump, play for 0.3-0.8 s, pause; the first picture
//   the view shows from the pause on (the standing one when none comes) is
//   the clock's frame or not, and how long until the view shows it, settled;
// - a paused jump (seek) to a place of the format: the first new picture,
//   and how long until the view shows the clock's frame, settled.
// Prints a table: by film and format, pauses whose first picture is not the
// clock's frame (count / total), pauses that never came to it within 5 s,
// and the median time for a pause and a paused seek to settle; the
// machine's load. Aim: every first picture the clock's frame; a paused seek
// on the 1080p film settles in a median <= 150 ms.
//
// Run by hand (rounds of each kind at each format: 4 unless told; busy
// loops beside it: 0 unless told; only the films whose names hold a text):
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_pipeline_pause_films [rounds] [busy-loops] [film]
#include "PlayerFigures.h"
#include "mainwindow/support/RealPlayerMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

constexpr double kSeconds = 12.0;
constexpr qint64 kNextTrack = 62;
constexpr int kSettleMs = 5000;

struct Film {
    QString name;
    QString file;
    FilmFrames frames;
    qint64 track = 0;
};

bool makeFilms(const QString& folder, std::vector<Film>& films) {
    const struct {
        const char* name;
        const char* rate;
        double fps;
    } rates[] = {{"23.976", "24000/1001", 23.976}, {"24", "24", 24}, {"25", "25", 25}, {"29.97", "30000/1001", 29.97},
                 {"30", "30", 30},                 {"50", "50", 50}, {"59.94", "60000/1001", 59.94}};
    const QString size = QStringLiteral("640x360");
    for (const auto& r : rates) {
        for (const bool bFrames : {true, false}) {
            Film film;
            film.name = QStringLiteral("%1 fps %2").arg(QString::fromLatin1(r.name),
                                                         bFrames ? QStringLiteral("B-frames") : QStringLiteral("no B"));
            film.file = folder + QStringLiteral("/%1-%2.mp4").arg(QString::fromLatin1(r.name)).arg(bFrames ? 1 : 0);
            if (!makeNumberedFilmForBench(film.file, size, QString::fromLatin1(r.rate), kSeconds,
                                          static_cast<int>(std::lround(2 * r.fps)),
                                          {"-bf", bFrames ? "3" : "0"})) {
                std::fprintf(stderr, "could not make %s\n", qPrintable(film.name));
                return false;
            }
            films.push_back(film);
        }
    }
    Film late{QStringLiteral("MKV from 1.4 s (25, B)"), folder + QStringLiteral("/late.mkv"), {}, 0};
    if (!makeNumberedFilmForBench(late.file, size, QStringLiteral("25"), kSeconds, 50,
                                  {"-bf", "3", "-output_ts_offset", "1.4"})) {
        std::fprintf(stderr, "could not make the MKV\n");
        return false;
    }
    films.push_back(late);
    // An edit list: the whole film encoded, then told to start a second in.
    const QString whole = folder + QStringLiteral("/whole.mp4");
    Film edit{QStringLiteral("MP4 edit list (25, B)"), folder + QStringLiteral("/edit.mp4"), {}, 0};
    if (!makeNumberedFilmForBench(whole, size, QStringLiteral("25"), kSeconds + 1.0, 50, {"-bf", "2"}) ||
        !runFfmpegForBench({"-ss", "1", "-i", whole, "-c", "copy", edit.file}, 600000)) {
        std::fprintf(stderr, "could not make the edit list film\n");
        return false;
    }
    films.push_back(edit);
    Film vfr{QStringLiteral("variable rate (~30, B)"), folder + QStringLiteral("/vfr.mp4"), {}, 0};
    if (!makeVariableRateFilmForBench(vfr.file, kSeconds, 60)) {
        std::fprintf(stderr, "could not make the variable-rate film\n");
        return false;
    }
    films.push_back(vfr);
    Film hd{QStringLiteral("1080p25 B, key 2 s"), folder + QStringLiteral("/hd.mp4"), {}, 0};
    if (!makeNumberedFilmForBench(hd.file, QStringLiteral("1920x1080"), QStringLiteral("25"), kSeconds, 50,
                                  {"-bf", "3"}))
        return false;
    films.push_back(hd);
    return true;
}

double median(std::vector<double> v) {
    return figureQuantile(std::move(v), 0.5);
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rounds = benchArgument(argc, argv, 1, 4, 1);
    const int busy = benchArgument(argc, argv, 2, 0, 0);
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir folder;
    std::vector<Film> films;
    if (!makeFilms(folder.path(), films)) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    if (!only.isEmpty())
        films.erase(std::remove_if(films.begin(), films.end(), [&](const Film& f) { return !f.name.contains(only); }),
                    films.end());
    if (films.empty()) {
        std::fprintf(stderr, "no film's name holds \"%s\"\n", qPrintable(only));
        return 1;
    }
    for (Film& film : films) {
        film.frames = readFilmFrames(film.file);
        if (film.frames.isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not read the frames of %s\n", qPrintable(film.name));
            return 1;
        }
    }
    Window1* w = openFiguresWindow([&] {
        int sorting = 0;
        for (Film& film : films)
            film.track = addFilmsTrack(++sorting, 25, kSeconds + 1.0, film.file);
    });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, films.front().track); }, 60000)) {
        std::fprintf(stderr, "the first track did not load\n");
        return 1;
    }
    if (filmPlayers(w).empty()) {
        std::fprintf(stderr, "the window's players are not the pipeline player\n");
        return 1;
    }
    Window1State& s = w->state();
    Window1Transport& transport = w->transport();
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    QRandomGenerator random(3);

    std::printf("The pause picture by film (pipeline player), %d rounds of each kind at each format, %d busy "
                "loops beside; %s before\n",
                rounds, loops.count(), qPrintable(loadBefore));
    std::printf("%-24s %6s | %-14s %-9s %-12s | %-14s %-9s %-12s %-10s\n", "film", "format", "pause: wrong 1st",
                "never", "settle (med)", "seek: wrong 1st", "never", "settle (med)", "(worst)");
    for (std::size_t k = 0; k < films.size(); ++k) {
        Film& film = films[k];
        if (k > 0) {
            w->Event_KeyDown(kNextTrack);
            if (!QTest::qWaitFor([&] { return trackLoaded(w, film.track); }, 60000)) {
                std::printf("%-24s the track did not load\n", qPrintable(film.name));
                continue;
            }
        }
        auto* primary = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
        PictureView* view = primary ? primary->pictureView() : nullptr;
        if (!view)
            return 1;
        runEventLoopFor(500);
        bool recording = false;
        std::vector<qint64> shown;
        const QMetaObject::Connection watch = QObject::connect(view, &PictureView::pictureShown, view, [&] {
            if (recording)
                shown.push_back(numberOfPicture(view->picture()));
        });
        const auto stands = [&] { return primary->isSettled() && primary->state() == PipelinePlayer::State::Paused; };
        // Waits until the view shows the clock's frame, settled: the ms it took, or -1.
        const auto settleOn = [&](const QElapsedTimer& since, qint64* expected) {
            const bool came = QTest::qWaitFor(
                [&] {
                    *expected = film.frames.numberAt(s.mPlayheadPositionInSeconds);
                    return stands() && numberOfPicture(view->picture()) == *expected;
                },
                kSettleMs);
            return came ? since.nsecsElapsed() / 1e6 : -1.0;
        };
        const double lo = film.frames.starts.front() + 0.3;
        const double hi = film.frames.starts.back() - 1.5;
        for (const int format : {24, 25, 30, 1000}) {
            s.LoadedTrack->tcFrameRate = format;
            const auto placeOfFormat = [&] { return ModuleGlobal::RoundToFrame(lo + random.bounded(hi - lo), format); };
            int pauseWrongFirst = 0;
            int pauseNever = 0;
            int seekWrongFirst = 0;
            int seekNever = 0;
            std::vector<double> pauseSettle;
            std::vector<double> seekSettle;
            QStringList wrongs;
            for (int round = 0; round < rounds; ++round) {
                // A pause.
                const double from = placeOfFormat();
                transport.UpdateMoviePosition(from);
                if (!QTest::qWaitFor(stands, kSettleMs))
                    wrongs << QStringLiteral("the jump to %1 s did not settle in 5 s").arg(from);
                transport.TransportController(ModuleGlobal::TransportControlPlay);
                const double until = from + 0.3 + random.bounded(0.5);
                if (!QTest::qWaitFor([&] { return s.mPlayheadPositionInSeconds > until; }, 10000)) {
                    wrongs << QStringLiteral("play from %1 s did not run").arg(from);
                    transport.TransportController(ModuleGlobal::TransportControlPause);
                    continue;
                }
                const qint64 standing = numberOfPicture(view->picture());
                shown.clear();
                recording = true;
                QElapsedTimer since;
                since.start();
                transport.TransportController(ModuleGlobal::TransportControlPause);
                const double pausedAt = s.mPlayheadPositionInSeconds;
                qint64 expected = film.frames.numberAt(pausedAt);
                const double took = settleOn(since, &expected);
                recording = false;
                const qint64 first = shown.empty() ? standing : shown.front();
                if (took < 0.0) {
                    ++pauseNever;
                    wrongs << QStringLiteral("pause at %1 s: frame %2 for %3 after 5 s")
                                  .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                                  .arg(numberOfPicture(view->picture()))
                                  .arg(expected);
                } else {
                    pauseSettle.push_back(took);
                }
                if (first != expected) {
                    ++pauseWrongFirst;
                    wrongs << QStringLiteral("pause at %1 s: first frame %2 for %3 (pictures %4)")
                                  .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                                  .arg(first)
                                  .arg(expected)
                                  .arg(shown.size());
                }
                // A paused seek.
                double to = placeOfFormat();
                while (std::fabs(to - s.mPlayheadPositionInSeconds) < 0.5)
                    to = placeOfFormat();
                shown.clear();
                recording = true;
                since.start();
                transport.UpdateMoviePosition(to);
                const double seekTook = settleOn(since, &expected);
                recording = false;
                if (seekTook < 0.0) {
                    ++seekNever;
                    wrongs << QStringLiteral("seek to %1 s: frame %2 for %3 after 5 s")
                                  .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                                  .arg(numberOfPicture(view->picture()))
                                  .arg(expected);
                } else {
                    seekSettle.push_back(seekTook);
                }
                if (!shown.empty() && shown.front() != expected) {
                    ++seekWrongFirst;
                    wrongs << QStringLiteral("seek to %1 s: first frame %2 for %3 (pictures %4)")
                                  .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                                  .arg(shown.front())
                                  .arg(expected)
                                  .arg(shown.size());
                }
            }
            std::printf("%-24s %6d | %7d / %-6d %-9d %9.0f ms | %7d / %-6d %-9d %9.0f ms %7.0f ms\n",
                        qPrintable(film.name), format, pauseWrongFirst, rounds, pauseNever, median(pauseSettle),
                        seekWrongFirst, rounds, seekNever, median(seekSettle), figureWorst(seekSettle));
            for (const QString& wrong : std::as_const(wrongs))
                std::printf("    %s\n", qPrintable(wrong));
            std::fflush(stdout);
        }
        QObject::disconnect(watch);
    }
    std::printf("%s after\n", qPrintable(machineLoad()));
    delete w;
    return 0;
}
