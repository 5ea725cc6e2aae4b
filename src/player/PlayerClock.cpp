/*
 * Keeps a mutex-guarded time line anchored to a monotonic GStreamer clock: start, stop and jump
 * set a new anchor, and readers copy the line or compute a place from it.
 */
#include "player/PlayerClock.h"

#include <gst/gst.h>

#include <algorithm>

PlayerClock::PlayerClock() : mShared(std::make_shared<Shared>()) {
    gst_init(nullptr, nullptr);
    mClock = GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr));
    // Takes over the floating reference a new GstObject carries, so the destructor's unref
    // balances it.
    gst_object_ref_sink(mClock);
}

PlayerClock::~PlayerClock() {
    // Players that still follow the line stand where it stopped.
    stop();
    gst_object_unref(mClock);
}

qint64 PlayerClock::clockTimeNs() const {
    return static_cast<qint64>(gst_clock_get_time(mClock));
}

void PlayerClock::start(double place, double rate, qint64 inNs) {
    const qint64 at = clockTimeNs() + std::max<qint64>(0, inNs);
    std::lock_guard lock(mShared->mutex);
    // A rate of zero or less becomes 1, as timeOf() divides by it.
    mShared->line = Line{place, rate > 0.0 ? rate : 1.0, at, true};
}

void PlayerClock::stop() {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mShared->mutex);
    // Computed before baseNs and running change, since placeAt() reads both: place 10 at rate 2,
    // based 3 s ago, freezes at 16.
    mShared->line.place = mShared->line.placeAt(at);
    mShared->line.baseNs = at;
    mShared->line.running = false;
}

void PlayerClock::jump(double place) {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mShared->mutex);
    mShared->line.place = place;
    // With the old base, time already run would be added to the new place.
    mShared->line.baseNs = at;
}

double PlayerClock::now() const {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mShared->mutex);
    return mShared->line.placeAt(at);
}

bool PlayerClock::isRunning() const {
    std::lock_guard lock(mShared->mutex);
    return mShared->line.running;
}

double PlayerClock::rate() const {
    std::lock_guard lock(mShared->mutex);
    return mShared->line.rate;
}

PlayerClock::Line PlayerClock::line() const {
    std::lock_guard lock(mShared->mutex);
    return mShared->line;
}

std::function<PlayerClock::Line()> PlayerClock::lineSource() const {
    // Captures the shared block, not this, so the function may outlive the clock.
    return [shared = mShared] {
        std::lock_guard lock(shared->mutex);
        return shared->line;
    };
}
