#pragma once

#include <atomic>
#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// A thread with a GLib main context of its own, where a player's pipeline
// lives: every call that can wait (a state change, a seek, the teardown)
// is posted here and runs in order, and the pipeline's bus is watched here.
// The thread that posts never waits for it, except the destructor, which
// runs what is posted so far and then ends the thread. A retired thread
// is joined later: by the next retire() once it has ended, and at the
// program's end by waitForRetired(), so that no player thread outlives
// the application. A thread held in a call that does not return (a file
// on a share that stopped answering) is marked so: nothing waits for it,
// it is joined once it ends, and at the program's end it is left to the
// process's end.
class PlayerThread {
public:
    PlayerThread();
    ~PlayerThread();
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;

    // Ends the thread without waiting for it: what is posted so far runs,
    // then the thread ends; it is freed once joined. For the GUI thread,
    // which never waits (the threads joined here have ended already).
    static void retire(PlayerThread* thread);
    // Waits (at the program's end) up to that long for the retired threads
    // to end, joins and frees them; false when one was still running then
    // (it is left to run, never freed under itself).
    static bool waitForRetired(int milliseconds);
    // The threads made and not yet freed (retired ones still running
    // included), and those of them marked held.
    static int existing();
    static int held();

    // Runs the task on the thread, after the tasks posted before it.
    void post(std::function<void()> task);
    // Runs the task on the thread after that many milliseconds.
    void postLater(int milliseconds, std::function<void()> task);
    GMainContext* context() const { return mContext; }
    bool hasEnded() const { return mEnded.load(); }
    // Its task under way does not return: whoever waits for the thread
    // leaves it be.
    void markHeld();
    bool isHeld() const { return mHeld.load(); }

private:
    GMainContext* mContext;
    GMainLoop* mLoop;
    std::thread mThread;
    bool mRetired = false;
    // Its loop has ended and it runs nothing more: joining it waits for
    // nothing.
    std::atomic<bool> mEnded{false};
    std::atomic<bool> mHeld{false};
};
