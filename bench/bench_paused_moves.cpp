// Paused moves on the pipeline player, through the main window, judged by
// the picture: films whose pictures tell their frame (ten columns, its
// number in binary; frame 0 is all black), a 1080p25 film with a keyframe
// every 2 s, a 640x360 29.97 fps film and a 1280x720 59.94 fps film (keys
// every 2 s, B-frames), one track each.
//
// a. Paused jumps (one place, or a drag: 5-20 places 16 ms apart) and
//    steps (Right, Left: one frame), the track changed every 25 moves and
//    the first moves made as soon as it has loaded. Every picture shown
//    from the move until 300 ms after it settled is read (and the view
//    looked at every 5 ms for no picture at all): wrong (neither the
//    frame of a place asked on the way, nor the picture before the move),
//    black (no picture), frame 0 instead of the clock's frame, moves that
//    did not come to the clock's frame within 5 s.
// b. The first 5 steps (Right, 100 ms apart) after the 1080p track loads:
//    moments with no picture, and whether the view came to the clock's
//    frame.
// c. Right held (key presses repeated 30 times a second, as a keyboard's
//    auto-repeat posts them) for 3 s, paused: new pictures in each 250 ms
//    (the fewest, and windows with none), and the time from the release
//    to the clock's frame shown.
// d. Paused jumps on the 1080p25 film: from the jump to the clock's frame
//    shown (median, p90, worst).
// Aims: no wrong, black or frame-0 picture; a new picture in every 250 ms
// of a held key and the clock's frame within 200 ms of the release; a
// paused jump on 1080p25 shown in a median <= 150 ms, p90 <= 300 ms (quiet).
//
// Run by hand (moves for a: 400 unless told; jumps for d: 40; busy loops
// beside it: 0 unless told; the parts: abcd unless told):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_paused_moves [moves] [jumps] [busy-loops] [parts]
#include "PlayerFigures.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr double kSeconds = 12.0;
constexpr int kSettleMs = 5000;
constexpr int kWatchAfterMs = 300;
constexpr int kMovesPerTrack = 25;

struct Film {
    QString name;
    QString file;
    int format = 25;
    FilmFrames frames;
    qint64 track = 0;
};

bool makeFilms(const QString& folder, std::vector<Film>& films) {
    const struct {
        const char* name;
        const char* size;
        const char* rate;
        int gop;
        int format;
    } made[] = {{"1080p25, key 2 s", "1920x1080", "25", 50, 25},
                {"29.97 fps 640x360", "640x360", "30000/1001", 60, 30},
                {"59.94 fps 1280x720", "1280x720", "60000/1001", 120, 30}};
    int k = 0;
    for (const auto& m : made) {
        Film film;
        film.name = QString::fromLatin1(m.name);
        film.file = folder + QStringLiteral("/film%1.mp4").arg(++k);
        film.format = m.format;
        if (!makeNumberedFilmForBench(film.file, QString::fromLatin1(m.size), QString::fromLatin1(m.rate), kSeconds,
                                      m.gop, {"-bf", "3"})) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(film.name));
            return false;
        }
        film.frames = readFilmFrames(film.file);
        if (film.frames.isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not read the frames of %s\n", qPrintable(film.name));
            return false;
        }
        films.push_back(film);
    }
    return true;
}

void postKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeated) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier, QString(), repeated));
}

// What the view showed while a move was watched.
struct Watch {
    PictureView* view = nullptr;
    bool on = false;
    std::vector<qint64> shown;
    std::vector<double> shownAtMs;
    int blackLooks = 0;
    // No picture counts once the view has had one (after a change of track
    // it has none of the film until its first comes).
    bool hadPicture = false;
    QElapsedTimer since;
    void start() {
        hadPicture = !view->picture().isNull();
        shown.clear();
        shownAtMs.clear();
        blackLooks = 0;
        since.start();
        on = true;
    }
};

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int moves = benchArgument(argc, argv, 1, 400, 1);
    const int jumps = benchArgument(argc, argv, 2, 40, 1);
    const int busy = benchArgument(argc, argv, 3, 0, 0);
    const QString parts = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("abcd");
    QTemporaryDir folder;
    std::vector<Film> films;
    if (!makeFilms(folder.path(), films)) {
        std::fprintf(stderr, "ffmpeg could not make the films\n");
        return 1;
    }
    Window1* w = openFiguresWindow([&] {
        int sorting = 0;
        for (Film& film : films)
            film.track = addFilmsTrack(++sorting, film.format, kSeconds, film.file);
    });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, films.front().track); }, 60000)) {
        std::fprintf(stderr, "the first track did not load\n");
        return 1;
    }
    if (filmPlayers(w).empty()) {
        std::fprintf(stderr, "the window's players are not the pipeline player\n");
        return 1;
    }
    ModuleGlobal::mPreferences->pSkipSeconds1 = 0;
    ModuleGlobal::mPreferences->pSkipFrames1 = 1;
    QApplication::setActiveWindow(w);
    w->setFocus();
    Window1State& s = w->state();
    Window1Transport& transport = w->transport();
    const QString loadBefore = machineLoad();
    BusyLoops loops(busy);
    QRandomGenerator random(7);

    auto* primary = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    PictureView* view = primary ? primary->pictureView() : nullptr;
    if (!view)
        return 1;
    Watch watch;
    watch.view = view;
    QObject::connect(view, &PictureView::pictureShown, view, [&] {
        if (!watch.on)
            return;
        watch.hadPicture = true;
        watch.shown.push_back(numberOfPicture(view->picture()));
        watch.shownAtMs.push_back(watch.since.nsecsElapsed() / 1e6);
    });
    QTimer looker;
    looker.setInterval(5);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        if (watch.on && watch.hadPicture && view->picture().isNull())
            ++watch.blackLooks;
    });
    looker.start();

    std::size_t current = 0;
    const auto film = [&]() -> const Film& { return films[current]; };
    const auto stands = [&] { return primary->isSettled() && primary->state() == PipelinePlayer::State::Paused; };
    const auto clockFrame = [&] { return film().frames.numberAt(s.mPlayheadPositionInSeconds); };
    // Waits until the view shows the clock's frame, settled: the ms it
    // took from the watch's start, or -1.
    const auto settle = [&] {
        const bool came = QTest::qWaitFor(
            [&] { return stands() && numberOfPicture(view->picture()) == clockFrame(); }, kSettleMs);
        return came ? watch.since.nsecsElapsed() / 1e6 : -1.0;
    };
    const auto changeTrack = [&](std::size_t to) {
        current = to;
        w->tracks().LoadTrackIntoWindow1(film().track, 0.0);
        return QTest::qWaitFor([&] { return trackLoaded(w, film().track); }, 60000);
    };
    const auto place = [&] {
        const double lo = film().frames.starts.front();
        const double hi = film().frames.starts.back();
        return lo + random.bounded(hi - lo);
    };

    std::printf("Paused moves on the pipeline player, %d busy loops beside; %s before\n", loops.count(),
                qPrintable(loadBefore));

    // ---- a. paused jumps and steps ----
    if (parts.contains('a')) {
        struct Tally {
            int moves = 0, wrong = 0, black = 0, frame0 = 0, never = 0, afterSettle = 0;
            std::vector<double> settleMs;
        };
        std::vector<Tally> tally(films.size());
        QStringList notes;
        for (int m = 0; m < moves; ++m) {
            // The first move after a change of track comes at once, while
            // the film loads.
            const bool changed = m > 0 && m % kMovesPerTrack == 0;
            if (changed) {
                current = (current + 1) % films.size();
                w->tracks().LoadTrackIntoWindow1(film().track, 0.0);
            }
            Tally& t = tally[current];
            ++t.moves;
            const qint64 before = numberOfPicture(view->picture());
            std::vector<qint64> asked;
            watch.start();
            const int kind = changed ? 0 : random.bounded(10);
            const char* what = "";
            if (kind < 4) {
                what = "jump";
                transport.UpdateMoviePosition(place());
                asked.push_back(clockFrame());
            } else if (kind < 5) {
                what = "drag";
                const int jumpsInDrag = 5 + random.bounded(16);
                for (int i = 0; i < jumpsInDrag; ++i) {
                    if (i > 0)
                        QTest::qWait(16);
                    transport.UpdateMoviePosition(place());
                    asked.push_back(clockFrame());
                }
            } else {
                const bool right = kind < 8;
                what = right ? "step right" : "step left";
                postKey(w, QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, false);
                postKey(w, QEvent::KeyRelease, right ? Qt::Key_Right : Qt::Key_Left, false);
                QCoreApplication::sendPostedEvents(w);
                asked.push_back(clockFrame());
            }
            const qint64 expected = clockFrame();
            const double took = settle();
            if (changed && !QTest::qWaitFor([&] { return trackLoaded(w, film().track); }, 60000)) {
                std::printf("  the track %s did not load\n", qPrintable(film().name));
                return 1;
            }
            const std::size_t shownAtSettle = watch.shown.size();
            const int blackAtSettle = watch.blackLooks;
            QTest::qWait(kWatchAfterMs);
            watch.on = false;
            if (took < 0.0) {
                ++t.never;
                notes << QStringLiteral("%1 %2 at %3 s: frame %4 for %5 after 5 s")
                             .arg(film().name, QString::fromLatin1(what))
                             .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                             .arg(numberOfPicture(view->picture()))
                             .arg(expected);
            } else {
                t.settleMs.push_back(took);
            }
            bool wrong = false, black = watch.blackLooks > 0, frame0 = false, after = false;
            for (std::size_t i = 0; i < watch.shown.size(); ++i) {
                const qint64 n = watch.shown[i];
                const bool ok = n == expected || n == before ||
                                std::find(asked.begin(), asked.end(), n) != asked.end();
                const bool zeroAsked = std::find(asked.begin(), asked.end(), 0) != asked.end();
                if (n == 0 && expected != 0 && !zeroAsked)
                    frame0 = true;
                else if (!ok)
                    wrong = true;
                if (i >= shownAtSettle && n != expected)
                    after = true;
            }
            after = after || watch.blackLooks > blackAtSettle;
            t.wrong += wrong;
            t.black += black;
            t.frame0 += frame0;
            t.afterSettle += after;
            if (wrong || black || frame0 || after) {
                QStringList seq;
                for (const qint64 n : watch.shown)
                    seq << QString::number(n);
                QStringList askedSeq;
                for (const qint64 n : asked)
                    askedSeq << QString::number(n);
                notes << QStringLiteral("%1 %2 to %3 s (frame %4, from %5; asked %9): shown %6; no picture %7 looks%8")
                             .arg(film().name, QString::fromLatin1(what))
                             .arg(s.mPlayheadPositionInSeconds, 0, 'f', 3)
                             .arg(expected)
                             .arg(before)
                             .arg(seq.join(' '))
                             .arg(watch.blackLooks)
                             .arg(after ? QStringLiteral(", changed after it settled") : QString())
                             .arg(askedSeq.join(' '));
            }
        }
        std::printf("a. %d paused jumps, drags and steps (1 frame), the track changed every %d\n", moves,
                    kMovesPerTrack);
        std::printf("   %-20s %6s %6s %6s %7s %6s %7s %11s %9s\n", "film", "moves", "wrong", "black", "frame 0",
                    "never", "moved", "settle med", "p90");
        for (std::size_t k = 0; k < films.size(); ++k) {
            const Tally& t = tally[k];
            std::printf("   %-20s %6d %6d %6d %7d %6d %7d %8.0f ms %6.0f ms\n", qPrintable(films[k].name), t.moves,
                        t.wrong, t.black, t.frame0, t.never, t.afterSettle, figureQuantile(t.settleMs, 0.5),
                        figureQuantile(t.settleMs, 0.9));
        }
        for (const QString& note : std::as_const(notes))
            std::printf("     %s\n", qPrintable(note));
        std::fflush(stdout);
    }

    // ---- b. the first steps after the 1080p track loads ----
    if (parts.contains('b')) {
        int black = 0, wrong = 0, never = 0;
        constexpr int kRounds = 5;
        QStringList notes;
        for (int round = 0; round < kRounds; ++round) {
            if (!changeTrack((current + 1) % films.size()) || !changeTrack(0)) {
                std::printf("  a track did not load\n");
                return 1;
            }
            watch.start();
            const qint64 before = numberOfPicture(view->picture());
            std::vector<qint64> asked;
            for (int i = 0; i < 5; ++i) {
                if (i > 0)
                    QTest::qWait(100);
                postKey(w, QEvent::KeyPress, Qt::Key_Right, false);
                postKey(w, QEvent::KeyRelease, Qt::Key_Right, false);
                QCoreApplication::sendPostedEvents(w);
                asked.push_back(clockFrame());
            }
            const double took = settle();
            watch.on = false;
            never += took < 0.0;
            black += watch.blackLooks > 0;
            bool bad = false;
            for (const qint64 n : watch.shown)
                bad = bad || (n != before && std::find(asked.begin(), asked.end(), n) == asked.end());
            wrong += bad;
            QStringList seq;
            for (const qint64 n : watch.shown)
                seq << QString::number(n);
            notes << QStringLiteral("from frame %1 to %2: shown %3; no picture %4 looks; settled %5 ms")
                         .arg(before)
                         .arg(clockFrame())
                         .arg(seq.join(' '))
                         .arg(watch.blackLooks)
                         .arg(took, 0, 'f', 0);
        }
        std::printf("b. the first 5 steps after the 1080p track loads, %d times: with black %d, wrong %d, never "
                    "came %d\n",
                    kRounds, black, wrong, never);
        for (const QString& note : std::as_const(notes))
            std::printf("     %s\n", qPrintable(note));
        std::fflush(stdout);
    }

    // ---- c. Right held ----
    if (parts.contains('c')) {
        std::printf("c. Right held 3 s (30 presses a second), paused\n");
        std::printf("   %-20s %7s %9s %9s %14s %12s %9s\n", "film", "frames", "pictures", "fewest/250",
                    "empty windows", "release ms", "on frame");
        for (std::size_t k = 0; k < films.size(); ++k) {
            if (!changeTrack(k))
                return 1;
            for (int round = 0; round < 2; ++round) {
                transport.UpdateMoviePosition(1.0 + 3.0 * round);
                if (!QTest::qWaitFor([&] { return stands() && numberOfPicture(view->picture()) == clockFrame(); },
                                     kSettleMs))
                    std::printf("   the jump before did not settle\n");
                const qint64 from = clockFrame();
                watch.start();
                int presses = 0;
                QTimer repeat;
                repeat.setTimerType(Qt::PreciseTimer);
                repeat.setInterval(33);
                QObject::connect(&repeat, &QTimer::timeout, [&] {
                    postKey(w, QEvent::KeyPress, Qt::Key_Right, presses++ > 0);
                });
                repeat.start();
                (void)QTest::qWaitFor([&] { return watch.since.elapsed() >= 3000; }, 4000);
                repeat.stop();
                postKey(w, QEvent::KeyRelease, Qt::Key_Right, false);
                QCoreApplication::sendPostedEvents(w);
                const double releasedMs = watch.since.nsecsElapsed() / 1e6;
                const double took = settle();
                watch.on = false;
                // New pictures in each 250 ms of the hold.
                std::vector<int> perWindow(12, 0);
                qint64 last = from;
                int pictures = 0;
                for (std::size_t i = 0; i < watch.shown.size(); ++i) {
                    if (watch.shownAtMs[i] >= releasedMs || watch.shown[i] == last)
                        continue;
                    last = watch.shown[i];
                    ++pictures;
                    const auto bin = static_cast<std::size_t>(watch.shownAtMs[i] / 250.0);
                    if (bin < perWindow.size())
                        ++perWindow[bin];
                }
                const int fewest = *std::min_element(perWindow.begin(), perWindow.end());
                const auto empty = std::count(perWindow.begin(), perWindow.end(), 0);
                std::printf("   %-20s %7lld %9d %9d %14lld %9.0f ms %9s\n", qPrintable(films[k].name),
                            static_cast<long long>(clockFrame() - from), pictures, fewest,
                            static_cast<long long>(empty), took < 0.0 ? -1.0 : took - releasedMs,
                            took < 0.0 ? "never" : "yes");
            }
        }
        std::fflush(stdout);
    }

    // ---- d. paused jumps on 1080p25 ----
    if (parts.contains('d')) {
        if (!changeTrack(0))
            return 1;
        std::vector<double> tookMs;
        int never = 0;
        for (int j = 0; j < jumps; ++j) {
            double to = place();
            while (std::fabs(to - s.mPlayheadPositionInSeconds) < 0.5)
                to = place();
            QTest::qWait(200);
            watch.start();
            transport.UpdateMoviePosition(to);
            const qint64 expected = clockFrame();
            double shownMs = -1.0;
            (void)QTest::qWaitFor(
                [&] {
                    for (std::size_t i = 0; i < watch.shown.size(); ++i)
                        if (watch.shown[i] == expected) {
                            shownMs = watch.shownAtMs[i];
                            return true;
                        }
                    return false;
                },
                kSettleMs);
            settle();
            watch.on = false;
            if (shownMs < 0.0)
                ++never;
            else
                tookMs.push_back(shownMs);
        }
        std::printf("d. %d paused jumps on the 1080p25 film (key every 2 s): jump to the clock's frame shown median "
                    "%.0f ms, p90 %.0f ms, worst %.0f ms; never %d\n",
                    jumps, figureQuantile(tookMs, 0.5), figureQuantile(tookMs, 0.9), figureWorst(tookMs), never);
    }
    std::printf("%s after\n", qPrintable(machineLoad()));
    delete w;
    return 0;
}
