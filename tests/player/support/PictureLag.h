#pragma once

// How far a player's picture lags its clock over a run, read from the
// frame numbers its view shows, with the player's picture watch on and off:
// a machine that cannot decode in real time (this process starved) and a
// film whose damage the decoder conceals.

#include "mainwindow/support/RealPlayerMedia.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A numbered 1920x1080 film at 30 fps with B-frames and a keyframe a
// second, as cameras give them, whose pictures tell their frame as
// makeNumberedFilm's do (drawn small and scaled up without smoothing, so
// that ffmpeg makes it quickly): decoding and scaling each frame costs a
// few milliseconds of a core.
inline QString makeLargeNumberedFilm(const TempDir& dir, const QString& name, double seconds) {
    const QString picture = numberedPictures(QStringLiteral("320x180"), QStringLiteral("30"), seconds);
    return makeWithFfmpeg(dir, name,
                          {"-f", "lavfi", "-i", picture, "-vf", "scale=1920:1080:flags=neighbor", "-c:v", "libx264",
                           "-preset", "veryfast", "-bf", "3", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0",
                           "-pix_fmt", "yuv420p"});
}

// A numbered 640x360 MP4 at 25 fps, a keyframe a second, its pictures
// grained (so that a second of film takes about 200 KB), with
// `damagedBytes` of random bytes written over its frames from
// `damagedAtSeconds` on (as a disk or a copy damages a file; 300 KB cover
// a second and a half): the file's index is whole, so every frame is read,
// and the decoder is given garbage for the frames there, which it conceals
// (smeared pictures, or none for a while) until the next keyframe. Empty,
// as makeWithFfmpeg, when it could not be made.
inline QString makeConcealedDamageFilm(const TempDir& dir, const QString& name, double seconds,
                                       double damagedAtSeconds, qsizetype damagedBytes) {
    const QString picture = numberedPictures(QStringLiteral("320x180"), QStringLiteral("25"), seconds);
    const QString film = makeWithFfmpeg(dir, name,
                                        {"-f", "lavfi", "-i", picture, "-vf",
                                         "scale=640:360:flags=neighbor,noise=alls=8:allf=t", "-c:v", "libx264",
                                         "-preset", "veryfast", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0",
                                         "-pix_fmt", "yuv420p"});
    if (film.isEmpty())
        return {};
    QFile file(film);
    if (!file.open(QIODevice::ReadWrite))
        return fixtureNotMade(name, file.errorString());
    // ffmpeg writes the frames first, in order, and its index after them:
    // the place's share of the frames' bytes is about where its frame is.
    const qint64 frames = file.size() - 64 * 1024;
    const qint64 at = static_cast<qint64>(frames * damagedAtSeconds / seconds);
    if (frames <= 0 || at + damagedBytes > frames)
        return fixtureNotMade(name, QStringLiteral("ffmpeg's film is too small for its damage"));
    std::mt19937 random(11);
    QByteArray garbage(damagedBytes, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random() & 0xff);
    if (!file.seek(at) || file.write(garbage) != garbage.size())
        return fixtureNotMade(name, file.errorString());
    return film;
}

// Holds this whole process to a share of one core while it lives, as an
// overloaded machine does: every thread of it is kept on one core (the
// streaming threads made later inherit it from the threads that make them),
// and a child process stops the process and lets it run again, `onMs` of
// every `periodMs` running, as a cgroup's CPU quota does. The child only
// sleeps and signals, and lets the process run for good before it ends.
class StarvedProcess {
public:
    StarvedProcess(int onMs, int periodMs) {
        sched_getaffinity(0, sizeof mWasAllowed, &mWasAllowed);
        const int core = std::max(0, sched_getcpu());
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        setEveryThread(one);
        const pid_t parent = getpid();
        mChild = fork();
        if (mChild != 0)
            return;
        // The child: only calls that are safe after a fork in a process
        // with threads.
        struct sigaction stop {};
        stop.sa_handler = [](int) { stopAsked() = 1; };
        sigaction(SIGTERM, &stop, nullptr);
        const auto sleepMs = [](int ms) {
            timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
            nanosleep(&t, nullptr);
        };
        while (!stopAsked() && getppid() == parent) {
            kill(parent, SIGSTOP);
            sleepMs(periodMs - onMs);
            kill(parent, SIGCONT);
            sleepMs(onMs);
        }
        kill(parent, SIGCONT);
        _exit(0);
    }
    ~StarvedProcess() {
        if (mChild > 0) {
            kill(mChild, SIGTERM);
            int status = 0;
            while (waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
            }
        }
        setEveryThread(mWasAllowed);
    }
    StarvedProcess(const StarvedProcess&) = delete;
    StarvedProcess& operator=(const StarvedProcess&) = delete;

    bool isStarving() const { return mChild > 0; }

private:
    static volatile sig_atomic_t& stopAsked() {
        static volatile sig_atomic_t asked = 0;
        return asked;
    }
    static void setEveryThread(const cpu_set_t& allowed) {
        const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& thread : threads)
            sched_setaffinity(static_cast<pid_t>(thread.toInt()), sizeof allowed, &allowed);
    }

    cpu_set_t mWasAllowed{};
    pid_t mChild = -1;
};

// The frame a picture of a numbered film shows: the number drawn in it,
// or, for a picture whose number cannot be read (a smeared picture of
// damage the decoder concealed), the frame its own time names.
inline qint64 frameShown(const PictureView* view, double fps) {
    if (view->picture().isNull() || view->shownFrameStartUs() < 0)
        return -1;
    const qint64 named = std::llround(view->shownFrameStartUs() / 1e6 * fps);
    const qint64 drawn = numberOfPicture(view->picture());
    return std::abs(drawn - named) <= 2 ? drawn : named;
}

// What a run showed: the picture's lag behind the clock (in frames: the
// clock's frame less the frame shown), sampled every 20 ms of the GUI
// thread; the frames shown (each once); how often the player was brought
// back.
struct PictureLagRun {
    std::vector<double> lagFrames;
    std::vector<qint64> framesShown;
    int broughtBack = 0;
};

inline double lagQuantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
}

// Plays the opened, paused player on a clock from `from` until the clock
// reaches `until`, its picture watch on or off, and samples its picture.
// Once it plays in step, `condition` makes what the run is about (as a
// starved process) and holds it while its result lives. Samples only the
// clock's places from `countFrom` on. False (and the run so far) when the
// player never played in step, the clock never got there, or the player
// did not stand paused after it.
inline bool playAndSampleLag(PipelinePlayer& player, double fps, double from, double until, bool watch,
                             const std::function<std::shared_ptr<void>()>& condition, PictureLagRun& run,
                             double countFrom = 0.0) {
    PipelinePlayer::bringPicturesBack(watch);
    const int broughtBefore = player.picturesBroughtBack();
    PlayerClock clock;
    clock.start(from);
    player.playOnClock(clock, 0.0);
    bool ok = QTest::qWaitFor([&] { return player.isPlayingForReal(); }, 20000);
    if (ok) {
        const std::shared_ptr<void> held = condition ? condition() : nullptr;
        QTimer sample;
        sample.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sample, &QTimer::timeout, [&] {
            const double place = clock.now();
            const qint64 shown = frameShown(player.pictureView(), fps);
            if (shown < 0 || place < countFrom)
                return;
            run.lagFrames.push_back(std::floor(place * fps + 1e-6) - shown);
            if (run.framesShown.empty() || run.framesShown.back() != shown)
                run.framesShown.push_back(shown);
        });
        sample.start(20);
        // The clock runs in real time: a bound generous enough for a
        // starved process to come round to it.
        ok = QTest::qWaitFor([&] { return clock.now() >= until; }, static_cast<int>((until - from) * 1000) + 60000);
    }
    run.broughtBack = player.picturesBroughtBack() - broughtBefore;
    clock.stop();
    player.Stop();
    const bool stood =
        QTest::qWaitFor([&] { return player.isSettled() && player.state() == PipelinePlayer::State::Paused; }, 30000);
    PipelinePlayer::bringPicturesBack(true);
    return ok && stood;
}
