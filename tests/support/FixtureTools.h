#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

// Files a test makes with an outside tool (ffmpeg) before it runs. A tool
// that is not installed skips the test; a tool that runs and fails, or runs
// too long, fails it, with what the tool said: a broken encode must never
// pass as a test that had nothing to do.

// How long a fixture tool may run, with room for a busy machine.
constexpr int kFixtureToolWaitMs = 120000;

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
} // namespace fixturetools

// The tool's path; empty, and the running test skipped, when it is not
// installed.
inline QString fixtureTool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        fixturetools::recordSkip(name + QStringLiteral(" is not installed (scripts/setup installs it)"));
    return path;
}

// Runs the tool with the arguments to make a test's file (what: the file,
// for the message). True when it ran and exited with 0; else the running
// test has failed with the tool's command and output, or was skipped for a
// tool that is not installed.
inline bool runFixtureTool(const QString& name, const QStringList& arguments, const QString& what,
                           int waitMs = kFixtureToolWaitMs) {
    const QString tool = fixtureTool(name);
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    const auto said = [&] {
        return QStringLiteral("\n  command: ") + tool + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
               QStringLiteral("\n  output: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    };
    if (!p.waitForStarted(waitMs)) {
        fixturetools::recordFailure(name + QStringLiteral(" could not be started to make ") + what + QStringLiteral(": ") +
                                    p.errorString());
        return false;
    }
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished(waitMs);
        fixturetools::recordFailure(name + QStringLiteral(" did not finish making ") + what +
                                    QStringLiteral(" within %1 s").arg(waitMs / 1000) + said());
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fixturetools::recordFailure(name + QStringLiteral(" failed to make ") + what +
                                    (p.exitStatus() == QProcess::NormalExit
                                         ? QStringLiteral(" (exit code %1)").arg(p.exitCode())
                                         : QStringLiteral(" (it crashed)")) +
                                    said());
        return false;
    }
    return true;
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
