#include "model/TrackFromFile.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/DurationProbe.h"
#include "model/WaveformPicture.h"

namespace {
// The working database's identity: it changes when a project is replaced.
quint64 currentProject() { return ModuleDatabase::myDB() ? (ModuleDatabase::dataVersion() >> 40) : 0; }
} // namespace

TrackFromFile::TrackFromFile(const QString& mediaFile, QObject* parent) : MediaJob(parent) {
    mTrack.trackFilePrimary = mediaFile;
}

void TrackFromFile::cancel() {
    MediaJob::cancel();
    if (mCurrent && !mCurrent->isFinished())
        mCurrent->cancel();
}

void TrackFromFile::begin() {
    mProject = currentProject();
    if (!requireAcceptablePath(mTrack.trackFilePrimary))
        return;
    auto* probe = new DurationProbe(mTrack.trackFilePrimary, this);
    mCurrent = probe;
    connect(probe, &MediaJob::finished, this, [this, probe](bool ok) {
        probe->deleteLater();
        if (isFinished())
            return;
        if (!ok)
            for (const QString& e : probe->errors())
                addError(e);
        if (probe->heldNoMedia()) {
            complete(false);
            return;
        }
        mTrack.trackFilePrimaryProbeDuration = probe->duration();
        mTrack.tcFrameRate = ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pTrackDefaultFrameRate : 30;
        mTrack.trackName = ModuleGlobal::StripFileExtension(mTrack.trackFilePrimary);

        auto* waveform = new WaveformPicture(mTrack.trackFilePrimary, false, this);
        // The probe's duration sets the picture's width: no second probe.
        waveform->setKnownDuration(probe->duration());
        mCurrent = waveform;
        connect(waveform, &MediaJob::finished, this, [this, waveform](bool drawn) {
            waveform->deleteLater();
            if (isFinished())
                return;
            if (drawn) {
                waveform->applyTo(mTrack);
                ModuleGlobal::log(QStringLiteral("waveform generated"));
            } else {
                for (const QString& e : waveform->errors())
                    addError(e);
            }
            store();
        });
        waveform->start();
    });
    probe->start();
}

void TrackFromFile::store() {
    if (!ModuleDatabase::myDB() || currentProject() != mProject) {
        addError(QStringLiteral("The project was closed while ") + mTrack.trackFilePrimary +
                 QStringLiteral(" was processed; no track was made."));
        complete(false);
        return;
    }
    mTrack.sortingNumber =
        ModuleDatabase::dbaReturnMAXintegerValue(QStringLiteral("TRACK_LIST"), QStringLiteral("SORTING_NUMBER"),
                                                 QString()) +
        1;
    mStored = mTrack.StoreNewDBRecord();
    if (!mStored)
        addError(QStringLiteral("The new track could not be stored."));
    complete(mStored);
}
