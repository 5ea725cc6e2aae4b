#pragma once

// A test program whose GUI thread stops turning its event loop for minutes
// is stuck (a deadlock in the media pipelines, say). Left alone it is killed
// at the test's time limit with nothing said of where it stood. This report
// prints every thread's stack (through gdb, when the machine has it) and
// aborts, well before that limit, so the failure says where the program hung.
//
// The event loop turns in every wait of a test (QTRY_*, qWaitFor), which is
// what counts as a sign of life. A wait for an outside tool (a fixture film
// made by ffmpeg, a film read by ffprobe: support/ToolWait.h) is not
// counted: the tool's run has a limit of its own, longer than this one,
// as a loaded machine needs; this limit runs again from the tool's end.

#include "support/ToolWait.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

inline void startHangReport() {
    using Clock = std::chrono::steady_clock;
    // VARDELOS_TEST_HANG_SECONDS changes the limit; 0 turns the report off.
    const int limitSeconds = qEnvironmentVariableIsSet("VARDELOS_TEST_HANG_SECONDS")
                                 ? qEnvironmentVariableIntValue("VARDELOS_TEST_HANG_SECONDS")
                                 : 240;
    if (limitSeconds <= 0)
        return;
    static std::atomic<Clock::rep> lastTurn{Clock::now().time_since_epoch().count()};
    auto* beat = new QTimer(QCoreApplication::instance());
    QObject::connect(beat, &QTimer::timeout, [] { lastTurn = Clock::now().time_since_epoch().count(); });
    beat->start(1000);
    // gdb attaches from a child process; a machine that limits tracing to
    // a process's ancestors would refuse it otherwise.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([limitSeconds] {
        const auto limit = std::chrono::seconds(limitSeconds);
        for (;;) {
            // Until the moment the last turn would be too long ago; a turn
            // since then moves that moment on.
            // A wait for a tool under way is no hang; it is looked at again
            // within a second.
            if (toolwait::underWay.load() > 0) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                continue;
            }
            const Clock::time_point last{
                Clock::duration(std::max(lastTurn.load(), toolwait::lastEnd.load()))};
            if (Clock::now() - last < limit) {
                std::this_thread::sleep_until(last + limit);
                continue;
            }
            std::fprintf(stderr, "\nThe GUI thread has not turned its event loop for %d s: the test hangs.\n",
                         limitSeconds);
            std::fflush(stderr);
            const std::string command = "command -v gdb >/dev/null && gdb -p " + std::to_string(::getpid()) +
                                        " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' 1>&2";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "(no stacks: gdb is missing or could not attach)\n");
            std::fflush(stderr);
            // The stacks are printed: the crash report need not print them again.
            std::signal(SIGABRT, SIG_DFL);
            std::abort();
        }
    }).detach();
}

// A test program that crashes (a bad pointer in a player's thread, say)
// dies with nothing said of where. This report prints every thread's stack
// through gdb, from a child process, before the program dies of the signal
// as it would have. Only calls a signal handler may make are made.
inline void startCrashReport() {
    if (qEnvironmentVariableIsSet("VARDELOS_TEST_HANG_SECONDS") &&
        qEnvironmentVariableIntValue("VARDELOS_TEST_HANG_SECONDS") <= 0)
        return;
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    static char pid[16];
    std::snprintf(pid, sizeof pid, "%d", static_cast<int>(::getpid()));
    struct sigaction act {};
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    act.sa_handler = [](int signal) {
        static const char said[] = "\nThe test program crashed; the stacks of its threads follow.\n";
        [[maybe_unused]] const auto ignored = ::write(2, said, sizeof said - 1);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(2, 1);
            ::execlp("gdb", "gdb", "-p", pid, "-batch", "-nx", "-ex", "set pagination off", "-ex",
                     "thread apply all bt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        ::raise(signal);
    };
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &act, nullptr);
}
