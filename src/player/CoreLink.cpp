/*
 * Keeps the player's clock and passes its state and reports from the player's thread to the GUI
 * thread. Values both sides read are written under the shared mutex, while reports are queued on
 * the application under a separate lock.
 */
#include "player/CoreLink.h"

#include "player/PlayerShared.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gst/gst.h>
#include <mutex>

namespace {
// Held while a report is posted, so that once the reports are closed none
// is on its way to an application that goes.
std::mutex gReportsMutex;
bool gReportsClosed = false;
} // namespace

CoreLink::CoreLink(std::shared_ptr<PlayerShared> shared) : mShared(std::move(shared)) {
    gst_init(nullptr, nullptr);
    mClock = gst_system_clock_obtain();
    std::lock_guard lock(mShared->mutex);
    // The shared copy holds a reference of its own, so each of the two pointers is released
    // separately.
    mShared->clock = GST_CLOCK(gst_object_ref(mClock));
}

CoreLink::~CoreLink() {
    {
        std::lock_guard lock(mShared->mutex);
        if (mShared->clock)
            gst_object_unref(mShared->clock);
        mShared->clock = nullptr;
    }
    gst_object_unref(mClock);
}

bool CoreLink::useClock(GstClock* clock) {
    if (clock == mClock)
        return false;
    gst_object_unref(mClock);
    mClock = GST_CLOCK(gst_object_ref(clock));
    std::lock_guard lock(mShared->mutex);
    gst_object_unref(mShared->clock);
    mShared->clock = GST_CLOCK(gst_object_ref(mClock));
    // The line was measured on the old clock, whose times mean nothing on the new one.
    mShared->running = false;
    return true;
}

qint64 CoreLink::clockNow() const {
    return static_cast<qint64>(gst_clock_get_time(mClock));
}

double CoreLink::positionNow() const {
    const qint64 now = clockNow();
    std::lock_guard lock(mShared->mutex);
    return mShared->positionAt(now);
}

void CoreLink::setState(PipelinePlayer::State state) {
    {
        std::lock_guard lock(mShared->mutex);
        mShared->state = state;
    }
    // Notifies after the lock is released, with the new state already written.
    notify(&PipelinePlayer::coreChanged);
}

void CoreLink::notify(void (PipelinePlayer::*signal)()) {
    tell([signal](PipelinePlayer& player) { (player.*signal)(); });
}

void CoreLink::closeReports() {
    // Waits for a tell() that is posting; any later one sees the flag and drops its report.
    std::lock_guard lock(gReportsMutex);
    gReportsClosed = true;
}

void CoreLink::tell(std::function<void(PipelinePlayer&)> report) {
    std::lock_guard lock(gReportsMutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || gReportsClosed)
        return;
    QMetaObject::invokeMethod(
        app,
        [shared = mShared, report = std::move(report)] {
            // Checked when the report runs, as the player may have gone since it was queued; the
            // captured pointer keeps the shared values alive until then.
            if (shared->player)
                report(*shared->player);
        },
        Qt::QueuedConnection);
}
