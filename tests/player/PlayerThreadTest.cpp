// The thread a player's pipeline lives on, retired while work is still
// posted to it, as a window closing with its players does.
#include "player/PlayerThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

// Each thread is retired at once after a task: the thread may run the task,
// end while the retiring side still lets go of what it posted, and is
// joined and freed by a later retire or the wait. Every task runs, and nothing hangs or touches freed memory (the
// sanitizer build reports the latter).
TEST(PlayerThread, ThreadsRetiredJustAfterWorkIsPostedRunItAndEnd) {
    constexpr int kThreads = 400;
    auto ran = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < kThreads; ++i) {
        auto* thread = new PlayerThread;
        thread->post([ran] { ++*ran; });
        PlayerThread::retire(thread);
    }
    // Every thread is joined: none runs on after the wait.
    EXPECT_TRUE(PlayerThread::waitForRetired(60000));
    EXPECT_EQ(ran->load(), kThreads);
}
