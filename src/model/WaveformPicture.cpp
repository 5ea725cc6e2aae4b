#include "model/WaveformPicture.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"
#include "model/Track.h"

#include <QDir>
#include <QFile>

WaveformPicture::WaveformPicture(const QString& mediaFile, bool placeholder, QObject* parent)
    : MediaJob(parent), mFile(mediaFile), mPlaceholder(placeholder) {}

void WaveformPicture::begin() {
    if (mKnownDuration > 0.0) {
        if (requireAcceptablePath(mFile))
            useDuration(mKnownDuration);
        return;
    }
    probeDuration(mFile, [this](double duration) { useDuration(duration); });
}

void WaveformPicture::useDuration(double duration) {
    mDuration = duration;
    const qint64 needed = MediaTools::waveformPixelsNeeded(mDuration);
    mWidth = MediaTools::waveformWidth(mDuration);
    SystemLog::notice(QStringLiteral("Duration = ") + QString::number(mDuration, 'g', 17));
    SystemLog::notice(QStringLiteral("horizontalPixelsNeeded = ") + QString::number(needed));
    SystemLog::notice(QStringLiteral("horizontalPixels Limited To = ") + QString::number(mWidth));
    if (mWidth <= 0) {
        // No picture can be zero pixels wide: keep the old one.
        addError(QStringLiteral("No waveform for ") + mFile +
                 QStringLiteral(": ffprobe reported no usable duration."));
        complete(false);
        return;
    }
    if (mPlaceholder) {
        mPicture = TrackPicture::fromImage(
            MediaTools::emergencyWaveform(mWidth, MediaTools::kWaveformHeight));
        complete(true);
        return;
    }
    draw();
}

void WaveformPicture::draw() {
    mWorkFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vardelos-waveform-XXXXXX"));
    if (!mWorkFolder->isValid()) {
        addError(QStringLiteral("Cannot make a temporary folder for the waveform: ") + mWorkFolder->errorString());
        complete(false);
        return;
    }
    const QString pictureFile = mWorkFolder->filePath(QStringLiteral("output1.png"));
    connect(this, &MediaJob::finished, this, [this] { mWorkFolder.reset(); });
    runTool(QStringLiteral("ffmpeg"), MediaTools::waveformArguments(mFile, mWidth, pictureFile), pictureFile,
            [this, pictureFile](const ToolResult& r) {
                if (!r.succeeded()) {
                    mWorkFolder.reset();
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                QFile file(pictureFile);
                QByteArray png;
                if (file.open(QIODevice::ReadOnly))
                    png = file.readAll();
                mWorkFolder.reset();
                TrackPicture picture = TrackPicture::fromPng(png);
                if (picture.image().isNull()) {
                    addError(QStringLiteral("ffmpeg wrote no readable waveform picture for ") + mFile);
                    complete(false);
                    return;
                }
                mPicture = picture;
                SystemLog::notice(QStringLiteral("Primary Waveform Image Set to class"));
                complete(true);
            });
}

bool WaveformPicture::applyTo(Track& track) const {
    if (!succeeded() || !mPicture.exists())
        return false;
    track.trackImagePrimary = mPicture;
    return true;
}
