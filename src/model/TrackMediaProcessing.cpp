#include "model/TrackMediaProcessing.h"

#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/Track.h"
#include "model/WaveformDrawing.h"
#include "model/WaveformPicture.h"

#include "core/global/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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
    if (mProbe && !mProbe->isFinished())
        mProbe->cancel();
    // The step that runs stops too; what earlier steps made stays.
    if (mCurrent && !mCurrent->isFinished())
        mCurrent->cancel();
}

QString TrackMediaProcessing::routedFile(ModuleGlobal::TrackAudioSettings setting) const {
    return MediaTools::isValidSetting(setting) ? mRouted[setting] : QString();
}

TrackMediaProcessing::~TrackMediaProcessing() {
    // Destroyed while ffmpeg still writes: the run stops with its ToolRun,
    // and the half-written files go now.
    removePartials();
}

void TrackMediaProcessing::begin() {
    // Also after a cancel or a failure: no working file outlives the job.
    connect(this, &MediaJob::finished, this, [this] {
        removePartials();
        mPictureFolder.reset();
    });
    showProgress(20);
    if (mStepByStep || !MediaTools::isAcceptablePath(mPrimary) || mFolder.isEmpty() ||
        !QFileInfo(mFolder).isDir()) {
        // The steps report a bad path or a missing folder each in its words.
        startStepByStep();
        return;
    }
    // The probe runs beside the decoding: the decoding needs nothing of it
    // until the files are made.
    mProbe = new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(mPrimary), QString(), 0, this);
    connect(mProbe, &ToolRun::finished, this, [this, probe = mProbe] {
        probe->deleteLater();
        if (isFinished() || mStepsStarted)
            return;
        const ToolResult& r = probe->result();
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(r.standardOutput);
        // A film without sound is made silence of its length, as any sound.
        mProbeUsable = r.succeeded() && (found.audioStream >= 0 || found.silentFilmSeconds() > 0.0);
        if (r.succeeded()) {
            mAudioStream = found.audioStream;
            mFirstAudioStream = found.firstAudioStream;
            mSilence = found.silentFilmSeconds();
            mStreamKnown = true;
        }
        mDuration = found.duration;
        mProbeDone = true;
        if (mProbeUsable && MediaTools::isAudioFileType(mPrimary))
            mWidth = WaveformPicture::widthForDuration(mDuration);
        if (mRunDone) {
            afterCombined();
        } else if (mProbeUsable && !runTookChosenStream()) {
            // No use finishing a decoding of the wrong stream.
            mRestartRun = true;
            stopRun();
        }
    });
    mProbe->start();
    runCombined();
}

void TrackMediaProcessing::startStepByStep() {
    mStepsStarted = true;
    if (mProbe && !mProbe->isFinished())
        mProbe->cancel();
    mStep = MediaTools::isAudioFileType(mPrimary) ? 1 : 0;
    if (mStreamKnown) {
        nextStep();
        return;
    }
    probeAudioStream(mPrimary, [this](const MediaTools::MediaProbe& probe) {
        mAudioStream = probe.audioStream;
        mSilence = probe.silentFilmSeconds();
        mStreamKnown = true;
        nextStep();
    });
}

bool TrackMediaProcessing::runTookChosenStream() const {
    if (mRunSilence != mSilence)
        return false;
    return mSilence > 0.0 || (mRunStream >= 0 ? mRunStream : mFirstAudioStream) == mAudioStream;
}

void TrackMediaProcessing::restartCombined() {
    removePartials();
    mPictureFolder.reset();
    mRunDone = false;
    runCombined();
}

int TrackMediaProcessing::stepProgress(ModuleGlobal::TrackAudioSettings setting) {
    return setting == ModuleGlobal::TrackAudioSettingNativeStereo ? 25 : kRoutedProgress[setting - 1];
}

void TrackMediaProcessing::showProgress(int value) {
    // Values only grow: the run's own reports and the steps' fixed values
    // share one bar.
    if (value <= mShownProgress)
        return;
    mShownProgress = value;
    emit progress(value);
}

void TrackMediaProcessing::runCombined() {
    // Until the probe has told which stream ffmpeg chooses, the first one:
    // the only one of nearly every file.
    mRunStream = mStreamKnown ? mAudioStream : -1;
    mRunSilence = mStreamKnown ? mSilence : 0.0;
    const bool audioType = MediaTools::isAudioFileType(mPrimary);
    mSamplesFile.clear();
    if (audioType) {
        // The picture of an audio file comes from its own samples, as wide
        // as its probed duration; a file that is not of the audio type gets
        // the picture of its stereo file, as wide as that file is long.
        mPictureFolder = WaveformDrawing::makeSamplesFolder();
        if (!mPictureFolder->isValid()) {
            // The picture step says why there is no picture.
            mPictureFolder.reset();
            startStepByStep();
            return;
        }
        mSamplesFile = mPictureFolder->filePath(QStringLiteral("samples.wav"));
    }
    mCombinedSettings.clear();
    if (!audioType)
        mCombinedSettings << ModuleGlobal::TrackAudioSettingNativeStereo;
    for (ModuleGlobal::TrackAudioSettings setting : kRoutedSteps)
        mCombinedSettings << setting;
    QList<MediaTools::RoutedOutput> outputs;
    mPartials.clear();
    for (ModuleGlobal::TrackAudioSettings setting : mCombinedSettings) {
        // Hidden working names of this job alone; they never outlive it.
        const QString partial = QDir(mFolder).filePath(QStringLiteral(".%1.%2.part")
                                                           .arg(MediaTools::routedFileName(setting))
                                                           .arg(reinterpret_cast<quintptr>(this), 0, 16));
        QFile::remove(partial);
        mPartials << partial;
        outputs.append({setting, partial});
    }
    // The bar shows the steps' values in their order as the decoding
    // passes each step's share of the file; the last file's value waits for
    // the files to be in place, and the picture's for the picture.
    mProgressOutput.clear();
    const auto watch = [this](const QByteArray& piece) {
        mProgressOutput += piece;
        if (mProgressOutput.size() > 4096)
            mProgressOutput.remove(0, mProgressOutput.size() - 4096);
        const qint64 decoded = MediaTools::parseProgressTime(mProgressOutput);
        if (decoded < 0 || !(mDuration > 0.0))
            return;
        const qsizetype steps = mCombinedSettings.size();
        const double share = std::clamp(decoded / (mDuration * 1e6), 0.0, 1.0);
        const qsizetype passed = std::min(steps - 1, static_cast<qsizetype>(share * static_cast<double>(steps)));
        for (qsizetype i = 0; i < passed; ++i)
            showProgress(stepProgress(mCombinedSettings[i]));
    };
    runTool(QStringLiteral("ffmpeg"),
            MediaTools::combinedProcessingArguments(mPrimary, outputs, mSamplesFile, mRunStream, mRunSilence),
            mSamplesFile.isEmpty() ? mPartials.last() : mSamplesFile,
            [this](const ToolResult& r) {
                if (std::exchange(mRestartRun, false)) {
                    restartCombined();
                    return;
                }
                mRunResult = r;
                mRunDone = true;
                if (mProbeDone)
                    afterCombined();
            },
            watch);
}

void TrackMediaProcessing::afterCombined() {
    const ToolResult& r = mRunResult;
    // A run begun on the first audio stream of a film that has none fails
    // at once: the silence that stands for its sound is made instead.
    if (mProbeUsable && !r.succeeded() && !r.timedOut && mSilence > 0.0 && !runTookChosenStream()) {
        restartCombined();
        return;
    }
    if (!mProbeUsable || !r.succeeded()) {
        removePartials();
        mPictureFolder.reset();
        if (mProbeUsable && r.timedOut) {
            // The steps would decode the same file again, each up to the
            // same limit: report it instead.
            addError(r.errorText);
            mAllSucceeded = false;
            finishSteps();
            return;
        }
        // ToolRun has logged why; the steps one by one make what they can
        // and report each failure.
        startStepByStep();
        return;
    }
    if (!runTookChosenStream()) {
        restartCombined();
        return;
    }
    takeCombinedResults();
}

void TrackMediaProcessing::takeCombinedResults() {
    for (qsizetype i = 0; i < mCombinedSettings.size(); ++i) {
        const ModuleGlobal::TrackAudioSettings setting = mCombinedSettings[i];
        const QString name = MediaTools::routedFileName(setting);
        const QString destination = QDir(mFolder).filePath(name);
        // rename() replaces an earlier routed file in one step.
        if (std::rename(QFile::encodeName(mPartials[i]).constData(), QFile::encodeName(destination).constData()) !=
            0) {
            mAllSucceeded = false;
            addError(QStringLiteral("Cannot write ") + destination + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        mRouted[setting] = destination;
        SystemLog::notice(QStringLiteral("Audio File Created: ") + name);
        showProgress(stepProgress(setting));
    }
    removePartials();
    if (!mSamplesFile.isEmpty()) {
        if (mWidth <= 0) {
            mPictureFolder.reset();
            mAllSucceeded = false;
            addError(WaveformPicture::noUsableDurationText(mPrimary));
            finishSteps();
            return;
        }
        drawPicture(mSamplesFile, mWidth);
        return;
    }
    const QString stereo = mRouted[ModuleGlobal::TrackAudioSettingNativeStereo];
    if (stereo.isEmpty()) {
        mAllSucceeded = false;
        addError(QStringLiteral("No waveform picture for ") + mPrimary +
                 QStringLiteral(": its stereo file could not be made."));
        finishSteps();
        return;
    }
    // The picture is as wide as the stereo file is long.
    drawPicture(stereo, 0);
}

void TrackMediaProcessing::drawPicture(const QString& samplesFile, int width) {
    WaveformDrawing::drawFileInBackground(
        samplesFile, width, MediaTools::kWaveformHeight, this, std::exchange(mPictureFolder, nullptr),
        [this, width](const WaveformDrawing::Result& drawn) {
            if (isFinished())
                return;
            if (width <= 0)
                WaveformPicture::widthForDuration(drawn.duration);
            if (!drawn.error.isEmpty()) {
                mAllSucceeded = false;
                addError(QStringLiteral("No waveform picture for ") + mPrimary + QStringLiteral(": ") + drawn.error);
            } else {
                mPicture = TrackPicture::fromPng(drawn.png);
                SystemLog::notice(QStringLiteral("Primary Waveform Image Set to class"));
                showProgress(300);
            }
            finishSteps();
        });
}

void TrackMediaProcessing::removePartials() {
    for (const QString& partial : std::as_const(mPartials))
        QFile::remove(partial);
    mPartials.clear();
}

void TrackMediaProcessing::finishSteps() {
    if (!mAllSucceeded)
        addError(QStringLiteral("Some media files could not be made."));
    complete(mAllSucceeded);
}

void TrackMediaProcessing::nextStep() {
    if (isFinished())
        return;
    MediaJob* job = nullptr;
    // The stereo file holds the chosen stream alone.
    const int sourceStream = mSource == mPrimary ? mAudioStream : -1;
    if (mStep == 0) {
        auto* routed = new RoutedAudioFile(mPrimary, ModuleGlobal::TrackAudioSettingNativeStereo, mFolder, this);
        routed->setAudioStream(mAudioStream);
        routed->setSilence(mSilence);
        job = routed;
    } else if (mStep >= 1 && mStep <= 4) {
        auto* routed = new RoutedAudioFile(mSource, kRoutedSteps[mStep - 1], mFolder, this);
        routed->setAudioStream(sourceStream);
        if (mSource == mPrimary)
            routed->setSilence(mSilence);
        job = routed;
    } else if (mStep == 5) {
        auto* waveform = new WaveformPicture(mSource, false, this);
        waveform->setAudioStream(sourceStream);
        if (mSource == mPrimary)
            waveform->setSilence(mSilence);
        job = waveform;
    } else {
        finishSteps();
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
                if (mStep == 0)
                    mSource = routed->outputPath();
                showProgress(stepProgress(routed->setting()));
            } else if (auto* waveform = qobject_cast<WaveformPicture*>(job)) {
                mPicture = waveform->picture();
                showProgress(300);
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
