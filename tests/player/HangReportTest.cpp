// The report of a test program whose GUI thread stands still
// (support/HangReport.h), in this test program started again with a short
// limit: a wait for an outside tool that outlasts the limit (ffmpeg making a
// film on a loaded machine) is no hang, and the tool's own limit holds
// there; a thread that stands still otherwise is reported, with the limit
// it stood past.
#include "support/FixtureToolRun.h"
#include "support/ToolWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <future>
#include <gtest/gtest.h>
#include <string>

namespace {
// The limit of the program started again; its tool runs longer.
constexpr int kLimitSeconds = 3;
constexpr const char* kToolSeconds = "8";

struct Ended {
    bool finished = false;
    int exitCode = -1;
    bool crashed = false;
    std::string output;
};

// Runs the helper test named in this test program, the hang report's limit
// kLimitSeconds.
Ended runAgain(const QString& test) {
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARDELOS_TEST_HANG_SECONDS"), QString::number(kLimitSeconds));
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    Ended ended;
    ended.finished = waitForTool(again, 300000);
    if (!ended.finished) {
        again.kill();
        waitForTool(again, 60000);
    }
    ended.crashed = again.exitStatus() != QProcess::NormalExit;
    ended.exitCode = again.exitCode();
    ended.output = again.readAll().toStdString();
    return ended;
}

constexpr const char* kHangSaid = "has not turned its event loop for";
} // namespace

// The helpers, not registered as tests (tests/player/CMakeLists.txt): each
// runs in the program started again.
TEST(HangReportHelper, WaitsForAToolLongerThanTheLimit) {
    const FixtureToolRun run =
        fixtureToolRun(QStringLiteral("sleep"), {QString::fromLatin1(kToolSeconds)}, QStringLiteral("nothing"));
    EXPECT_TRUE(run.made()) << run.why.toStdString();
}

TEST(HangReportHelper, StandsStillUntilReported) {
    // Waits for what never comes, until the report ends the program.
    std::promise<void> never;
    never.get_future().wait();
}

TEST(HangReport, AWaitForAToolLongerThanTheLimitIsNoHang) {
    const Ended ended = runAgain(QStringLiteral("HangReportHelper.WaitsForAToolLongerThanTheLimit"));
    ASSERT_TRUE(ended.finished) << ended.output;
    EXPECT_EQ(ended.output.find(kHangSaid), std::string::npos)
        << "a wait of " << kToolSeconds << " s for a tool was taken for a hang:\n"
        << ended.output;
    EXPECT_TRUE(!ended.crashed && ended.exitCode == 0)
        << "the program " << (ended.crashed ? "crashed" : "ended with exit code ") << ended.exitCode;
}

TEST(HangReport, AThreadThatStandsStillIsReported) {
    const Ended ended = runAgain(QStringLiteral("HangReportHelper.StandsStillUntilReported"));
    ASSERT_TRUE(ended.finished) << "no report ended the program standing still:\n" << ended.output;
    EXPECT_NE(ended.output.find("has not turned its event loop for " + std::to_string(kLimitSeconds) + " s"),
              std::string::npos)
        << ended.output;
    EXPECT_TRUE(ended.crashed) << "the report ended the program with exit code " << ended.exitCode;
}
