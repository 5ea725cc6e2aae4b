#pragma once

#include "player/PlayerThread.h"

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <memory>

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
        const quint64 ticket = ++*mTicket;
        thread.postLater(static_cast<int>(waitNs / 1'000'000),
                         [current = std::weak_ptr<quint64>(mTicket), ticket, task = std::move(task)] {
                             const std::shared_ptr<quint64> now = current.lock();
                             if (!now || *now != ticket)
                                 return;
                             ++*now;
                             task();
                         });
    }
    void cancel() { ++*mTicket; }

private:
    const qint64 mIntervalNs;
    qint64 mNextNs = 0;
    std::shared_ptr<quint64> mTicket = std::make_shared<quint64>(0);
};

// Runs a task on a player's thread once a time has passed, unless it is
// cancelled, scheduled again or gone first. On the thread it schedules on
// only.
class Deadline {
public:
    void schedule(PlayerThread& thread, int milliseconds, std::function<void()> task) {
        const quint64 ticket = ++*mTicket;
        thread.postLater(milliseconds, [current = std::weak_ptr<quint64>(mTicket), ticket, task = std::move(task)] {
            const std::shared_ptr<quint64> now = current.lock();
            if (!now || *now != ticket)
                return;
            ++*now;
            task();
        });
    }
    void cancel() { ++*mTicket; }

private:
    std::shared_ptr<quint64> mTicket = std::make_shared<quint64>(0);
};
