#include "player/PlayerClock.h"

#include <gst/gst.h>

PlayerClock::PlayerClock() {
    gst_init(nullptr, nullptr);
    mClock = GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr));
    gst_object_ref_sink(mClock);
}

PlayerClock::~PlayerClock() {
    gst_object_unref(mClock);
}

qint64 PlayerClock::clockTimeNs() const {
    return static_cast<qint64>(gst_clock_get_time(mClock));
}

void PlayerClock::start(double place, double rate) {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mMutex);
    mLine = Line{place, rate > 0.0 ? rate : 1.0, at, true};
}

void PlayerClock::stop() {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mMutex);
    mLine.place = mLine.placeAt(at);
    mLine.baseNs = at;
    mLine.running = false;
}

void PlayerClock::jump(double place) {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mMutex);
    mLine.place = place;
    mLine.baseNs = at;
}

double PlayerClock::now() const {
    const qint64 at = clockTimeNs();
    std::lock_guard lock(mMutex);
    return mLine.placeAt(at);
}

bool PlayerClock::isRunning() const {
    std::lock_guard lock(mMutex);
    return mLine.running;
}

double PlayerClock::rate() const {
    std::lock_guard lock(mMutex);
    return mLine.rate;
}

PlayerClock::Line PlayerClock::line() const {
    std::lock_guard lock(mMutex);
    return mLine;
}
