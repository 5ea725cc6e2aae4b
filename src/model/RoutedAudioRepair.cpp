/*
 * Makes a track's missing routed file through a nested RoutedAudioFile job and stores its path in
 * the track's row. The constructor copies what it needs from the Track, so the job does not depend
 * on that object while it runs. begin() notes the open project, starts the nested job and, when
 * that ends, checks the project again before it writes to the database. The result reaches a Track
 * only through applyTo().
 */
#include "model/RoutedAudioRepair.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/Track.h"

namespace {
// Only the bits above the lowest 40 of the data version count: (3 << 40) + 17 gives 3, and so does
// (3 << 40) + 18. Without an open database the answer is 0.
quint64 currentProject() { return ModuleDatabase::myDB() ? (ModuleDatabase::dataVersion() >> 40) : 0; }
} // namespace

RoutedAudioRepair::RoutedAudioRepair(const Track& track, QObject* parent)
    : MediaJob(parent), mTrackId(track.dbIndexID), mPrimary(track.trackFilePrimary),
      mSetting(track.trackAudioSetting), mFolder(track.zMediaStorageFolder) {}

void RoutedAudioRepair::cancel() {
    // This job is cancelled first, then the nested one, which runs its own program and has to be
    // stopped by itself.
    MediaJob::cancel();
    if (mCurrent && !mCurrent->isFinished())
        mCurrent->cancel();
}

void RoutedAudioRepair::begin() {
    mProject = currentProject();
    auto* job = new RoutedAudioFile(mPrimary, mSetting, mFolder, this);
    // The same stream as the track editor's processing took.
    job->probeSoundFirst();
    mCurrent = job;
    connect(job, &MediaJob::finished, this, [this, job](bool ok) {
        // Deferred, because the job is still sending the signal that is handled here.
        job->deleteLater();
        // This job may have ended, by a cancel for example, before the nested one reports; nothing
        // may be written then.
        if (isFinished())
            return;
        if (!ok) {
            for (const QString& e : job->errors())
                addError(e);
            complete(false);
            return;
        }
        mOutput = job->outputPath();
        // In another project the same ID could belong to a different track, so the path must not
        // be written there.
        if (!ModuleDatabase::myDB() || currentProject() != mProject) {
            addError(QStringLiteral("The project was closed before the audio file was made."));
            complete(false);
            return;
        }
        try {
            Db* db = ModuleDatabase::myDB();
            // A placeholder can stand for a value but not for a column name, so the column is put
            // into the text; the path and the ID are bound.
            Statement st = db->cached(QStringLiteral("UPDATE TRACK_LIST SET ") +
                                      MediaTools::routedColumnName(mSetting) + QStringLiteral(" = ? WHERE ID = ?"));
            st.bindAll({QVariant(mOutput), QVariant(mTrackId)});
            st.exec();
        } catch (const DbError& e) {
            Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
            addError(QStringLiteral("DB Error: ") + e.message());
        }
        // Reached after a database error as well: the flags are set, while the recorded error
        // makes the job end as failed.
        App().SaveNeeded = true;
        ModuleGlobal::AutoBackupChangesToSave = true;
        ModuleGlobal::log(QStringLiteral("SHOULD DO THIS IN A THREAD"));
        complete(errors().isEmpty());
    });
    job->start();
}

bool RoutedAudioRepair::applyTo(Track& track) const {
    // The ID is compared because the caller may hold another track by the time the job ends.
    if (!succeeded() || mOutput.isEmpty() || track.dbIndexID != mTrackId)
        return false;
    track.routedAudioFile(mSetting) = mOutput;
    if (track.zMediaStorageFolder.isEmpty())
        track.zMediaStorageFolder = mFolder;
    return true;
}
