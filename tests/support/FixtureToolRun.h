#pragma once

#include "support/ToolWait.h"

#include <QFileInfo>
#include <QLatin1Char>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A run of an outside tool (ffmpeg) that makes a file a test or a picture
// program needs. Every file made so goes through here, so that each run
// has the same time limit, the tool is stopped at it, and a failure says
// the command and what the tool printed. Without GoogleTest, for the
// picture programs: tests use the makers of support/FixtureTools.h, which
// tell the running test.

// How long a fixture tool may run: a bound only to catch a tool that hangs.
// A film that ffmpeg makes in seconds on a quiet machine takes minutes beside
// a loaded one (a 30 s WebM took over two), which is no fault of the test.
constexpr int kFixtureToolWaitMs = 600000;

// What a run came to; why holds, for one that made nothing, what to tell.
struct FixtureToolRun {
    enum class Outcome { Made, NotInstalled, Failed };
    Outcome outcome = Outcome::Failed;
    QString why;

    bool made() const { return outcome == Outcome::Made; }
};

// Runs the tool, looked up in PATH as the tests' configure looks for it,
// with the arguments to make a file (what: the file, for the message).
inline FixtureToolRun fixtureToolRun(const QString& name, const QStringList& arguments, const QString& what,
                                     int waitMs = kFixtureToolWaitMs) {
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        return {FixtureToolRun::Outcome::NotInstalled,
                name + QStringLiteral(" is not installed (scripts/setup installs it)")};
    // The test's thread waits here, minutes on a loaded machine: no hang.
    const ToolWait waiting;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    const auto said = [&] {
        return QStringLiteral("\n  command: ") + tool + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
               QStringLiteral("\n  output: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    };
    if (!p.waitForStarted(waitMs))
        return {FixtureToolRun::Outcome::Failed, name + QStringLiteral(" could not be started to make ") +
                                                     what + QStringLiteral(": ") + p.errorString() + said()};
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished(waitMs);
        return {FixtureToolRun::Outcome::Failed, name + QStringLiteral(" did not finish making ") + what +
                                                     QStringLiteral(" within %1 s").arg(waitMs / 1000) +
                                                     said()};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {FixtureToolRun::Outcome::Failed,
                name + QStringLiteral(" failed to make ") + what +
                    (p.exitStatus() == QProcess::NormalExit
                         ? QStringLiteral(" (exit code %1)").arg(p.exitCode())
                         : QStringLiteral(" (it crashed)")) +
                    said()};
    return {FixtureToolRun::Outcome::Made, {}};
}

// ffmpeg with the arguments given, which name the file it writes: quiet
// but for errors, and never waiting on its input for a question.
inline FixtureToolRun ffmpegRun(const QStringList& arguments, const QString& what) {
    return fixtureToolRun(QStringLiteral("ffmpeg"),
                          QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                      QStringLiteral("error"), QStringLiteral("-nostdin")} +
                              arguments,
                          what);
}

// ffmpeg writing the file at the path from the arguments, over any file
// there.
inline FixtureToolRun ffmpegFileRun(const QString& path, const QStringList& arguments) {
    return ffmpegRun(arguments + QStringList{QStringLiteral("-y"), path}, QFileInfo(path).fileName());
}
