#include "mainwindow/frame/AudioTrackChooser.h"

#include "mainwindow/frame/MoviePlayer.h"
#include "model/MediaTools.h"
#include "model/ToolRun.h"

AudioTrackChooser* AudioTrackChooser::attach(MoviePlayer* player) {
    return new AudioTrackChooser(player);
}

AudioTrackChooser::AudioTrackChooser(MoviePlayer* player) : QObject(player), mPlayer(player) {
    connect(player, &MoviePlayer::changed, this, &AudioTrackChooser::playerChanged);
    playerChanged();
}

void AudioTrackChooser::playerChanged() {
    const QString file = mPlayer->hasMovie() ? mPlayer->file() : QString();
    if (file == mFile)
        return;
    mFile = file;
    // An answer about the file before is of no use now.
    delete mProbe;
    if (file.isEmpty() || MediaTools::isAudioFileType(file) || !MediaTools::isAcceptablePath(file))
        return;
    auto* probe = new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file), QString(), 0, this);
    mProbe = probe;
    connect(probe, &ToolRun::finished, this, [this, probe, file] {
        probe->deleteLater();
        // A failed probe leaves the player's own choice; the media
        // processing reports the file's trouble.
        const ToolResult& r = probe->result();
        if (!r.succeeded() || mPlayer->file() != file)
            return;
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(r.standardOutput);
        if (found.audioStreams > 1)
            mPlayer->setAudioTrack(found.audioTrack);
    });
    probe->start();
}
