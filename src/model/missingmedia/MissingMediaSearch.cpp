/*
 * Runs one search at a time and brings its hits into the track list on this object's thread.
 * start() hands a worker copies of the missing slots, and the worker's done signal clears mRunning
 * and leads to finished(). The stop flag is shared with the worker and jointly owned, so it stays
 * valid for a worker that outlives this object.
 */
#include "model/missingmedia/MissingMediaSearch.h"

#include "core/global/ModuleGlobal.h"
#include "model/missingmedia/MissingMedia.h"
#include "model/missingmedia/MissingMediaSearchWorker.h"

#include <QThread>

MissingMediaSearch::MissingMediaSearch(QObject* parent)
    : QObject(parent), mStop(std::make_shared<std::atomic<bool>>(false)) {}

MissingMediaSearch::~MissingMediaSearch() {
    // The worker ends by itself once it sees the flag; its signals die
    // with this object's connections.
    mStop->store(true);
}

void MissingMediaSearch::start(const QString& folder) {
    if (mRunning)
        return;
    mRunning = true;
    // Clears the mark of an earlier cancel. The previous worker cannot be revived by this:
    // mRunning was false, so its done signal has arrived, and that is sent after its last look at
    // the flag.
    mStop->store(false);
    auto* worker = MissingMediaSearchWorker::onOwnThread(
        MissingMediaScan::requestFor(MissingMedia::MissingTrackList(), folder), mStop,
        QStringLiteral("MissingMediaSearch"));

    // Everything below runs here, on the GUI thread (queued connections).
    connect(worker, &MissingMediaSearchWorker::progress, this, &MissingMediaSearch::progress);
    connect(worker, &MissingMediaSearchWorker::logLine, this, &MissingMediaSearchWorker::writeLogLine);
    connect(worker, &MissingMediaSearchWorker::found, this,
            [this](qint64 trackId, int slot, const QString& path) {
                // A track that left the list during the search is passed over without a signal.
                if (MissingMedia::applyFound({trackId, slot, path}))
                    emit slotFilled();
            });
    connect(worker, &MissingMediaSearchWorker::folderPassStarting, this, [] {
        ModuleGlobal::log(QStringLiteral("Spotlight Search Failed, Long Search will now be performed"));
    });
    connect(worker, &MissingMediaSearchWorker::done, this, [this](bool stopped) {
        mRunning = false;
        emit finished(stopped);
    });
    // Started only after the connections are made, so no early signal is lost.
    worker->thread()->start();
}

// Only raises the flag; isRunning() stays true until the worker's done signal arrives.
void MissingMediaSearch::cancel() {
    mStop->store(true);
}
