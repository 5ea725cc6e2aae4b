/*
 * Turns one media file into a stored track by running a duration probe and a waveform decoding
 * side by side and joining their results in mTrack. Either may end first: mProbed tells that the
 * probe's values are in, and the later of the two ends leads through takeWaveform() to store().
 * The project's identity is noted at the start and compared before the insert, because the
 * database can be replaced while the jobs run.
 */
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
    // Both are QPointers, null before begin() and again once a part is deleted, so a late cancel
    // skips what is gone.
    for (MediaJob* part : {static_cast<MediaJob*>(mProbe), static_cast<MediaJob*>(mWaveform)})
        if (part && !part->isFinished())
            part->cancel();
}

void TrackFromFile::begin() {
    mProject = currentProject();
    if (!requireAcceptablePath(mTrack.trackFilePrimary))
        return;
    // The probe and the decoding for the waveform run side by side; the
    // picture is drawn once the probe has given its width.
    auto* probe = new DurationProbe(mTrack.trackFilePrimary, this);
    auto* waveform = new WaveformPicture(mTrack.trackFilePrimary, false, this);
    waveform->awaitDuration();
    mProbe = probe;
    mWaveform = waveform;
    connect(probe, &MediaJob::finished, this, [this, probe, waveform](bool ok) {
        probe->deleteLater();
        if (isFinished())
            return;
        // A failed probe alone does not end the job: its errors are kept and the track is still
        // made.
        if (!ok)
            for (const QString& e : probe->errors())
                addError(e);
        if (probe->heldNoMedia()) {
            // Not sound or film: its decoding is of no use.
            if (!waveform->isFinished())
                waveform->cancel();
            complete(false);
            return;
        }
        mTrack.trackFilePrimaryProbeDuration = probe->duration();
        mTrack.tcFrameRate = ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pTrackDefaultFrameRate : 30;
        mTrack.trackName = ModuleGlobal::StripFileExtension(mTrack.trackFilePrimary);
        mProbed = true;
        if (const double silence = probe->silentFilmSeconds(); silence > 0.0) {
            // A film without sound: the decoding finds no sound to draw,
            // and the picture is that of silence of the film's length.
            waveform->disconnect(this);
            // The disconnect above has to come first. mProbed is already true, so a finished()
            // from this cancelled decoding would store the track before the flat picture exists.
            if (!waveform->isFinished())
                waveform->cancel();
            waveform->deleteLater();
            auto* flat = new WaveformPicture(mTrack.trackFilePrimary, false, this);
            flat->setSilence(silence);
            flat->setKnownDuration(silence);
            mWaveform = flat;
            takeWaveformWhenDone(flat);
            flat->start();
        } else if (waveform->isFinished()) {
            // The decoding ended before the probe, while mProbed was still false, so its
            // finished() was ignored and its result is taken here.
            takeWaveform(waveform);
        } else {
            waveform->provideDuration(probe->duration());
        }
    });
    takeWaveformWhenDone(waveform);
    probe->start();
    waveform->start();
}

void TrackFromFile::takeWaveformWhenDone(WaveformPicture* waveform) {
    connect(waveform, &MediaJob::finished, this, [this, waveform] {
        if (isFinished() || !mProbed)
            return;
        takeWaveform(waveform);
    });
}

void TrackFromFile::takeWaveform(WaveformPicture* waveform) {
    // Deletion waits for the event loop, so the waveform stays usable for the rest of this method.
    waveform->deleteLater();
    if (waveform->succeeded()) {
        waveform->applyTo(mTrack);
        ModuleGlobal::log(QStringLiteral("waveform generated"));
    } else {
        for (const QString& e : waveform->errors())
            addError(e);
    }
    store();
}

void TrackFromFile::store() {
    // The null test is needed beside the comparison: without a database currentProject() is 0, so
    // a job begun with none open would match. The identity leaves out the version's low 40 bits,
    // so changes confined to them do not count as another project.
    if (!ModuleDatabase::myDB() || currentProject() != mProject) {
        addError(QStringLiteral("The project was closed while ") + mTrack.trackFilePrimary +
                 QStringLiteral(" was processed; no track was made."));
        complete(false);
        return;
    }
    // Read just before the insert, so tracks added during processing are counted: with a highest
    // number of 7 this one gets 8.
    mTrack.sortingNumber =
        ModuleDatabase::dbaReturnMAXintegerValue(QStringLiteral("TRACK_LIST"), QStringLiteral("SORTING_NUMBER"),
                                                 QString()) +
        1;
    mStored = mTrack.StoreNewDBRecord();
    if (!mStored)
        addError(QStringLiteral("The new track could not be stored."));
    complete(mStored);
}
