/*
 * Turns one source file into one routed WAV. begin() checks the path and the folder, may first ask
 * ffprobe about the sound, and hands over to write(), which runs ffmpeg into a working file and
 * renames that over the final name. The stream index and the length of silence reach write()
 * through mAudioStream and mSilence, whether the caller or the probe set them. applyTo() then
 * copies the result into a Track.
 */
#include "model/RoutedAudioFile.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"
#include "model/Track.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

RoutedAudioFile::RoutedAudioFile(const QString& source, ModuleGlobal::TrackAudioSettings setting,
                                 const QString& mediaFolder, QObject* parent)
    : MediaJob(parent), mSource(source), mSetting(setting), mFolder(mediaFolder) {}

void RoutedAudioFile::begin() {
    if (!requireAcceptablePath(mSource))
        return;
    // ffmpeg does not make missing folders, and the rename needs the folder too, so the job ends
    // here rather than after a useless run.
    if (mFolder.isEmpty() || !QFileInfo(mFolder).isDir()) {
        addError(QStringLiteral("There is no media folder to write the audio file into."));
        complete(false);
        return;
    }
    if (!mProbeSound) {
        write();
        return;
    }
    // The answer replaces whatever setAudioStream() and setSilence() gave. A film of 12.5 seconds
    // without sound yields stream -1 and 12.5 seconds of silence; a file with sound yields its
    // stream index and 0.0.
    probeAudioStream(mSource, [this](const MediaTools::MediaProbe& probe) {
        mAudioStream = probe.audioStream;
        mSilence = probe.silentFilmSeconds();
        write();
    });
}

void RoutedAudioFile::write() {
    const QString name = MediaTools::routedFileName(mSetting);
    const QString destination = QDir(mFolder).filePath(name);
    // A hidden working name of this job alone; it never outlives the job.
    mPartial = QDir(mFolder).filePath(QStringLiteral(".%1.%2.part")
                                          .arg(name)
                                          .arg(reinterpret_cast<quintptr>(this), 0, 16));
    const QString partial = mPartial;
    // Cleared first, so that a file found under this name after the run comes from this run.
    QFile::remove(partial);
    // Covers the ends that do not pass through the callback below. After a successful rename
    // nothing is left under this name and the removal does nothing.
    connect(this, &MediaJob::finished, this, [partial] { QFile::remove(partial); });
    runTool(QStringLiteral("ffmpeg"), MediaTools::routedAudioArguments(mSource, mSetting, partial, mAudioStream, mSilence),
            partial,
            [this, name, destination, partial](const ToolResult& r) {
                if (!r.succeeded()) {
                    QFile::remove(partial);
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                // rename() replaces an earlier routed file in one step.
                if (std::rename(QFile::encodeName(partial).constData(),
                                QFile::encodeName(destination).constData()) != 0) {
                    // The reason is read before the removal, which may overwrite errno.
                    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                    QFile::remove(partial);
                    addError(QStringLiteral("Cannot write ") + destination + QStringLiteral(": ") + reason);
                    complete(false);
                    return;
                }
                mOutput = destination;
                SystemLog::notice(QStringLiteral("Audio File Created: ") + name);
                complete(true);
            });
}

RoutedAudioFile::~RoutedAudioFile() {
    // A job destroyed while ffmpeg still writes: the program is stopped with
    // the run, and its half-written file goes now.
    if (!mPartial.isEmpty())
        QFile::remove(mPartial);
}

bool RoutedAudioFile::applyTo(Track& track) const {
    if (!succeeded() || mOutput.isEmpty())
        return false;
    track.routedAudioFile(mSetting) = mOutput;
    // A media folder the track already has is kept.
    if (track.zMediaStorageFolder.isEmpty())
        track.zMediaStorageFolder = mFolder;
    return true;
}
