// The player's figures that no other benchmark gives, each judged by the
// picture: films whose pictures tell their frame in binary (ten columns,
// frame 0 all black), read back from what the view shows.
//
// moves [runs]   A run of paused moves on one loaded film of 30 s (640x360,
//                25 fps, a keyframe every 2 s, as cameras write them) in
//                every container the player takes, as the film-time tests
//                make them: MP4, MKV, MKV from 1.4 s, .mts, .m2ts, .ts,
//                .mpg, .vob, AVI, WebM and .m1v. The moves: a drag far on,
//                a drag far back, a step, a step back, Skip to End, Skip to
//                Start and a jump, `runs` times (3 unless told). For each
//                film: from the move until the view shows the move's own
//                frame (median, worst), and how many never did within 5 s.
// starts [rounds] Space after a track change, through the main window: two
//                tracks, one of a single 1080p25 film and one of three films
//                (a 1080p25 primary, 640x360 films 3 s ahead and 1 s
//                behind), changed by Page Down and Page Up in turn; Space at
//                once (the players still loading) or 1 s later, in turn
//                (20 rounds unless told). From Space until the primary's
//                view shows a picture of the new film past the frame it
//                started from (median, p90, worst; and median, worst for
//                Space at once and 1 s later).
// lag [plays]    The lag of the pictures while playing, through the main
//                window on the 1080p25 film: plays of 3 s from random
//                places (10 unless told), the view read every 10 ms from
//                0.3 s after its picture moved: the clock's place less the
//                start of the frame the view shows (median, p90, worst; a
//                picture on time lags 0-40 ms).
//
// Each part prints its figures, then one line a figure for the table of
// bench/player-figures.sh:
//   @figure <key>|<figures>|<the figure held against its aim, in ms>
// (the last field empty when there is none, "late" when a move never came).
// It makes no load of its own: run it beside busy loops for the busy
// figures. Films are made into $VARDELOS_BENCH_FILMS when set (and taken
// from there when a run before made them), else into a temporary folder.
//
// Run by hand:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_player_figures moves|starts|lag [count]
#include "PlayerFigures.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "player/support/FilmProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int kNeverMs = 5000;

// ---- films ----

// The lavfi filter of numbered pictures whose first picture tells `first`
// (films told apart by their numbers: another film's picture left in a view
// is never taken for this one's).
QString numberedFrom(const QString& size, double seconds, int first) {
    QString picture = QStringLiteral("color=c=black:size=%1:rate=25:duration=%2").arg(size).arg(seconds);
    for (int bit = 0; bit < 10; ++bit)
        picture += QStringLiteral(",drawbox=x=iw/10*%1:y=0:w=iw/10:h=ih:color=white:t=fill:"
                                  "enable='eq(mod(floor((n+%3)/%2),2),1)'")
                       .arg(bit)
                       .arg(1 << bit)
                       .arg(first);
    return picture;
}

// The film at the folder's name, made by ffmpeg from the arguments unless
// an earlier run made it (made under another name first, so that a film cut
// short by an interrupted run is never taken). Empty when ffmpeg failed.
QString film(const QString& folder, const QString& name, const QStringList& arguments) {
    const QString out = folder + QLatin1Char('/') + name;
    if (QFileInfo(out).size() > 0)
        return out;
    // The same ending: ffmpeg picks the container (and a .m2ts's packets) by it.
    const QString making = folder + QStringLiteral("/making-") + name;
    if (!runFfmpegForBench(arguments + QStringList{making}, 600000) || !QFile::rename(making, out)) {
        QFile::remove(making);
        return {};
    }
    return out;
}

// A numbered 25 fps film with a 440 Hz tone beside it: the picture's codec
// options, the sound's, then any other options before the output.
QString filmWithSound(const QString& folder, const QString& name, double seconds, const QString& size,
                      const QStringList& picture, const QStringList& sound, const QStringList& options = {},
                      int first = 0) {
    return film(folder, name,
                QStringList{"-f", "lavfi", "-i", numberedFrom(size, seconds, first), "-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)} +
                    picture + sound + options);
}

// The containers of the film-time tests, each film 30 s of 640x360 with a
// keyframe every 2 s (every 12 frames in MPEG video, as DVDs have them).
struct Container {
    const char* key;
    const char* name;
    std::function<QString(const QString& folder)> make;
    // An elementary stream: its pictures' times are those of its packets.
    bool elementary = false;
};

std::vector<Container> containers() {
    constexpr double seconds = 30.0;
    const QString size = QStringLiteral("640x360");
    const QStringList h264{"-c:v", "libx264",       "-g", "50",       "-keyint_min",
                           "50",   "-sc_threshold", "0",  "-pix_fmt", "yuv420p"};
    const QStringList mpeg2{"-c:v", "mpeg2video", "-g", "12", "-b:v", "2M"};
    const auto withSound = [=](const char* name, const QStringList& picture, const QStringList& sound,
                               const QStringList& options = {}) {
        return [=](const QString& folder) {
            return filmWithSound(folder, QString::fromLatin1(name), seconds, size, picture, sound, options);
        };
    };
    return {
        {"mp4", "MP4", withSound("a.mp4", h264, {"-c:a", "aac"})},
        {"mkv", "MKV", withSound("b.mkv", h264, {"-c:a", "aac"})},
        {"mkv-1.4", "MKV from 1.4 s",
         withSound("c.mkv", h264, {"-c:a", "aac"}, {"-output_ts_offset", "1.4"})},
        {"mts", ".mts", withSound("e.mts", h264, {"-c:a", "ac3"})},
        {"m2ts", ".m2ts", withSound("f.m2ts", h264, {"-c:a", "ac3"})},
        {"ts", ".ts", withSound("g.ts", h264, {"-c:a", "mp2"})},
        {"mpg", ".mpg", withSound("h.mpg", mpeg2, {"-c:a", "ac3"}, {"-f", "vob"})},
        {"vob", ".vob", withSound("i.vob", mpeg2, {"-c:a", "pcm_s16be"}, {"-f", "vob"})},
        {"avi", "AVI",
         withSound("j.avi", {"-c:v", "mpeg4", "-q:v", "3", "-g", "50"}, {"-c:a", "libmp3lame"})},
        {"webm", "WebM",
         withSound("k.webm",
                   {"-c:v", "libvpx", "-b:v", "1M", "-g", "50", "-deadline", "realtime", "-cpu-used", "8"},
                   {"-c:a", "libvorbis"})},
        {"m1v", ".m1v",
         [=](const QString& folder) {
             return film(folder, QStringLiteral("l.m1v"),
                         {"-f", "lavfi", "-i", numberedFrom(size, seconds, 0), "-c:v", "mpeg1video", "-g",
                          "12", "-b:v", "2M"});
         },
         true},
    };
}

// ---- the table's lines ----

QString ms(double v) {
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', 0);
}

void tableLine(const char* key, const QString& figures, const QString& held) {
    std::printf("@figure %s|%s|%s\n", key, qPrintable(figures), qPrintable(held));
    std::fflush(stdout);
}

bool settled(const PipelinePlayer& player, int timeoutMs = 15000) {
    return QTest::qWaitFor(
        [&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, timeoutMs);
}

// ---- moves ----

int moves(const QString& folder, int runs) {
    int failed = 0;
    for (const Container& container : containers()) {
        const QString file = container.make(folder);
        if (file.isEmpty()) {
            std::printf("%s: ffmpeg could not make the film\n", container.name);
            tableLine(container.key, QStringLiteral("error: ffmpeg could not make the film"), {});
            ++failed;
            continue;
        }
        const FilmTimes film = probeFilm(file, container.elementary);
        if (film.frames.size() < 700) {
            std::printf("%s: ffprobe read %zu pictures\n", container.name, film.frames.size());
            tableLine(container.key,
                      QStringLiteral("error: ffprobe read %1 pictures").arg(film.frames.size()), {});
            ++failed;
            continue;
        }
        PipelinePlayer player(true);
        player.pictureView()->resize(640, 360);
        if (!player.open(file, film.stored) || !settled(player) ||
            !QTest::qWaitFor([&] { return std::fabs(player.duration() - film.length) < 0.041; }, 20000)) {
            std::printf("%s: the film did not open\n", container.name);
            tableLine(container.key,
                      QStringLiteral("error: the film did not open (state %1)")
                          .arg(static_cast<int>(player.state())),
                      {});
            ++failed;
            continue;
        }
        const std::vector<PausedMove> run = pausedMoves(film, player.duration());
        std::vector<double> took;
        std::map<std::string, double> worstOf;
        int never = 0;
        for (int r = 0; r < runs; ++r) {
            for (const auto& move : run) {
                const qint64 expected = numberAt(film, 0, std::min(move.place, film.frames.back() + 1e-5));
                QElapsedTimer timer;
                timer.start();
                player.setPosition(move.place);
                if (QTest::qWaitFor(
                        [&] { return numberOfPicture(player.pictureView()->picture()) == expected; },
                        kNeverMs)) {
                    const double t = timer.nsecsElapsed() / 1e6;
                    took.push_back(t);
                    worstOf[move.name] = std::max(worstOf[move.name], t);
                } else {
                    ++never;
                    std::printf("%s, %s: frame %lld shown, not %lld, after 5 s\n", container.name, move.name,
                                static_cast<long long>(numberOfPicture(player.pictureView()->picture())),
                                static_cast<long long>(expected));
                }
                (void)settled(player);
            }
        }
        QStringList slowest;
        for (const auto& [name, worst] : worstOf)
            slowest << QStringLiteral("%1 %2").arg(QString::fromStdString(name), ms(worst));
        std::printf(
            "%s: %zu moves, the own frame shown after median %s ms, worst %s ms; never %d (worst by move: "
            "%s)\n",
            container.name, took.size(), qPrintable(ms(figureQuantile(took, 0.5))),
            qPrintable(ms(figureWorst(took))), never, qPrintable(slowest.join(QStringLiteral(", "))));
        tableLine(container.key,
                  QStringLiteral("%1 / %2 ms%3")
                      .arg(ms(figureQuantile(took, 0.5)), ms(figureWorst(took)),
                           never ? QStringLiteral(", %1 never").arg(never) : QString()),
                  never ? QStringLiteral("late") : ms(figureWorst(took)));
    }
    return failed ? 1 : 0;
}

// ---- the window ----

struct WindowFilm {
    QString file;
    FilmTimes times;
};

// A numbered film of the size for the window's tracks, with its frames by
// ffprobe; empty times when it could not be made or read.
WindowFilm windowFilm(const QString& folder, const QString& name, const QString& size, double seconds,
                      int first) {
    WindowFilm out;
    out.file = filmWithSound(folder, name, seconds, size,
                             {"-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-keyint_min", "50",
                              "-sc_threshold", "0", "-bf", "3", "-pix_fmt", "yuv420p"},
                             {"-c:a", "aac"}, {}, first);
    if (!out.file.isEmpty())
        out.times = probeFilm(out.file, false);
    return out;
}

// ---- starts ----

constexpr qint64 kSpace = 32;
constexpr qint64 kNextTrack = 62;
constexpr qint64 kPreviousTrack = 60;

int starts(const QString& folder, int rounds) {
    constexpr double seconds = 15.0;
    // The two primaries are numbered apart: 0-374 and 500-874.
    const WindowFilm single =
        windowFilm(folder, QStringLiteral("single.mp4"), QStringLiteral("1920x1080"), seconds, 0);
    const WindowFilm primary =
        windowFilm(folder, QStringLiteral("primary.mp4"), QStringLiteral("1920x1080"), seconds, 500);
    const WindowFilm secondary =
        windowFilm(folder, QStringLiteral("secondary.mp4"), QStringLiteral("640x360"), seconds, 0);
    const WindowFilm tertiary =
        windowFilm(folder, QStringLiteral("tertiary.mp4"), QStringLiteral("640x360"), seconds, 0);
    for (const WindowFilm* f : {&single, &primary, &secondary, &tertiary})
        if (f->times.frames.size() < 300) {
            tableLine("start-at-once", QStringLiteral("error: ffmpeg could not make the films"), {});
            return 1;
        }
    qint64 one = 0;
    qint64 three = 0;
    Window1* w = openFiguresWindow([&] {
        one = addFilmsTrack(1, 25, seconds, single.file);
        three = addFilmsTrack(2, 25, seconds, primary.file, secondary.file, 3.0, tertiary.file, -1.0);
    });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, one); }, 60000) || filmPlayers(w).empty()) {
        tableLine("start-at-once",
                  QStringLiteral("error: the first track did not load on the pipeline player"), {});
        return 1;
    }
    ModuleGlobal::LoadKSC_Dictionaries();
    Window1State& s = w->state();
    auto* player = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    PictureView* view = player->pictureView();
    runEventLoopFor(1000);

    // The first picture after Space of the new track's film past the frame
    // it started from, and when.
    QElapsedTimer sinceSpace;
    bool watching = false;
    qint64 firstOfFilm = 0;
    qint64 lastOfFilm = 0;
    qint64 startFrame = 0;
    double movedMs = -1.0;
    QObject::connect(view, &PictureView::pictureShown, view, [&] {
        const qint64 n = numberOfPicture(view->picture());
        if (watching && movedMs < 0.0 && n >= firstOfFilm && n <= lastOfFilm && n > startFrame)
            movedMs = sinceSpace.nsecsElapsed() / 1e6;
    });
    std::vector<double> took[2];
    int never = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool toThree = round % 2 == 0;
        const WindowFilm& now = toThree ? primary : single;
        w->Event_KeyDown(toThree ? kNextTrack : kPreviousTrack);
        if (!QTest::qWaitFor(
                [&] { return s.LoadedTrack && s.LoadedTrack->dbIndexID == (toThree ? three : one); },
                30000)) {
            std::printf("round %d: the track did not change\n", round + 1);
            tableLine("start-at-once", QStringLiteral("error: the track did not change within 30 s"), {});
            return 1;
        }
        const bool later = (round / 2) % 2 == 1;
        if (later)
            runEventLoopFor(1000);
        firstOfFilm = toThree ? 500 : 0;
        lastOfFilm = firstOfFilm + static_cast<qint64>(now.times.frames.size()) - 1;
        startFrame = firstOfFilm + numberAt(now.times, 0, s.mPlayheadPositionInSeconds);
        movedMs = -1.0;
        watching = true;
        sinceSpace.start();
        w->Event_KeyDown(kSpace);
        const bool moved = QTest::qWaitFor([&] { return movedMs >= 0.0; }, 10000);
        watching = false;
        if (moved)
            took[later ? 1 : 0].push_back(movedMs);
        else
            ++never;
        std::printf("round %d (%s, Space %s): the picture moved after %s ms\n", round + 1,
                    toThree ? "3 films" : "1 film", later ? "1 s later" : "at once",
                    moved ? qPrintable(ms(movedMs)) : "never");
        runEventLoopFor(static_cast<int>(QRandomGenerator::global()->bounded(300, 700)));
        w->Event_KeyDown(kSpace);
        if (!QTest::qWaitFor([&] { return !s.mIsPlaying; }, 5000))
            std::printf("round %d: Space did not pause\n", round + 1);
        (void)settled(*player);
        runEventLoopFor(200);
    }
    std::vector<double> all = took[0];
    all.insert(all.end(), took[1].begin(), took[1].end());
    std::printf(
        "%d starts after track changes: Space to the primary's picture moving median %s ms, p90 %s ms, "
        "worst %s ms (Space at once: median %s, worst %s; 1 s later: median %s, worst %s); never %d\n",
        rounds, qPrintable(ms(figureQuantile(all, 0.5))), qPrintable(ms(figureQuantile(all, 0.9))),
        qPrintable(ms(figureWorst(all))), qPrintable(ms(figureQuantile(took[0], 0.5))),
        qPrintable(ms(figureWorst(took[0]))), qPrintable(ms(figureQuantile(took[1], 0.5))),
        qPrintable(ms(figureWorst(took[1]))), never);
    const char* keys[] = {"start-at-once", "start-later"};
    for (int k = 0; k < 2; ++k)
        tableLine(keys[k],
                  QStringLiteral("%1 / %2 ms%3")
                      .arg(ms(figureQuantile(took[k], 0.5)), ms(figureWorst(took[k])),
                           never ? QStringLiteral(", %1 never").arg(never) : QString()),
                  never ? QStringLiteral("late") : ms(figureWorst(took[k])));
    delete w;
    return 0;
}

// ---- lag ----

int lag(const QString& folder, int plays) {
    constexpr double seconds = 30.0;
    const WindowFilm one =
        windowFilm(folder, QStringLiteral("lag.mp4"), QStringLiteral("1920x1080"), seconds, 0);
    if (one.times.frames.size() < 700) {
        tableLine("lag", QStringLiteral("error: ffmpeg could not make the film"), {});
        return 1;
    }
    qint64 track = 0;
    Window1* w = openFiguresWindow([&] { track = addFilmsTrack(1, 25, seconds, one.file); });
    if (!w || !QTest::qWaitFor([&] { return trackLoaded(w, track); }, 60000) || filmPlayers(w).empty()) {
        tableLine("lag", QStringLiteral("error: the track did not load on the pipeline player"), {});
        return 1;
    }
    auto* player = qobject_cast<PipelinePlayer*>(w->form().MoviePlayerPrimary);
    PictureView* view = player->pictureView();
    Window1Transport& transport = w->transport();
    const PlayerClock& clock = transport.clock();
    runEventLoopFor(1000);
    QRandomGenerator random(5);
    std::vector<double> lags;
    int notMoving = 0;
    int notOfTheFilm = 0;
    for (int p = 0; p < plays; ++p) {
        transport.UpdateMoviePosition(ModuleGlobal::RoundToFrame(1.0 + random.bounded(seconds - 6.0), 25));
        if (!settled(*player))
            std::printf("play %d: the jump did not settle\n", p + 1);
        runEventLoopFor(200);
        const qint64 from = numberOfPicture(view->picture());
        transport.TransportController(ModuleGlobal::TransportControlPlay);
        if (!QTest::qWaitFor([&] { return numberOfPicture(view->picture()) > from; }, 10000)) {
            ++notMoving;
            std::printf("play %d: the picture did not move within 10 s\n", p + 1);
            transport.TransportController(ModuleGlobal::TransportControlPause);
            continue;
        }
        runEventLoopFor(300);
        std::vector<double> these;
        QElapsedTimer playing;
        playing.start();
        QTimer look;
        look.setTimerType(Qt::PreciseTimer);
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const qint64 n = numberOfPicture(view->picture());
            const double place = clock.now();
            if (n < 0 || n >= static_cast<qint64>(one.times.frames.size())) {
                ++notOfTheFilm;
                return;
            }
            these.push_back((place - one.times.frames[static_cast<std::size_t>(n)]) * 1000.0);
        });
        look.start();
        runEventLoopFor(3000);
        look.stop();
        transport.TransportController(ModuleGlobal::TransportControlPause);
        (void)settled(*player);
        std::printf("play %d: %zu readings, lag median %s ms, worst %s ms\n", p + 1, these.size(),
                    qPrintable(ms(figureQuantile(these, 0.5))), qPrintable(ms(figureWorst(these))));
        lags.insert(lags.end(), these.begin(), these.end());
    }
    std::printf(
        "%d plays of 3 s, %zu readings: the clock's place less the shown frame's start median %s ms, p90 %s "
        "ms, worst %s ms, least %s ms; plays whose picture never moved %d; readings of no picture of the "
        "film %d\n",
        plays, lags.size(), qPrintable(ms(figureQuantile(lags, 0.5))),
        qPrintable(ms(figureQuantile(lags, 0.9))), qPrintable(ms(figureWorst(lags))),
        qPrintable(ms(lags.empty() ? std::nan("") : *std::min_element(lags.begin(), lags.end()))), notMoving,
        notOfTheFilm);
    tableLine("lag",
              QStringLiteral("%1 / %2 / %3 ms%4")
                  .arg(ms(figureQuantile(lags, 0.5)), ms(figureQuantile(lags, 0.9)), ms(figureWorst(lags)),
                       notMoving ? QStringLiteral(", %1 plays never moved").arg(notMoving) : QString()),
              ms(figureWorst(lags)));
    delete w;
    return notMoving ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    pinGStreamerForBench();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir temporary;
    QString folder = qEnvironmentVariable("VARDELOS_BENCH_FILMS");
    if (folder.isEmpty())
        folder = temporary.path();
    else
        QDir().mkpath(folder);
    std::printf("%s, %s before\n", qPrintable(part), qPrintable(machineLoad()));
    int result = 2;
    if (part == QLatin1String("moves"))
        result = moves(folder, benchArgument(argc, argv, 2, 3, 1));
    else if (part == QLatin1String("starts"))
        result = starts(folder, benchArgument(argc, argv, 2, 20, 2));
    else if (part == QLatin1String("lag"))
        result = lag(folder, benchArgument(argc, argv, 2, 10, 1));
    else
        std::fprintf(stderr, "usage: bench_player_figures moves|starts|lag [count]\n");
    std::printf("%s after\n", qPrintable(machineLoad()));
    return result;
}
