/*
 * Runs a scan on a thread of its own, the index pass and then the folder pass if slots are left,
 * and turns the scan's callbacks into signals. onOwnThread() wires worker and thread so that the
 * thread's start calls run(), done ends its event loop, and its end deletes both. gRunning counts
 * the workers from their construction until just before done.
 */
#include "model/missingmedia/MissingMediaSearchWorker.h"

#include "core/global/SystemLog.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
std::atomic<int> gRunning{0};
} // namespace

MissingMediaSearchWorker::MissingMediaSearchWorker(MissingMediaScan::Request request,
                                                   std::shared_ptr<std::atomic<bool>> stop)
    : mRequest(std::move(request)), mStop(std::move(stop)) {
    ++gRunning;
    mCounted = true;
}

// Covers a worker destroyed before run() reached its end; mCounted keeps the same worker from
// being subtracted twice.
MissingMediaSearchWorker::~MissingMediaSearchWorker() {
    if (!mCounted)
        return;
    --gRunning;
}

int MissingMediaSearchWorker::running() {
    return gRunning.load();
}

void MissingMediaSearchWorker::writeLogLine(const QString& line, bool warning) {
    if (warning)
        SystemLog::warning(line);
    else
        SystemLog::notice(line);
}

// Returns with the thread not yet started: the caller connects its own slots first and then starts
// worker->thread(). The worker deletes itself through these connections, so the caller must not
// delete it or keep the pointer beyond done.
MissingMediaSearchWorker* MissingMediaSearchWorker::onOwnThread(MissingMediaScan::Request request,
                                                               std::shared_ptr<std::atomic<bool>> stop,
                                                               const QString& threadName) {
    auto* thread = new QThread;
    thread->setObjectName(threadName);
    auto* worker = new MissingMediaSearchWorker(std::move(request), std::move(stop));
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &MissingMediaSearchWorker::run);
    connect(worker, &MissingMediaSearchWorker::done, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return worker;
}

void MissingMediaSearchWorker::run() {
    MissingMediaScan scan(mRequest, mStop.get());
    // A line of progress a tenth of a second at most: the window needs no
    // more, and its event queue stays short.
    QElapsedTimer shown;
    scan.onProgress([this, &shown](const QString& text) {
        // The first text passes because the timer is not yet valid. Later ones that come too soon
        // are dropped, not delayed: of texts at 0, 40 and 120 ms, those at 0 and 120 are sent.
        if (shown.isValid() && shown.elapsed() < 100)
            return;
        shown.start();
        emit progress(text);
    });
    scan.onLog([this](const QString& line, bool warning) { emit logLine(line, warning); });
    scan.onFound([this](const MissingMediaScan::Found& f) { emit found(f.trackId, f.slot, f.path); });
    scan.indexPass();
    if (!scan.stopped() && scan.anyLeft()) {
        emit folderPassStarting();
        scan.folderPass();
    }
    const bool stopped = scan.stopped();
    // Counted out before the last signal, so that whoever hears it finds
    // the worker done.
    --gRunning;
    mCounted = false;
    emit done(stopped);
}
