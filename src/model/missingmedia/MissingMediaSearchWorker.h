#pragma once

#include "model/missingmedia/MissingMediaScan.h"

#include <QObject>
#include <atomic>
#include <memory>

// The missing-media search on a worker thread (MissingMediaSearch starts
// it): both passes of MissingMediaScan over its copy of the request; every
// finding, log line and progress text goes back through a signal. It
// touches no database and no widget.
class MissingMediaSearchWorker : public QObject {
    Q_OBJECT
public:
    MissingMediaSearchWorker(MissingMediaScan::Request request, std::shared_ptr<std::atomic<bool>> stop);
    ~MissingMediaSearchWorker() override;
    // Workers whose run has not ended yet, on any thread.
    static int running();
    // Where a logLine goes on the GUI thread: the program's log.
    static void writeLogLine(const QString& line, bool warning);
    // A worker on a thread of its own, not started yet (connect to its
    // signals first, then start worker->thread()). Once the run is done the
    // thread ends and both clean up after themselves, whoever still waits.
    static MissingMediaSearchWorker* onOwnThread(MissingMediaScan::Request request,
                                                 std::shared_ptr<std::atomic<bool>> stop, const QString& threadName);

public slots:
    void run();

signals:
    void progress(const QString& text);
    void logLine(const QString& line, bool warning);
    void found(qint64 trackId, int slot, const QString& path);
    // The index pass is over and some slots are still missing: the folder
    // walk follows (when there is a folder).
    void folderPassStarting();
    void done(bool stopped);

private:
    MissingMediaScan::Request mRequest;
    std::shared_ptr<std::atomic<bool>> mStop;
    bool mCounted = false;
};
