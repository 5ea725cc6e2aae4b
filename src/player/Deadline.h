#pragma once

#include "player/PlayerThread.h"

#include <QtGlobal>
#include <functional>
#include <memory>

// A task run once on a player's thread after a while, unless it is dropped
// first: by disarm(), by the next arm(), or by the deadline going (the task
// may then hold pointers to what owns the deadline, which has gone). On the
// thread it arms on only.
class Deadline {
public:
    void arm(PlayerThread& thread, int milliseconds, std::function<void()> task) {
        const quint64 ticket = ++*mTicket;
        thread.postLater(milliseconds, [current = std::weak_ptr<quint64>(mTicket), ticket, task = std::move(task)] {
            const std::shared_ptr<quint64> now = current.lock();
            if (!now || *now != ticket)
                return;
            ++*now;
            task();
        });
    }
    void disarm() { ++*mTicket; }

private:
    std::shared_ptr<quint64> mTicket = std::make_shared<quint64>(0);
};
