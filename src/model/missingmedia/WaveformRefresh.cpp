/*
 * Works through a queue of track ids, one waveform job at a time. next() starts a job and returns;
 * the job's end, delivered through the event loop, stores the picture and calls next() again until
 * the queue is empty.
 */
#include "model/missingmedia/WaveformRefresh.h"

#include "core/global/SystemLog.h"
#include "model/WaveformPicture.h"
#include "model/missingmedia/MissingMedia.h"

#include <QTimer>

namespace {
Track* listedTrack(qint64 id) {
    for (Track& track : MissingMedia::MissingTrackList())
        if (track.dbIndexID == id)
            return &track;
    return nullptr;
}
} // namespace

WaveformRefresh::WaveformRefresh(QList<qint64> trackIds, QObject* parent)
    : QObject(parent), mPending(std::move(trackIds)) {}

void WaveformRefresh::start() {
    // Deferred to the event loop, so finished() cannot come from within start(), even with an
    // empty queue.
    QTimer::singleShot(0, this, &WaveformRefresh::next);
}

void WaveformRefresh::cancel() {
    mCancelled = true;
    mPending.clear();
    if (mJob)
        mJob->cancel();
}

void WaveformRefresh::next() {
    while (!mPending.isEmpty() && !mCancelled) {
        mCurrent = mPending.takeFirst();
        const Track* track = listedTrack(mCurrent);
        // A track no longer listed, or without a primary file, is passed over without a job.
        if (!track || track->trackFilePrimary.isEmpty())
            continue;
        // Started already; its end comes later through the event loop.
        mJob = Track::FFMPEG_CreateWaveform(track->trackFilePrimary, false, this);
        connect(mJob, &WaveformPicture::finished, this, [this](bool succeeded) {
            WaveformPicture* job = mJob;
            // Looked up by id again, since the list may have changed while the job ran.
            Track* done = listedTrack(mCurrent);
            if (succeeded && done && job && job->applyTo(*done)) {
                SystemLog::notice(QStringLiteral("Waveform Created"));
                done->UpdateDBRecord();
                mRefreshed << mCurrent;
            }
            if (job)
                job->deleteLater();
            next();
        });
        return;
    }
    if (!mFinished) {
        mFinished = true;
        emit finished();
    }
}
