#pragma once

#include "support/FixtureToolRun.h"
#include "support/TempDir.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

// Files a test makes with an outside tool (ffmpeg) before it runs. A tool
// that is not installed skips the test; a tool that runs and fails, or runs
// too long, fails it, with the tool's command and what it said: a broken
// encode must never pass as a test that had nothing to do.

namespace fixturetools {
// Records a skip of the running test without leaving the caller (GTEST_SKIP
// returns from the function it is in: here the lambda).
inline void recordSkip(const QString& why) {
    [&] { GTEST_SKIP() << why.toStdString(); }();
}
// Records a fatal failure of the running test without leaving the caller,
// so that a test that stops at its fixture (ASSERT_MADE) ends as failed,
// and a fixture's SetUp that does ends its test before the body.
inline void recordFailure(const QString& why) {
    [&] { FAIL() << why.toStdString(); }();
}
// True for a run that made its file; else the running test is told why.
inline bool told(const FixtureToolRun& run) {
    if (run.outcome == FixtureToolRun::Outcome::NotInstalled)
        recordSkip(run.why);
    else if (run.outcome == FixtureToolRun::Outcome::Failed)
        recordFailure(run.why);
    return run.made();
}
} // namespace fixturetools

// Runs the tool with the arguments to make a test's file (what: the file,
// for the message). True when it ran and exited with 0; else the running
// test has failed with the tool's command and output, or was skipped for a
// tool that is not installed.
inline bool runFixtureTool(const QString& name, const QStringList& arguments, const QString& what,
                           int waitMs = kFixtureToolWaitMs) {
    return fixturetools::told(fixtureToolRun(name, arguments, what, waitMs));
}

// Runs ffmpeg, quiet but for errors, with arguments that name the file it
// writes (what: that file, for the message): for a command laid out
// whole elsewhere, as the program's own. True, or told as runFixtureTool.
inline bool runFixtureFfmpeg(const QStringList& arguments, const QString& what) {
    return fixturetools::told(ffmpegRun(arguments, what));
}

// A file made by ffmpeg at the path from the arguments. Empty when it
// could not be made: then the running test has failed with ffmpeg's
// command and output (ffmpeg ran and failed, or ran too long), or was
// skipped (ffmpeg is not installed). A test ends there with
// ASSERT_MADE(file).
inline QString makeWithFfmpeg(const QString& path, const QStringList& arguments) {
    return fixturetools::told(ffmpegFileRun(path, arguments)) ? path : QString();
}

// A file made by ffmpeg from the arguments into the folder; empty, as
// above, when it could not be made.
inline QString makeWithFfmpeg(const TempDir& dir, const QString& name, const QStringList& arguments) {
    return makeWithFfmpeg(dir.file(name), arguments);
}

// A file that a maker made but could not finish (a rewrite of the tool's
// file that found it laid out otherwise): the running test fails with why.
// Returns an empty path, for a maker to return.
inline QString fixtureNotMade(const QString& what, const QString& why) {
    fixturetools::recordFailure(QStringLiteral("could not make ") + what + QStringLiteral(": ") + why);
    return {};
}

// True when every file was made. A maker that made none has already said
// why (a failure with the tool's output, a skip for a tool not installed);
// an empty path with nothing said is a failure here.
inline bool allMade(std::initializer_list<QString> files) {
    for (const QString& file : files) {
        if (file.isEmpty()) {
            if (!::testing::Test::HasFailure() && !::testing::Test::IsSkipped())
                fixturetools::recordFailure(QStringLiteral("a file the test needs was not made"));
            return false;
        }
    }
    return true;
}

// Ends the test (or the fixture's SetUp) unless every file given was made:
// ASSERT_MADE(clip, other);
#define ASSERT_MADE(...)                  \
    do {                                  \
        if (!allMade({__VA_ARGS__}))      \
            return;                       \
    } while (false)
