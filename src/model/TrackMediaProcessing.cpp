#include "model/TrackMediaProcessing.h"

#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/Track.h"
#include "model/WaveformPicture.h"

#include "core/global/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    emit progress(20);
    if (mStepByStep || !MediaTools::isAcceptablePath(mPrimary) || mFolder.isEmpty() ||
        !QFileInfo(mFolder).isDir()) {
        // The steps report a bad path or a missing folder each in its words.
        startStepByStep();
        return;
    }
    runTool(QStringLiteral("ffprobe"), MediaTools::durationProbeArguments(mPrimary), QString(),
            [this](const ToolResult& r) {
                if (!r.succeeded()) {
                    startStepByStep();
                    return;
                }
                if (!r.standardOutput.isEmpty())
                    SystemLog::notice(QString::fromUtf8(r.standardOutput));
                runCombined(MediaTools::parseDuration(r.standardOutput));
            });
}

void TrackMediaProcessing::startStepByStep() {
    mStep = MediaTools::isAudioFileType(mPrimary) ? 1 : 0;
    nextStep();
}

void TrackMediaProcessing::runCombined(double duration) {
    const int width = MediaTools::waveformWidth(duration);
    mPictureFolder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vardelos-waveform-XXXXXX"));
    if (width <= 0 || !mPictureFolder->isValid()) {
        // The picture step says why there is no picture.
        mPictureFolder.reset();
        startStepByStep();
        return;
    }
    SystemLog::notice(QStringLiteral("horizontalPixels Limited To = ") + QString::number(width));
    mCombinedSettings.clear();
    if (!MediaTools::isAudioFileType(mPrimary))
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
    const QString pictureFile = mPictureFolder->filePath(QStringLiteral("output1.png"));
    runTool(QStringLiteral("ffmpeg"), MediaTools::combinedProcessingArguments(mPrimary, outputs, width, pictureFile),
            pictureFile, [this, pictureFile](const ToolResult& r) {
                if (!r.succeeded()) {
                    removePartials();
                    mPictureFolder.reset();
                    if (r.timedOut) {
                        // The steps would decode the same file again, each
                        // up to the same limit: report it instead.
                        addError(r.errorText);
                        mAllSucceeded = false;
                        finishSteps();
                        return;
                    }
                    // ToolRun has logged why; the steps one by one make what
                    // they can and report each failure.
                    startStepByStep();
                    return;
                }
                takeCombinedResults(pictureFile);
            });
}

void TrackMediaProcessing::takeCombinedResults(const QString& pictureFile) {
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
        emit progress(setting == ModuleGlobal::TrackAudioSettingNativeStereo ? 25 : kRoutedProgress[setting - 1]);
    }
    removePartials();
    QFile file(pictureFile);
    QByteArray png;
    if (file.open(QIODevice::ReadOnly))
        png = file.readAll();
    file.close();
    mPictureFolder.reset();
    const TrackPicture picture = TrackPicture::fromPng(png);
    if (picture.image().isNull()) {
        mAllSucceeded = false;
        addError(QStringLiteral("ffmpeg wrote no readable waveform picture for ") + mPrimary);
    } else {
        mPicture = picture;
        SystemLog::notice(QStringLiteral("Primary Waveform Image Set to class"));
        emit progress(300);
    }
    finishSteps();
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
    if (mStep == 0) {
        job = new RoutedAudioFile(mPrimary, ModuleGlobal::TrackAudioSettingNativeStereo, mFolder, this);
    } else if (mStep >= 1 && mStep <= 4) {
        job = new RoutedAudioFile(mSource, kRoutedSteps[mStep - 1], mFolder, this);
    } else if (mStep == 5) {
        job = new WaveformPicture(mSource, false, this);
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
