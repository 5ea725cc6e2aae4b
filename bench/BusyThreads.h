/*
 * Keeps `count` threads adding until the destructor raises the flag they share and joins them.
 */
#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Threads that spin, as a busy machine's other work does, until this goes.
class BusyThreads {
public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            mThreads.emplace_back([this] {
                // Volatile, so that the compiler must keep the additions.
                volatile unsigned long spin = 0;
                while (!mStop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyThreads() {
        mStop = true;
        for (std::thread& t : mThreads)
            t.join();
    }
    // The threads hold `this`, so the object must not move.
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};
