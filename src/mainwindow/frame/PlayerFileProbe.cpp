#include "mainwindow/frame/PlayerFileProbe.h"

#include "mainwindow/frame/MoviePlayer.h"
#include "model/MediaTools.h"
#include "model/ToolRun.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
constexpr qsizetype kAnswersKept = 32;

// Tells a file changed in place from the one that was asked.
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
    stopRun();
}

void PlayerFileProbe::stopRun() {
    delete mRun;
}

void PlayerFileProbe::playerChanged() {
    const QString file = mPlayer->hasMovie() ? mPlayer->file() : QString();
    if (file == mFile)
        return;
    mFile = file;
    // A run for the file before is of no use now.
    stopRun();
    if (mSound != Sound::MayBeHeard)
        return;
    // The file's default stream until the answer for this file.
    mPlayer->setAudioStream(-1);
    if (file.isEmpty() || MediaTools::isAudioFileType(file) || !MediaTools::isAcceptablePath(file))
        return;
    const QString stamp = stampOf(file);
    if (const auto known = mAnswers.constFind(file); known != mAnswers.cend() && known->stamp == stamp) {
        mPlayer->setAudioStream(known->probe.audioTrack);
        return;
    }
    auto* probe =
        new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file), QString(), 0, this);
    mRun = probe;
    connect(probe, &ToolRun::finished, this, [this, probe, file, stamp] {
        probe->deleteLater();
        // A failed probe leaves the file's default stream; the media
        // processing reports the file's trouble.
        if (!probe->result().succeeded() || mFile != file)
            return;
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(probe->result().standardOutput);
        // A handful of tracks' files is all a show goes back and forth between.
        if (mAnswers.size() >= kAnswersKept)
            mAnswers.clear();
        mAnswers.insert(file, {stamp, found});
        mPlayer->setAudioStream(found.audioTrack);
    });
    probe->start();
}
