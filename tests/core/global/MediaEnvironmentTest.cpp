/*
 * Checks that the media environment and the malloc arena limit are filled in only where the user
 * made no choice. An EnvironmentValue guard sets or clears a variable, then the code under test
 * runs and its result is read while the guard still lives. The last test, built only with glibc,
 * counts arenas around a burst of threads that allocate at once. Variables and arenas belong to
 * the whole process: the guards restore the variables, while arenas stay.
 */
#include "core/global/MediaEnvironment.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Sets or clears one environment variable for the life of the object, and
// puts back what was there.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value)
        : mName(name), mWasSet(qEnvironmentVariableIsSet(name)), mSaved(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentValue() {
        if (mWasSet)
            qputenv(mName, mSaved);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so this flag
    // decides between restoring and clearing.
    bool mWasSet;
    QByteArray mSaved;
};

TEST(MediaEnvironment, NoJackUnlessTheUserChoseOtherwise) {
    const struct {
        const char* variable;
        const char* given; // nullptr: not set
        const char* expected;
    } cases[] = {
        {"GST_PLUGIN_FEATURE_RANK", nullptr, "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
        {"GST_PLUGIN_FEATURE_RANK", "", "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
        {"GST_PLUGIN_FEATURE_RANK", "jackaudiosink:PRIMARY+20", "jackaudiosink:PRIMARY+20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.given ? c.given : "(not set)"));
        EnvironmentValue value(c.variable, c.given);
        prepareMediaEnvironment();
        EXPECT_EQ(qgetenv(c.variable), QByteArray(c.expected));
    }
}

TEST(MediaEnvironment, FewMallocArenasUnlessTheUserChoseOtherwise) {
    const struct {
        const char* variable;
        const char* given;
        // 0 comes back when the user has set an arena limit; tunables that set only tcache_count
        // still give 2.
        int expected;
    } cases[] = {
        {"MALLOC_ARENA_MAX", nullptr, 2},
        {"MALLOC_ARENA_MAX", "8", 0},
        {"GLIBC_TUNABLES", "glibc.malloc.arena_max=16", 0},
        {"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.given ? c.given : "(not set)"));
        EnvironmentValue value(c.variable, c.given);
        EXPECT_EQ(chosenMallocArenas(), c.expected);
    }
}

#ifdef __GLIBC__
int mallocArenas() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    // Closing the stream brings text and size up to date; the buffer then belongs to the caller,
    // who frees it.
    std::fclose(out);
    const int arenas = QByteArray(text, static_cast<qsizetype>(size)).count("<heap nr=");
    std::free(text);
    return arenas;
}

// Threads that allocate at the same time (a pipeline's streaming threads)
// share the few arenas instead of each taking one of its own, in which its
// freed memory would stay.
TEST(MediaEnvironment, ThreadsThatAllocateTogetherShareFewArenas) {
    EnvironmentValue unsetMax("MALLOC_ARENA_MAX", nullptr);
    EnvironmentValue unsetTunables("GLIBC_TUNABLES", nullptr);
    prepareMediaEnvironment();
    const int before = mallocArenas();
    ASSERT_GT(before, 0);
    constexpr int kThreads = 16;
    std::latch allHold(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&allHold] {
            void* block = std::malloc(64 * 1024);
            // Holds all sixteen blocks until the last thread has its own; otherwise a thread could
            // end before the next began and leave its arena for reuse.
            allHold.arrive_and_wait();
            std::free(block);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Arenas made by earlier code are still counted: a start at 5 allows 5, a start at 1 allows 2.
    EXPECT_LE(mallocArenas(), std::max(before, chosenMallocArenas()));
}
#endif

} // namespace
