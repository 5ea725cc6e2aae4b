#pragma once

#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// What the pipeline player's soak needs, for its test and its benchmark:
// a probe of the GUI thread, and the quick play, pause and seek cycles of
// players on one clock. (Load beside it is the benchmarks' own: tests make
// none.)

// How long the GUI thread keeps others waiting. A thread of its own asks
// the GUI thread every 5 ms with a queued call, as a window manager's ping
// does, and times the answer; and a 10 ms timer on the GUI thread keeps a
// beat whose largest gap it notes. While an answer is awaited it also looks
// at the GUI thread's state every millisecond: a thread that sleeps with a
// call waiting for it is held (by a lock, a wait), while one that is
// runnable waits only for a processor of a busy machine. Figures since the
// last reset(). Made on the GUI thread.
class GuiProbe {
public:
    explicit GuiProbe(double limitMs)
        : mLimitMs(limitMs),
          mGuiState(QStringLiteral("/proc/self/task/%1/stat").arg(static_cast<long>(::syscall(SYS_gettid)))) {
        mClock.start();
        mBeat.setInterval(10);
        QObject::connect(&mBeat, &QTimer::timeout, &mAnswerer, [this] {
            const qint64 now = mClock.nsecsElapsed();
            std::lock_guard lock(mMutex);
            if (mLastBeatNs >= 0)
                mLargestBeatMs = std::max(mLargestBeatMs, (now - mLastBeatNs) / 1e6);
            mLastBeatNs = now;
        });
        mBeat.start();
        mThread = std::thread([this] { run(); });
    }
    ~GuiProbe() {
        {
            std::lock_guard lock(mWakeMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    GuiProbe(const GuiProbe&) = delete;
    GuiProbe& operator=(const GuiProbe&) = delete;

    void reset() {
        std::lock_guard lock(mMutex);
        mLargestAnswerMs = 0.0;
        mAnswersOver = 0;
        mAnswers = 0;
        mLargestBeatMs = 0.0;
        mLastBeatNs = -1;
        mLongestHeldMs = 0.0;
    }
    // The longest the GUI thread slept, without a break, with a call
    // waiting for it.
    double longestHeldMs() const {
        std::lock_guard lock(mMutex);
        return mLongestHeldMs;
    }
    double largestAnswerMs() const {
        std::lock_guard lock(mMutex);
        return mLargestAnswerMs;
    }
    // Answers that took the limit or longer, of all answers.
    int answersOver() const {
        std::lock_guard lock(mMutex);
        return mAnswersOver;
    }
    int answers() const {
        std::lock_guard lock(mMutex);
        return mAnswers;
    }
    double largestBeatGapMs() const {
        std::lock_guard lock(mMutex);
        return mLargestBeatMs;
    }

private:
    void run() {
        using namespace std::chrono_literals;
        while (!mStop) {
            const qint64 asked = mClock.nsecsElapsed();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                &mAnswerer,
                [this, answered] {
                    {
                        std::lock_guard lock(mWakeMutex);
                        answered->store(true);
                    }
                    mWake.notify_all();
                },
                Qt::QueuedConnection);
            qint64 sleepingSince = -1;
            // Woken by the answer; meanwhile the GUI thread's state is
            // looked at every millisecond (the lock let go meanwhile, so
            // that the answer never waits for this thread).
            const auto waitForAnswer = [&] {
                std::unique_lock wake(mWakeMutex);
                return mWake.wait_for(wake, 1ms, [&] { return answered->load() || mStop; });
            };
            while (!waitForAnswer()) {
                const qint64 now = mClock.nsecsElapsed();
                if (!guiSleeps() || answered->load()) {
                    sleepingSince = -1;
                    continue;
                }
                if (sleepingSince < 0)
                    sleepingSince = now;
                std::lock_guard lock(mMutex);
                mLongestHeldMs = std::max(mLongestHeldMs, (now - sleepingSince) / 1e6);
            }
            const double tookMs = (mClock.nsecsElapsed() - asked) / 1e6;
            {
                std::lock_guard lock(mMutex);
                mLargestAnswerMs = std::max(mLargestAnswerMs, tookMs);
                mAnswersOver += tookMs >= mLimitMs ? 1 : 0;
                ++mAnswers;
            }
            // The next ask, 5 ms on (at once when stopped).
            std::unique_lock wake(mWakeMutex);
            (void)mWake.wait_for(wake, 5ms, [&] { return bool(mStop); });
        }
    }

    // Whether the GUI thread sleeps (or waits on the disk) now.
    bool guiSleeps() const {
        QFile stat(mGuiState);
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size())
            return false;
        const char state = line.at(close + 2);
        return state == 'S' || state == 'D';
    }

    const double mLimitMs;
    const QString mGuiState;
    double mLongestHeldMs = 0.0;
    QElapsedTimer mClock;
    QObject mAnswerer;
    QTimer mBeat;
    mutable std::mutex mMutex;
    double mLargestAnswerMs = 0.0;
    int mAnswersOver = 0;
    int mAnswers = 0;
    double mLargestBeatMs = 0.0;
    qint64 mLastBeatNs = -1;
    // Wakes the probe's thread at an answer or the stop.
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

struct SoakPlayer {
    std::unique_ptr<PipelinePlayer> player;
    double offset;
};

// Quick play, pause and seek cycles of players on one clock, as a
// programmer at the keys gives them, 30 to 150 ms apart: a start, a stop, a
// jump while stopped, a jump while playing (stop, place, start again). The
// places stay within the films (length seconds). True when every player
// settles at the end.
inline bool soakOnClock(std::vector<SoakPlayer>& players, PlayerClock& clock, int cycles, double length,
                        quint32 seed = 42) {
    QRandomGenerator random(seed);
    const auto place = [&] { return 1.0 + random.bounded(length - 3.0); };
    const auto placeAll = [&](double at) {
        clock.jump(at);
        for (SoakPlayer& p : players)
            p.player->setPosition(at + p.offset);
    };
    const auto startAll = [&](double at) {
        clock.start(at);
        for (SoakPlayer& p : players)
            p.player->playOnClock(clock, p.offset);
    };
    const auto stopAll = [&] {
        clock.stop();
        for (SoakPlayer& p : players)
            p.player->Stop();
    };
    for (int i = 0; i < cycles; ++i) {
        switch (i % 4) {
        case 0:
            startAll(std::min(clock.now(), length - 2.0));
            break;
        case 1:
        case 3:
            stopAll();
            break;
        default: {
            const double at = place();
            stopAll();
            placeAll(at);
            if (random.bounded(2) == 0)
                startAll(at);
            break;
        }
        }
        // The next key comes a moment later, as a hand gives it.
        QElapsedTimer apart;
        apart.start();
        const int gapMs = 30 + static_cast<int>(random.bounded(120));
        (void)QTest::qWaitFor([&] { return apart.elapsed() >= gapMs; }, gapMs + 1000);
    }
    stopAll();
    return QTest::qWaitFor(
        [&] {
            return std::all_of(players.begin(), players.end(),
                               [](const SoakPlayer& p) { return p.player->isSettled(); });
        },
        30000);
}
