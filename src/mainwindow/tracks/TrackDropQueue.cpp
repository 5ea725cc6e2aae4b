/*
 * Works through dropped files with one job at a time. next() takes a file and probes it, probed()
 * turns a movie into a track, and every outcome reports the file and calls next() again until the
 * queue is empty.
 */
#include "mainwindow/tracks/TrackDropQueue.h"

#include "core/global/SystemLog.h"
#include "model/DurationProbe.h"
#include "model/Track.h"
#include "model/TrackFromFile.h"

#include <QTimer>

TrackDropQueue::TrackDropQueue(QObject* parent) : QObject(parent) {}

TrackDropQueue::~TrackDropQueue() {
    // The QPointer is null once the job has been deleted, so only a live, unfinished job is
    // cancelled.
    if (mJob && !mJob->isFinished())
        mJob->cancel();
}

void TrackDropQueue::add(const QString& file) {
    mFiles.enqueue(file);
    if (!mRunning) {
        mRunning = true;
        mCreated = 0;
        // The drop handler returns first; the work starts from the event loop.
        QTimer::singleShot(0, this, &TrackDropQueue::next);
    }
}

void TrackDropQueue::next() {
    if (mFiles.isEmpty()) {
        // Cleared before the signal, so a file added by a finished() handler starts a new run with
        // its own count.
        mRunning = false;
        emit finished(mCreated);
        return;
    }
    const QString file = mFiles.dequeue();
    auto* probe = new DurationProbe(file, this);
    mJob = probe;
    connect(probe, &MediaJob::finished, this, [this, probe, file](bool ok) {
        probe->deleteLater();
        probed(file, ok && probe->duration() > 0.0);
    });
    probe->start();
}

void TrackDropQueue::probed(const QString& file, bool isMovie) {
    if (!isMovie) {
        emit fileDone(file, false);
        next();
        return;
    }
    TrackFromFile* job = Track::CreateNewtrackFromFile(file, this);
    mJob = job;
    connect(job, &MediaJob::finished, this, [this, job, file](bool stored) {
        job->deleteLater();
        if (!stored)
            SystemLog::warning(QStringLiteral("No track was made from ") + file + QStringLiteral(": ") +
                               job->errorText());
        if (stored)
            ++mCreated;
        emit fileDone(file, stored);
        next();
    });
}
