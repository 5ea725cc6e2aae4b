#include "model/TrackMediaProcessing.h"

#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/Track.h"
#include "model/WaveformPicture.h"

namespace {
// Steps in order: the stereo extraction, the four routed files, the picture.
constexpr ModuleGlobal::TrackAudioSettings kRoutedSteps[] = {
    ModuleGlobal::TrackAudioSettingLeftMono, ModuleGlobal::TrackAudioSettingRightMono,
    ModuleGlobal::TrackAudioSettingLeftSolo, ModuleGlobal::TrackAudioSettingRightSolo};
constexpr int kRoutedProgress[] = {50, 100, 150, 200};
} // namespace

TrackMediaProcessing::TrackMediaProcessing(const QString& primaryFile, const QString& mediaFolder, QObject* parent)
    : MediaJob(parent), mPrimary(primaryFile), mFolder(mediaFolder), mSource(primaryFile) {}

void TrackMediaProcessing::cancel() {
    MediaJob::cancel();
    // The step that runs stops too; what earlier steps made stays.
    if (mCurrent && !mCurrent->isFinished())
        mCurrent->cancel();
}

QString TrackMediaProcessing::routedFile(ModuleGlobal::TrackAudioSettings setting) const {
    return MediaTools::isValidSetting(setting) ? mRouted[setting] : QString();
}

void TrackMediaProcessing::begin() {
    emit progress(20);
    mStep = MediaTools::isAudioFileType(mPrimary) ? 1 : 0;
    nextStep();
}

void TrackMediaProcessing::nextStep() {
    if (isFinished())
        return;
    MediaJob* job = nullptr;
    if (mStep == 0) {
        job = new RoutedAudioFile(mPrimary, ModuleGlobal::TrackAudioSettingNativeStereo, mFolder, this);
    } else if (mStep >= 1 && mStep <= 4) {
        job = new RoutedAudioFile(mSource, kRoutedSteps[mStep - 1], mFolder, this);
    } else if (mStep == 5) {
        job = new WaveformPicture(mSource, false, this);
    } else {
        if (!mAllSucceeded)
            addError(QStringLiteral("Some media files could not be made."));
        complete(mAllSucceeded);
        return;
    }
    mCurrent = job;
    connect(job, &MediaJob::finished, this, [this, job](bool ok) {
        job->deleteLater();
        if (wasCancelled() || isFinished())
            return;
        if (ok) {
            if (auto* routed = qobject_cast<RoutedAudioFile*>(job)) {
                mRouted[routed->setting()] = routed->outputPath();
                if (mStep == 0) {
                    mSource = routed->outputPath();
                    emit progress(25);
                } else {
                    emit progress(kRoutedProgress[mStep - 1]);
                }
            } else if (auto* waveform = qobject_cast<WaveformPicture*>(job)) {
                mPicture = waveform->picture();
                emit progress(300);
            }
        } else {
            mAllSucceeded = false;
            for (const QString& e : job->errors())
                addError(e);
        }
        ++mStep;
        nextStep();
    });
    job->start();
}

void TrackMediaProcessing::applyTo(Track& track) const {
    for (int s = 0; s < 5; ++s)
        if (!mRouted[s].isEmpty())
            track.routedAudioFile(static_cast<ModuleGlobal::TrackAudioSettings>(s)) = mRouted[s];
    if (track.zMediaStorageFolder.isEmpty())
        track.zMediaStorageFolder = mFolder;
    if (mPicture.exists())
        track.trackImagePrimary = mPicture;
}
