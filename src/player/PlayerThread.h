#pragma once

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// A thread with a GLib main context of its own, where a player's pipeline
// lives: every call that can wait (a state change, a seek, the teardown)
// is posted here and runs in order, and the pipeline's bus is watched here.
// The thread that posts never waits for it, except the destructor, which
// runs what is posted so far and then ends the thread.
class PlayerThread {
public:
    PlayerThread();
    ~PlayerThread();
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;

    // Ends the thread without waiting for it: what is posted so far runs,
    // then the thread frees itself. For the GUI thread, which never waits.
    static void retire(PlayerThread* thread);
    // Waits (at the process's end) for retired threads to finish.
    static void waitForRetired(int milliseconds);

    // Runs the task on the thread, after the tasks posted before it.
    void post(std::function<void()> task);
    // Runs the task on the thread after that many milliseconds.
    void postLater(int milliseconds, std::function<void()> task);
    GMainContext* context() const { return mContext; }

private:
    GMainContext* mContext;
    GMainLoop* mLoop;
    std::thread mThread;
    bool mRetired = false;
};
