/*
 * Drives media work as a chain of asynchronous tool runs. start() enters the subclass's begin(),
 * which starts a run through runTool() or a probe, and each result goes to a continuation that
 * starts the next run or calls complete(). The run in progress is held in mRun, where cancel() and
 * stopRun() reach it.
 */
#include "model/MediaJob.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

MediaJob::MediaJob(QObject* parent) : QObject(parent) {}

void MediaJob::start() {
    if (mStarted)
        return;
    mStarted = true;
    begin();
}

void MediaJob::cancel() {
    if (mFinished || mCancelled)
        return;
    mCancelled = true;
    if (mRun) {
        mRun->cancel(); // its finished() completes the job
        return;
    }
    // Without a run in progress no signal would come to end the job, so it is completed here.
    addError(QStringLiteral("The media processing was cancelled."));
    complete(false);
}

bool MediaJob::waitForFinished(int msecs) {
    // mFinished is set before the queued signal goes out, so true can be returned ahead of
    // finished().
    if (mFinished)
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &MediaJob::finished, &loop, &QEventLoop::quit);
    limit.start(msecs);
    loop.exec();
    return mFinished;
}

void MediaJob::runTool(const QString& toolName, const QStringList& arguments, const QString& outputFile,
                       std::function<void(const ToolResult&)> then,
                       std::function<void(const QByteArray&)> output) {
    auto* run = new ToolRun(toolName, arguments, outputFile, 0, this);
    mRun = run;
    if (output)
        run->watchOutput(std::move(output));
    connect(run, &ToolRun::finished, this, [this, run, then = std::move(then)] {
        const ToolResult result = run->result();
        // The run is still emitting its signal here, so it may not be deleted directly.
        run->deleteLater();
        // Cleared before then(), which may start the next run and set mRun again.
        mRun = nullptr;
        // The flag counts for more than the result: a run that ended well after cancel() still
        // ends the job as cancelled.
        if (mCancelled) {
            addError(QStringLiteral("The media processing was cancelled."));
            complete(false);
            return;
        }
        then(result);
    });
    run->start();
}

void MediaJob::stopRun() {
    if (mRun)
        mRun->cancel();
}

void MediaJob::complete(bool succeeded) {
    // The first outcome stands; later calls change nothing.
    if (mFinished)
        return;
    mFinished = true;
    mSucceeded = succeeded;
    QMetaObject::invokeMethod(
        this, [this, succeeded] { emit finished(succeeded); }, Qt::QueuedConnection);
}

bool MediaJob::requireAcceptablePath(const QString& path) {
    if (MediaTools::isAcceptablePath(path))
        return true;
    addError(QStringLiteral("Not an absolute local path: ") + path);
    complete(false);
    return false;
}

void MediaJob::probeDuration(const QString& mediaFile, std::function<void(double)> then) {
    if (!requireAcceptablePath(mediaFile))
        return;
    runTool(QStringLiteral("ffprobe"), MediaTools::durationProbeArguments(mediaFile), QString(),
            [this, then = std::move(then)](const ToolResult& r) {
                if (!r.succeeded()) {
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                if (!r.standardOutput.isEmpty())
                    SystemLog::notice(QString::fromUtf8(r.standardOutput));
                then(MediaTools::parseDuration(r.standardOutput));
            });
}

void MediaJob::probeAudioStream(const QString& mediaFile,
                                std::function<void(const MediaTools::MediaProbe&)> then) {
    // Unlike probeDuration(), a bad path does not fail the job: then() gets an empty probe at
    // once, before this method returns.
    if (!MediaTools::isAcceptablePath(mediaFile)) {
        then(MediaTools::MediaProbe());
        return;
    }
    runTool(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(mediaFile), QString(),
            [then = std::move(then)](const ToolResult& r) {
                then(r.succeeded() ? MediaTools::parseMediaProbe(r.standardOutput) : MediaTools::MediaProbe());
            });
}
