#include "mainwindow/frame/AudioTrackChooser.h"

#include "core/global/SystemLog.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "model/MediaTools.h"
#include "model/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

namespace {
// Tells a file changed in place from the one a stream was written of.
QString stampOf(const QString& file) {
    const QFileInfo info(file);
    return QString::number(info.size()) + QLatin1Char('@') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}
} // namespace

AudioTrackChooser* AudioTrackChooser::attach(MoviePlayer* player) {
    return new AudioTrackChooser(player);
}

AudioTrackChooser* AudioTrackChooser::of(const MoviePlayer* player) {
    return player ? player->findChild<AudioTrackChooser*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

AudioTrackChooser::AudioTrackChooser(MoviePlayer* player) : QObject(player), mPlayer(player) {
    connect(player, &MoviePlayer::changed, this, &AudioTrackChooser::playerChanged);
    playerChanged();
}

AudioTrackChooser::~AudioTrackChooser() {
    // The run stops before its folder goes.
    delete mRun;
}

void AudioTrackChooser::setChosenFile(const QString& file) {
    if (file == mChosenFile)
        return;
    mChosenFile = file;
    emit chosenStreamFileChanged();
}

void AudioTrackChooser::playerChanged() {
    const QString file = mPlayer->hasMovie() ? mPlayer->file() : QString();
    if (file == mFile)
        return;
    mFile = file;
    // A run for the file before is of no use now.
    delete mRun;
    // The stream written last is kept for as long as its file may come
    // back (a track is loaded again through a silent placeholder).
    if (!mWritten.isEmpty() && file == mWrittenOf && stampOf(file) == mWrittenStamp) {
        setChosenFile(mWritten);
        return;
    }
    setChosenFile(QString());
    if (file.isEmpty() || MediaTools::isAudioFileType(file) || !MediaTools::isAcceptablePath(file))
        return;
    auto* probe = new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file), QString(), 0, this);
    mRun = probe;
    connect(probe, &ToolRun::finished, this, [this, probe, file] {
        probe->deleteLater();
        // A failed probe leaves the player's own stream; the media
        // processing reports the file's trouble.
        if (probe->result().succeeded() && mFile == file)
            probed(file, MediaTools::parseMediaProbe(probe->result().standardOutput));
    });
    probe->start();
}

void AudioTrackChooser::probed(const QString& file, const MediaTools::MediaProbe& found) {
    // The player plays the first audio stream by itself.
    if (found.audioStreams < 2 || found.audioTrack <= 0)
        return;
    if (!mFolder)
        mFolder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vardelos-stream-XXXXXX"));
    if (!mFolder->isValid()) {
        SystemLog::warning(QStringLiteral("No folder for the chosen audio stream of ") + file +
                           QStringLiteral("; its first stream is heard"));
        return;
    }
    // One stream is kept: the one before goes.
    if (!mWritten.isEmpty()) {
        QFile::remove(mWritten);
        mWritten.clear();
    }
    const QString out = mFolder->filePath(QStringLiteral("stream-%1.wav").arg(++mMade));
    const QString stamp = stampOf(file);
    // The stream as the file holds it, as the waveform's samples are made.
    auto* run = new ToolRun(QStringLiteral("ffmpeg"),
                            MediaTools::waveformSamplesArguments(file, out, found.audioStream), out, 0, this);
    mRun = run;
    connect(run, &ToolRun::finished, this, [this, run, file, out, stamp, stream = found.audioStream] {
        run->deleteLater();
        if (mFile != file || !run->result().succeeded()) {
            QFile::remove(out);
            if (mFile == file)
                SystemLog::warning(QStringLiteral("The chosen audio stream of ") + file +
                                   QStringLiteral(" could not be written; its first stream is heard: ") +
                                   run->result().errorText);
            return;
        }
        SystemLog::info(QStringLiteral("Audio stream ") + QString::number(stream) + QStringLiteral(" of ") +
                        file + QStringLiteral(" is heard from ") + out);
        mWritten = out;
        mWrittenOf = file;
        mWrittenStamp = stamp;
        setChosenFile(out);
    });
    run->start();
}
