#pragma once

// A test that waits for an outside tool (ffmpeg making a film, ffprobe
// reading one) waits on its GUI thread, whose event loop stands still
// meanwhile: on a loaded machine for minutes. That is no hang of the test:
// the tool's run has its own limit, and a tool past it fails the test with
// what it printed. The hang report (support/HangReport.h) counts no such
// wait; its limit runs from the wait's end.

#include <QProcess>
#include <atomic>
#include <chrono>

namespace toolwait {
using Clock = std::chrono::steady_clock;
// Waits under way, on any thread, and when the last one ended.
inline std::atomic<int> underWay{0};
inline std::atomic<Clock::rep> lastEnd{Clock::now().time_since_epoch().count()};
} // namespace toolwait

// Marks a wait for a tool for as long as it lives.
class ToolWait {
public:
    ToolWait() { ++toolwait::underWay; }
    ~ToolWait() {
        // The end first: the report never sees no wait under way with the
        // end of an earlier one.
        toolwait::lastEnd = toolwait::Clock::now().time_since_epoch().count();
        --toolwait::underWay;
    }
    ToolWait(const ToolWait&) = delete;
    ToolWait& operator=(const ToolWait&) = delete;
};

// Waits at most waitMs for a tool's run to finish: QProcess::waitForFinished,
// not counted by the hang report.
inline bool waitForTool(QProcess& process, int waitMs) {
    const ToolWait waiting;
    return process.waitForFinished(waitMs);
}
