/*
 * Runs ffmpeg or ffprobe as a child process, without blocking through a ToolRun object or blocking
 * through runBlocking(). In a ToolRun, start() launches the program, and its end, a start failure,
 * the timeout or a cancel lead to finish(), which settles mResult and queues the finished signal.
 * A run with an output file passes through pollOutputFile() before it counts as a success. Success
 * is judged by an empty errorText, so each failure has to supply a sentence.
 */
#include "model/ToolRun.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

namespace {

// A positive timeout wins; 0 or less takes the limit of the tool, and any name other than
// "ffprobe" gets the ffmpeg limit.
int limitFor(const QString& toolName, int timeoutMs) {
    if (timeoutMs > 0)
        return timeoutMs;
    return toolName == QLatin1String("ffprobe") ? MediaTools::limits().ffprobeMs : MediaTools::limits().ffmpegMs;
}

QString notFoundSentence(const QString& toolName) {
    return toolName + QStringLiteral(" was not found. Install the Debian package \"ffmpeg\" or place ") + toolName +
           QStringLiteral(" in the folder ffmpeg/bin next to the program.");
}

// The last line the program wrote to its error output, for the message.
// ffmpeg ends a failed run with a line that says only that it failed; the
// cause (a full disk, a damaged file) is on the line before.
QString lastErrorLine(const QByteArray& standardError) {
    // Split at carriage returns too, because ffmpeg rewrites its progress line with them and would
    // otherwise leave one very long line.
    const QStringList lines =
        QString::fromLocal8Bit(standardError).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QString found;
    // Read from the end: for "No space left on device", then "Conversion failed!", the second is
    // only remembered and the first returned. The remembered line is the answer when nothing else
    // was written.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (line.isEmpty())
            continue;
        if (line != QLatin1String("Conversion failed!"))
            return line.left(300);
        if (found.isEmpty())
            found = line;
    }
    return found;
}

QString failedSentence(const QString& toolName, int exitCode, const QByteArray& standardError) {
    QString text = toolName + QStringLiteral(" failed with status ") + QString::number(exitCode);
    const QString detail = lastErrorLine(standardError);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString timeoutSentence(const QString& toolName, int timeoutMs) {
    // Whole seconds, rounded down: 30000 gives 30, 1500 gives 1.
    return toolName + QStringLiteral(" did not finish within ") + QString::number(timeoutMs / 1000) +
           QStringLiteral(" seconds and was stopped.");
}

} // namespace

// The time limit is fixed here, so a later setLimits() does not change it for this run; the waits
// for the output file are read when they are needed.
ToolRun::ToolRun(const QString& toolName, const QStringList& arguments, const QString& outputFile, int timeoutMs,
                 QObject* parent)
    : QObject(parent), mToolName(toolName), mArguments(arguments), mOutputFile(outputFile),
      mTimeoutMs(limitFor(toolName, timeoutMs)) {
    mTimeout.setSingleShot(true);
    mPoll.setSingleShot(true);
    connect(&mTimeout, &QTimer::timeout, this, [this] {
        if (mProcess && mProcess->state() != QProcess::NotRunning) {
            // Marked before the kill, so that onProcessFinished() can tell a timeout from a crash.
            mResult.timedOut = true;
            mProcess->kill();
        }
    });
    connect(&mPoll, &QTimer::timeout, this, &ToolRun::pollOutputFile);
}

ToolRun::~ToolRun() {
    if (mProcess) {
        // Disconnected first: waitForFinished() can emit the process's signals, which must not
        // reach an object that is being destroyed. The wait is bounded so that destruction cannot
        // hang.
        mProcess->disconnect(this);
        if (mProcess->state() != QProcess::NotRunning) {
            mProcess->kill();
            mProcess->waitForFinished(2000);
        }
    }
}

void ToolRun::start() {
    if (mStarted)
        return;
    mStarted = true;
    const QString program = MediaTools::toolPath(mToolName);
    if (program.isEmpty()) {
        failSoon(127, notFoundSentence(mToolName));
        return;
    }
    SystemLog::notice(MediaTools::commandLineForLog(program, mArguments));
    mProcess = new QProcess(this);
    mProcess->setProgram(program);
    mProcess->setArguments(mArguments);
    // Connected before the process starts, since a start failure can be reported from within the
    // start call.
    connect(mProcess, &QProcess::finished, this, &ToolRun::onProcessFinished);
    connect(mProcess, &QProcess::errorOccurred, this, &ToolRun::onProcessError);
    if (mWatch)
        connect(mProcess, &QProcess::readyReadStandardOutput, this, [this] {
            // Reading takes the bytes out of QProcess, so they are collected in mOutputSoFar for
            // the final result.
            const QByteArray piece = mProcess->readAllStandardOutput();
            mOutputSoFar += piece;
            if (!mFinished)
                mWatch(piece);
        });
    mProcess->start(QIODevice::ReadWrite);
    // The programs get no input: an ffmpeg waiting for keys would never end.
    mProcess->closeWriteChannel();
    // A failed start may already have finished the run, and the timer must not be started after
    // that.
    if (!mFinished)
        mTimeout.start(mTimeoutMs);
}

void ToolRun::cancel() {
    if (mFinished)
        return;
    mResult.cancelled = true;
    // A running program is killed and its end reported later. With no program running, for example
    // during the wait for the output file, no process signal would follow, so the run is finished
    // here.
    if (mProcess && mProcess->state() != QProcess::NotRunning) {
        mProcess->kill(); // onProcessFinished reports the cancel
        return;
    }
    mPoll.stop();
    finish(mToolName + QStringLiteral(" was cancelled."));
}

void ToolRun::onProcessError(QProcess::ProcessError error) {
    // After FailedToStart QProcess sends no finished signal, so the run has to end here. A crash
    // is followed by that signal and is left to onProcessFinished().
    if (error != QProcess::FailedToStart || mFinished)
        return;
    mTimeout.stop();
    mResult.exitCode = 127;
    SystemLog::notice(QStringLiteral("Error 127"));
    finish(mToolName + QStringLiteral(" could not be started (") + mProcess->program() + QStringLiteral("): ") +
           mProcess->errorString());
}

void ToolRun::onProcessFinished(int exitCode, QProcess::ExitStatus status) {
    if (mFinished)
        return;
    mTimeout.stop();
    // The pieces already given to the watcher come first, then what is still unread; without a
    // watcher the first part is empty.
    mResult.standardOutput = mOutputSoFar + mProcess->readAllStandardOutput();
    mResult.standardError = mProcess->readAllStandardError();
    // Asked before the exit status, because a killed program also shows up as CrashExit and would
    // be reported as a crash.
    if (mResult.cancelled) {
        mResult.exitCode = -1;
        finish(mToolName + QStringLiteral(" was cancelled."));
        return;
    }
    if (mResult.timedOut || status == QProcess::CrashExit) {
        mResult.exitCode = -1;
        SystemLog::notice(QStringLiteral("Error -1"));
        finish(mResult.timedOut ? timeoutSentence(mToolName, mTimeoutMs)
                                : mToolName + QStringLiteral(" stopped unexpectedly."));
        return;
    }
    mResult.exitCode = exitCode;
    if (exitCode != 0) {
        SystemLog::notice(QStringLiteral("Error ") + QString::number(exitCode));
        finish(failedSentence(mToolName, exitCode, mResult.standardError));
        return;
    }
    if (mOutputFile.isEmpty()) {
        finish(QString());
        return;
    }
    pollOutputFile();
}

void ToolRun::pollOutputFile() {
    if (mFinished)
        return;
    if (QFileInfo::exists(mOutputFile)) {
        finish(QString());
        return;
    }
    const MediaTools::Limits& l = MediaTools::limits();
    // With the defaults of 500 and 10000 ms the first look is immediate and 20 waits follow; at 20
    // x 500 = 10000 the run fails. The product is taken in 64 bits so that it cannot overflow an
    // int.
    if (static_cast<qint64>(mPollPasses) * l.outputPollMs >= l.outputWaitMs) {
        finish(mToolName + QStringLiteral(" reported success but did not write ") + mOutputFile);
        return;
    }
    ++mPollPasses;
    SystemLog::notice(QStringLiteral("waiting ") + QString::number(mPollPasses));
    mPoll.start(l.outputPollMs);
}

// For failures before a process exists: sets the exit status that finish() leaves alone.
void ToolRun::failSoon(int exitCode, const QString& errorText) {
    mResult.exitCode = exitCode;
    SystemLog::notice(QStringLiteral("Error ") + QString::number(exitCode));
    finish(errorText);
}

void ToolRun::finish(const QString& errorText) {
    // Several ways lead here, such as a cancel and the end of the process; the first one settles
    // the result, and the signal is queued only once.
    if (mFinished)
        return;
    mFinished = true;
    mTimeout.stop();
    mPoll.stop();
    mResult.errorText = errorText;
    if (!errorText.isEmpty())
        SystemLog::warning(errorText);
    // Queued, so that a caller connecting after start() never misses it.
    QMetaObject::invokeMethod(this, &ToolRun::finished, Qt::QueuedConnection);
}

// Does the work of start() and onProcessFinished() in one call, with no watcher, no cancel and no
// wait for an output file.
ToolResult ToolRun::runBlocking(const QString& toolName, const QStringList& arguments, int timeoutMs) {
    ToolResult result;
    const int limit = limitFor(toolName, timeoutMs);
    const QString program = MediaTools::toolPath(toolName);
    if (program.isEmpty()) {
        result.exitCode = 127;
        result.errorText = notFoundSentence(toolName);
        SystemLog::notice(QStringLiteral("Error 127"));
        SystemLog::warning(result.errorText);
        return result;
    }
    SystemLog::notice(MediaTools::commandLineForLog(program, arguments));
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForStarted(limit)) {
        result.exitCode = 127;
        result.errorText = toolName + QStringLiteral(" could not be started (") + program + QStringLiteral("): ") +
                           process.errorString();
    } else if (!process.waitForFinished(limit)) {
        // The short wait lets the killed program be collected before the QProcess is destroyed.
        // The exit code keeps its initial -1, and the output is not read.
        process.kill();
        process.waitForFinished(2000);
        result.timedOut = true;
        result.errorText = timeoutSentence(toolName, limit);
    } else {
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        // A crash has no exit status of its own, so the initial -1 stays.
        if (process.exitStatus() == QProcess::CrashExit) {
            result.errorText = toolName + QStringLiteral(" stopped unexpectedly.");
        } else {
            result.exitCode = process.exitCode();
            if (result.exitCode != 0)
                result.errorText = failedSentence(toolName, result.exitCode, result.standardError);
        }
    }
    // One place logs a failed start, a timeout, a crash and a non-zero status; a missing program
    // was logged before its early return.
    if (!result.succeeded()) {
        SystemLog::notice(QStringLiteral("Error ") + QString::number(result.exitCode));
        SystemLog::warning(result.errorText);
    }
    return result;
}
