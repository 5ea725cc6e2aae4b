#pragma once

#include "player/PlayerThread.h"

#include <functional>
#include <glib.h>
#include <memory>
#include <utility>

// Runs the task on the thread of a context, which may have ended by then
// (the task is then dropped with the context).
inline void postToContext(GMainContext* context, std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

// A reading of a file (through its parsers: EndCheck, LengthScan) made, run
// and destroyed on a thread of its own. Opening a file, a state change and
// a teardown wait for the reads under way, and a file read slowly (a
// network share, a disk waking up, a path that is a pipe) would hold the
// thread they run on for as long: the thread that wants the reading (the
// player's) never waits for it. Its answer is posted to that thread's
// context and dropped once the owner has let the reading go; let go, the
// reading is torn down on its own thread, which then ends, as soon as the
// read under way returns.
template <class Reading> class ReadingThread {
public:
    ReadingThread() : mThread(new PlayerThread), mReading(std::make_shared<std::unique_ptr<Reading>>()) {}
    ~ReadingThread() {
        mAlive.reset();
        mThread->post([reading = mReading] { reading->reset(); });
        PlayerThread::retire(mThread);
    }
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;

    // Makes the reading on its thread, given that thread's context (where
    // the reading's pipeline is watched).
    void start(std::function<std::unique_ptr<Reading>(GMainContext*)> make) {
        mThread->post([reading = mReading, context = mThread->context(), make = std::move(make)] {
            *reading = make(context);
        });
    }

    // `done`, called on the reading's thread, runs on the thread of
    // `replyTo` (the owner's), unless the owner has let the reading go by
    // then.
    template <class... Args>
    std::function<void(Args...)> answerOn(GMainContext* replyTo, std::function<void(Args...)> done) const {
        // The context answered lives as long as the reading may post to
        // it, whether or not its thread still runs.
        std::shared_ptr<GMainContext> reply(g_main_context_ref(replyTo), g_main_context_unref);
        return [reply, alive = std::weak_ptr<bool>(mAlive), done = std::move(done)](Args... args) {
            postToContext(reply.get(), [alive, done, args...] {
                // On the owner's thread, which lets the reading go: the
                // owner is either still there or gone for good.
                if (alive.lock())
                    done(args...);
            });
        };
    }

private:
    PlayerThread* mThread;
    std::shared_ptr<std::unique_ptr<Reading>> mReading;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
