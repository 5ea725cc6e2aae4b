#include "player/PlayerThread.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {
// The threads retired and not yet joined.
std::mutex gRetiredMutex;
std::vector<PlayerThread*> gRetired;
std::atomic<int> gExisting{0};
std::atomic<int> gHeld{0};

gboolean runTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void dropTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void attach(GMainContext* context, GSource* source, std::function<void()> task) {
    g_source_set_callback(source, runTask, new std::function<void()>(std::move(task)), dropTask);
    // A retired thread may run the task and end, and be joined and freed
    // with its context by another thread, before this thread lets go of
    // the source, which locks the context to do so: the context lives
    // until then.
    g_main_context_ref(context);
    g_source_attach(source, context);
    g_source_unref(source);
    g_main_context_unref(context);
}
} // namespace

PlayerThread::PlayerThread()
    : mContext(g_main_context_new()), mLoop(g_main_loop_new(mContext, FALSE)) {
    ++gExisting;
    mThread = std::thread([this] {
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        // What was posted before the end still runs, in order.
        while (g_main_context_iteration(mContext, FALSE)) {
        }
        g_main_context_pop_thread_default(mContext);
        mEnded = true;
    });
}

namespace {
// Joins and frees the retired threads that have ended; true when none is
// left running but those held.
bool joinEnded() {
    std::vector<PlayerThread*> ended;
    bool allEnded = true;
    {
        std::lock_guard lock(gRetiredMutex);
        const auto running = std::stable_partition(gRetired.begin(), gRetired.end(),
                                                   [](PlayerThread* t) { return !t->hasEnded(); });
        ended.assign(running, gRetired.end());
        gRetired.erase(running, gRetired.end());
        allEnded = std::all_of(gRetired.begin(), gRetired.end(), [](PlayerThread* t) { return t->isHeld(); });
    }
    for (PlayerThread* thread : ended)
        delete thread;
    return allEnded;
}
} // namespace

void PlayerThread::retire(PlayerThread* thread) {
    // A program that does not wait for them itself (a test) still ends
    // with its player threads joined.
    static const bool waitsAtExit = [] {
        std::atexit([] { waitForRetired(3000); });
        return true;
    }();
    (void)waitsAtExit;
    thread->mRetired = true;
    thread->post([loop = thread->mLoop] { g_main_loop_quit(loop); });
    {
        std::lock_guard lock(gRetiredMutex);
        gRetired.push_back(thread);
    }
    // Those retired before that have ended since go now: a day of track
    // changes keeps none.
    joinEnded();
}

bool PlayerThread::waitForRetired(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!joinEnded()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        g_usleep(1000);
    }
    return true;
}

PlayerThread::~PlayerThread() {
    if (!mRetired)
        post([loop = mLoop] { g_main_loop_quit(loop); });
    // A retired thread is freed only once it has ended.
    mThread.join();
    g_main_loop_unref(mLoop);
    g_main_context_unref(mContext);
    --gExisting;
    if (mHeld)
        --gHeld;
}

int PlayerThread::existing() {
    return gExisting.load();
}

int PlayerThread::held() {
    return gHeld.load();
}

void PlayerThread::markHeld() {
    if (!mHeld.exchange(true))
        ++gHeld;
}

void PlayerThread::post(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    // Before the bus's messages and timers, in the order posted.
    g_source_set_priority(source, G_PRIORITY_HIGH);
    attach(mContext, source, std::move(task));
}

void PlayerThread::postLater(int milliseconds, std::function<void()> task) {
    attach(mContext, g_timeout_source_new(static_cast<guint>(milliseconds)), std::move(task));
}
