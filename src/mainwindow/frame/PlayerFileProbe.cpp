#include "mainwindow/frame/PlayerFileProbe.h"

#include "core/global/SystemLog.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "model/MediaTools.h"
#include "model/StreamFolders.h"
#include "model/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {
constexpr qsizetype kAnswersKept = 32;

// Tells a file changed in place from the one a stream was written of.
QString stampOf(const QString& file) {
    const QFileInfo info(file);
    return QString::number(info.size()) + QLatin1Char('@') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}
} // namespace

PlayerFileProbe* PlayerFileProbe::attach(MoviePlayer* player, Sound sound) {
    return new PlayerFileProbe(player, sound);
}

PlayerFileProbe* PlayerFileProbe::of(const MoviePlayer* player) {
    return player ? player->findChild<PlayerFileProbe*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

PlayerFileProbe::PlayerFileProbe(MoviePlayer* player, Sound sound)
    : QObject(player), mPlayer(player), mSound(sound) {
    connect(player, &MoviePlayer::changed, this, &PlayerFileProbe::playerChanged);
    playerChanged();
}

PlayerFileProbe::~PlayerFileProbe() {
    // The run stops before its folder goes.
    stopRun();
    StreamFolders::remove(mFolder);
}

void PlayerFileProbe::stopRun() {
    delete mRun;
    // A stream cut off is of no use to anyone, and a long one is large.
    if (!mWriting.isEmpty()) {
        QFile::remove(mWriting);
        mWriting.clear();
    }
}

void PlayerFileProbe::setChosenFile(const QString& file) {
    if (file == mChosenFile)
        return;
    mChosenFile = file;
    emit chosenStreamFileChanged();
}

void PlayerFileProbe::setPixelAspect(double aspect) {
    if (auto* view = qobject_cast<VideoFrameView*>(mPlayer->view()))
        view->setPixelAspect(aspect);
}

void PlayerFileProbe::playerChanged() {
    const QString file = mPlayer->hasMovie() ? mPlayer->file() : QString();
    if (file == mFile)
        return;
    mFile = file;
    // A run for the file before is of no use now, nor the shape of its
    // pixels.
    stopRun();
    setPixelAspect(1.0);
    const QString stamp = file.isEmpty() ? QString() : stampOf(file);
    // The stream written last is kept for as long as its file may come
    // back (a track is loaded again through a silent placeholder).
    const bool kept = !mWritten.isEmpty() && file == mWrittenOf && stamp == mWrittenStamp;
    setChosenFile(kept ? mWritten : QString());
    // A player that selects the stream itself plays the file's default
    // until the answer for this file.
    if (choosesStream())
        mPlayer->setAudioStream(-1);
    if (file.isEmpty() || MediaTools::isAudioFileType(file) || !MediaTools::isAcceptablePath(file))
        return;
    if (const auto known = mAnswers.constFind(file); known != mAnswers.cend() && known->stamp == stamp) {
        setPixelAspect(known->probe.pixelAspect);
        if (choosesStream())
            mPlayer->setAudioStream(known->probe.audioTrack);
        if (!kept && needsStreamWritten(known->probe))
            writeChosenStream(file, known->probe);
        return;
    }
    auto* probe =
        new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file), QString(), 0, this);
    mRun = probe;
    connect(probe, &ToolRun::finished, this, [this, probe, file, stamp] {
        probe->deleteLater();
        // A failed probe leaves the player's own stream and square pixels;
        // the media processing reports the file's trouble.
        if (!probe->result().succeeded() || mFile != file)
            return;
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(probe->result().standardOutput);
        // A handful of tracks' files is all a show goes back and forth between.
        if (mAnswers.size() >= kAnswersKept)
            mAnswers.clear();
        mAnswers.insert(file, {stamp, found});
        probed(file, found);
    });
    probe->start();
}

bool PlayerFileProbe::needsStreamWritten(const MediaTools::MediaProbe& found) const {
    // The player plays the first audio stream by itself, and one that
    // selects its stream plays the chosen one.
    return mSound == Sound::MayBeHeard && !mPlayer->choosesAudioStream() && found.audioStreams >= 2 &&
           found.audioTrack > 0;
}

bool PlayerFileProbe::choosesStream() const {
    return mSound == Sound::MayBeHeard && mPlayer->choosesAudioStream();
}

void PlayerFileProbe::probed(const QString& file, const MediaTools::MediaProbe& found) {
    setPixelAspect(found.pixelAspect);
    if (choosesStream())
        mPlayer->setAudioStream(found.audioTrack);
    if (mChosenFile.isEmpty() && needsStreamWritten(found))
        writeChosenStream(file, found);
}

void PlayerFileProbe::writeChosenStream(const QString& file, const MediaTools::MediaProbe& found) {
    const QString stamp = stampOf(file);
    // A folder removed under the program (a clean-up of the temporary
    // folder) is made anew.
    if (!mFolder.isEmpty() && !QFileInfo(mFolder).isDir()) {
        StreamFolders::remove(mFolder);
        mFolder.clear();
    }
    if (mFolder.isEmpty())
        mFolder = StreamFolders::make();
    if (mFolder.isEmpty()) {
        tellWriteFailed(
            file, stamp, found,
            tr("No folder could be made for it in %1.").arg(QDir::toNativeSeparators(QDir::tempPath())));
        return;
    }
    // One stream is kept: the one before goes.
    if (!mWritten.isEmpty()) {
        QFile::remove(mWritten);
        mWritten.clear();
    }
    const QString out = QDir(mFolder).filePath(QStringLiteral("stream-%1.wav").arg(++mMade));
    // The stream as the file holds it, as the waveform's samples are made.
    auto* run = new ToolRun(QStringLiteral("ffmpeg"),
                            MediaTools::waveformSamplesArguments(file, out, found.audioStream), out, 0, this);
    mRun = run;
    mWriting = out;
    connect(run, &ToolRun::finished, this, [this, run, file, out, stamp, found] {
        run->deleteLater();
        mWriting.clear();
        if (mFile != file || !run->result().succeeded()) {
            QFile::remove(out);
            if (mFile == file)
                tellWriteFailed(file, stamp, found, run->result().errorText);
            return;
        }
        SystemLog::info(QStringLiteral("Audio stream ") + QString::number(found.audioStream) +
                        QStringLiteral(" of ") + file + QStringLiteral(" is heard from ") + out);
        mWritten = out;
        mWrittenOf = file;
        mWrittenStamp = stamp;
        setChosenFile(out);
    });
    run->start();
}

void PlayerFileProbe::tellWriteFailed(const QString& file, const QString& stamp,
                                      const MediaTools::MediaProbe& found, const QString& why) {
    SystemLog::warning(QStringLiteral("The chosen audio stream of ") + file +
                       QStringLiteral(" could not be written; its first stream is heard: ") + why);
    // Each load of the track tries again (the disk may have room by then),
    // but the user hears of a file's trouble once.
    if (mToldFailed.contains(file + QLatin1Char('|') + stamp))
        return;
    mToldFailed.insert(file + QLatin1Char('|') + stamp);
    emit writeFailed(tr("Audio stream %1 of the media file \"%2\", the one the waveform shows, could not be "
                        "made ready to play. Audio stream 1 of the file is heard instead.\n\n%3")
                         .arg(QString::number(found.audioTrack + 1), QFileInfo(file).fileName(), why));
}
