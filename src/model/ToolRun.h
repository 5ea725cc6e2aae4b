#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

// How one run of ffmpeg or ffprobe ended.
struct ToolResult {
    // The program's exit status; 127 when it could not be started, -1 when
    // it crashed, was stopped by the timeout or was cancelled.
    int exitCode = -1;
    bool timedOut = false;
    bool cancelled = false;
    QByteArray standardOutput;
    QByteArray standardError;
    // Empty on success; else a sentence for the user and the log.
    QString errorText;
    bool succeeded() const { return errorText.isEmpty(); }
};

// One asynchronous run of a media program with an argument list (no shell),
// a time limit, and, for runs that write a file, a bounded wait for that
// file after the program ended. finished() comes exactly once, always after
// start() has returned, on the thread the object lives in.
class ToolRun : public QObject {
    Q_OBJECT
public:
    // toolName is "ffmpeg" or "ffprobe"; the program comes from
    // MediaTools::toolPath. timeoutMs 0 takes the tool's limit.
    ToolRun(const QString& toolName, const QStringList& arguments, const QString& outputFile = {},
            int timeoutMs = 0, QObject* parent = nullptr);
    ~ToolRun() override;

    // Before start(): output() is called with each piece of standard output
    // as it arrives (the whole output still comes in the result).
    void watchOutput(std::function<void(const QByteArray&)> output) { mWatch = std::move(output); }
    void start();
    // Stops the program; finished() follows with the run marked cancelled.
    void cancel();
    bool isFinished() const { return mFinished; }
    const ToolResult& result() const { return mResult; }
    const QString& toolName() const { return mToolName; }
    const QStringList& arguments() const { return mArguments; }

    // A run that blocks the calling thread, at most for the tool's limit.
    // For callers that need a number at once (a probe); never for ffmpeg
    // runs on the GUI thread.
    static ToolResult runBlocking(const QString& toolName, const QStringList& arguments, int timeoutMs = 0);

signals:
    void finished();

private:
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void pollOutputFile();
    void finish(const QString& errorText);
    void failSoon(int exitCode, const QString& errorText);
    QString statusSentence(int exitCode) const;

    QString mToolName;
    QStringList mArguments;
    QString mOutputFile;
    int mTimeoutMs = 0;
    QProcess* mProcess = nullptr;
    QTimer mTimeout;
    QTimer mPoll;
    int mPollPasses = 0;
    bool mStarted = false;
    bool mFinished = false;
    ToolResult mResult;
    std::function<void(const QByteArray&)> mWatch;
    QByteArray mOutputSoFar;
};
