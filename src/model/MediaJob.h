#pragma once

#include "model/MediaTools.h"
#include "model/ToolRun.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

// A unit of media work made of one or more runs of ffmpeg or ffprobe, one
// after the other, driven by the runs' signals on the thread the job lives
// in (the GUI thread in the application): nothing blocks while it runs.
// finished() comes exactly once, never from inside start().
class MediaJob : public QObject {
    Q_OBJECT
public:
    explicit MediaJob(QObject* parent = nullptr);

    void start();
    // Stops the running program; finished(false) follows.
    virtual void cancel();
    bool isFinished() const { return mFinished; }
    bool succeeded() const { return mSucceeded; }
    bool wasCancelled() const { return mCancelled; }
    // What went wrong, one sentence per failed step; empty on success.
    const QStringList& errors() const { return mErrors; }
    QString errorText() const { return mErrors.join(QLatin1Char('\n')); }

    // Runs an event loop until the job has finished or msecs have passed.
    // For tests and tools; the application reacts to finished() instead.
    bool waitForFinished(int msecs);

signals:
    // Steps of a longer job (the track editor's progress values).
    void progress(int value);
    void finished(bool succeeded);

protected:
    virtual void begin() = 0;
    // Starts a run; then() is called with its result unless the job was
    // cancelled meanwhile (the job then finishes as cancelled by itself).
    // output, when given, hears the run's standard output as it arrives.
    void runTool(const QString& toolName, const QStringList& arguments, const QString& outputFile,
                 std::function<void(const ToolResult&)> then,
                 std::function<void(const QByteArray&)> output = nullptr);
    // Stops the run in progress without cancelling the job: its then() is
    // still called, with a cancelled result.
    void stopRun();
    void addError(const QString& text) { mErrors << text; }
    void complete(bool succeeded);
    // True when `path` is an absolute local path; otherwise the job fails
    // with a message naming it.
    bool requireAcceptablePath(const QString& path);
    // Asks ffprobe for the duration of `mediaFile` (its answer goes to the
    // log) and calls then() with it, 0 when the file has none. A bad path or
    // a failed run fails the job instead.
    void probeDuration(const QString& mediaFile, std::function<void(double)> then);
    // Asks ffprobe which audio stream of `mediaFile` ffmpeg takes for a
    // conversion (MediaTools::MediaProbe::audioStream), or whether it is a
    // film without sound, and calls then() with the answer; an empty one
    // (stream -1) when the probe failed, so that the run that follows lets
    // ffmpeg choose by the same rule and reports its own failure.
    void probeAudioStream(const QString& mediaFile, std::function<void(const MediaTools::MediaProbe&)> then);

private:
    QPointer<ToolRun> mRun;
    bool mStarted = false;
    bool mFinished = false;
    bool mSucceeded = false;
    bool mCancelled = false;
    QStringList mErrors;
};
