#include "mainwindow/frame/PlayerFileProbe.h"

#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "model/MediaTools.h"
#include "model/ToolRun.h"

PlayerFileProbe* PlayerFileProbe::attach(MoviePlayer* player) {
    return new PlayerFileProbe(player);
}

PlayerFileProbe::PlayerFileProbe(MoviePlayer* player) : QObject(player), mPlayer(player) {
    connect(player, &MoviePlayer::changed, this, &PlayerFileProbe::playerChanged);
    playerChanged();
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
    // An answer about the file before is of no use now, nor the shape of
    // its pixels.
    delete mProbe;
    setPixelAspect(1.0);
    if (file.isEmpty() || MediaTools::isAudioFileType(file) || !MediaTools::isAcceptablePath(file))
        return;
    auto* probe =
        new ToolRun(QStringLiteral("ffprobe"), MediaTools::mediaProbeArguments(file), QString(), 0, this);
    mProbe = probe;
    connect(probe, &ToolRun::finished, this, [this, probe, file] {
        probe->deleteLater();
        // A failed probe leaves the player's own choice and square pixels;
        // the media processing reports the file's trouble.
        const ToolResult& r = probe->result();
        if (!r.succeeded() || mPlayer->file() != file)
            return;
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(r.standardOutput);
        if (found.audioStreams > 1)
            mPlayer->setAudioTrack(found.audioTrack);
        setPixelAspect(found.pixelAspect);
    });
    probe->start();
}
