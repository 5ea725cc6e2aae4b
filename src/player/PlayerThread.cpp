#include "player/PlayerThread.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {
std::atomic<int> gRetiring{0};

gboolean runTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void dropTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void attach(GMainContext* context, GSource* source, std::function<void()> task) {
    g_source_set_callback(source, runTask, new std::function<void()>(std::move(task)), dropTask);
    // A retired thread may run the task, end and free its context before
    // this thread lets go of the source, which locks the context to do so:
    // the context lives until then.
    g_main_context_ref(context);
    g_source_attach(source, context);
    g_source_unref(source);
    g_main_context_unref(context);
}
} // namespace

PlayerThread::PlayerThread()
    : mContext(g_main_context_new()), mLoop(g_main_loop_new(mContext, FALSE)) {
    mThread = std::thread([this] {
        g_main_context_push_thread_default(mContext);
        g_main_loop_run(mLoop);
        // What was posted before the end still runs, in order.
        while (g_main_context_iteration(mContext, FALSE)) {
        }
        g_main_context_pop_thread_default(mContext);
        if (mRetired) {
            // The destructor, run here, frees the loop and the context.
            delete this;
            --gRetiring;
        }
    });
}

void PlayerThread::retire(PlayerThread* thread) {
    static const bool waitsAtExit = [] {
        std::atexit([] { waitForRetired(3000); });
        return true;
    }();
    (void)waitsAtExit;
    ++gRetiring;
    thread->mThread.detach();
    thread->mRetired = true;
    thread->post([loop = thread->mLoop] { g_main_loop_quit(loop); });
}

void PlayerThread::waitForRetired(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (gRetiring.load() > 0 && std::chrono::steady_clock::now() < until)
        g_usleep(2000);
}

PlayerThread::~PlayerThread() {
    if (!mRetired) {
        post([loop = mLoop] { g_main_loop_quit(loop); });
        mThread.join();
    }
    g_main_loop_unref(mLoop);
    g_main_context_unref(mContext);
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
