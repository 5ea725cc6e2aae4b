#pragma once

#include "player/Deadline.h"

#include <QtGlobal>
#include <algorithm>
#include <functional>

// Paces tries made again after something failed on a player's thread: the
// first runs at once, the next no sooner than the interval after the one
// before. A try still waiting is dropped by cancel(), by the next
// schedule(), and when the pacer goes. On the thread it schedules on only.
class RetryPacer {
public:
    explicit RetryPacer(qint64 intervalNs) : mIntervalNs(intervalNs) {}

    void schedule(PlayerThread& thread, qint64 nowNs, std::function<void()> task) {
        const qint64 waitNs = std::max<qint64>(0, mNextNs - nowNs);
        mNextNs = std::max(nowNs, mNextNs) + mIntervalNs;
        mNext.arm(thread, static_cast<int>(waitNs / 1'000'000), std::move(task));
    }
    void cancel() { mNext.disarm(); }

private:
    const qint64 mIntervalNs;
    qint64 mNextNs = 0;
    Deadline mNext;
};
