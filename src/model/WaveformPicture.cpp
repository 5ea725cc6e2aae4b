/*
 * Makes one waveform picture by decoding a media file's sound to a temporary WAV file and having
 * it drawn on a worker thread. Normally begin() gets the duration, useDuration() turns it into a
 * width, and decode() and draw() follow. When the duration is awaited, decode() goes first and
 * drawWhenReady() joins the two halves. useDuration() tells the cases apart by mWorkFolder, which
 * is null before the decoding.
 */
#include "model/WaveformPicture.h"

#include "core/global/SystemLog.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "model/WaveformDrawing.h"

#include <QDir>
#include <QFile>

#include <utility>

WaveformPicture::WaveformPicture(const QString& mediaFile, bool placeholder, QObject* parent)
    : MediaJob(parent), mFile(mediaFile), mPlaceholder(placeholder) {}

void WaveformPicture::begin() {
    // Clearing the flag as it is read lets the callback call begin() again: the second pass skips
    // this probe and goes on with the stream, silence and duration it found.
    if (std::exchange(mProbeSound, false)) {
        probeAudioStream(mFile, [this](const MediaTools::MediaProbe& probe) {
            mAudioStream = probe.audioStream;
            mSilence = probe.silentFilmSeconds();
            // The same duration as ffprobe's own question would give; after
            // a failed probe that question is asked and reports the failure.
            if (probe.duration > 0.0)
                mKnownDuration = probe.duration;
            begin();
        });
        return;
    }
    if (mAwaitDuration) {
        // The decoding starts at once; the drawing waits for the duration.
        if (requireAcceptablePath(mFile))
            decode();
        return;
    }
    if (mKnownDuration > 0.0) {
        if (requireAcceptablePath(mFile))
            useDuration(mKnownDuration);
        return;
    }
    probeDuration(mFile, [this](double duration) { useDuration(duration); });
}

void WaveformPicture::provideDuration(double seconds) {
    // Only the first call counts. Its value replaces any earlier duration, so 0 or less makes
    // drawWhenReady() ask ffprobe.
    if (isFinished() || mDurationGiven)
        return;
    mDurationGiven = true;
    mKnownDuration = seconds;
    drawWhenReady();
}

int WaveformPicture::widthForDuration(double duration) {
    // Both widths are logged to show when the limit has cut one: at 30 pixels a second, 2000
    // seconds need 60000 and get 40000. Seventeen digits give back the exact double.
    const qint64 needed = MediaTools::waveformPixelsNeeded(duration);
    const int width = MediaTools::waveformWidth(duration);
    SystemLog::notice(QStringLiteral("Duration = ") + QString::number(duration, 'g', 17));
    SystemLog::notice(QStringLiteral("horizontalPixelsNeeded = ") + QString::number(needed));
    SystemLog::notice(QStringLiteral("horizontalPixels Limited To = ") + QString::number(width));
    return width;
}

QString WaveformPicture::noUsableDurationText(const QString& mediaFile) {
    return QStringLiteral("No waveform for ") + mediaFile + QStringLiteral(": ffprobe reported no usable duration.");
}

void WaveformPicture::useDuration(double duration) {
    mDuration = duration;
    mWidth = widthForDuration(mDuration);
    if (mWidth <= 0) {
        // No picture can be zero pixels wide: keep the old one.
        addError(noUsableDurationText(mFile));
        complete(false);
        return;
    }
    if (mPlaceholder) {
        mPicture = TrackPicture::fromImage(
            MediaTools::emergencyWaveform(mWidth, MediaTools::kWaveformHeight));
        complete(true);
        return;
    }
    // A folder here means the samples are already decoded, as drawWhenReady() lets no duration
    // through before that.
    if (!mWorkFolder) {
        decode();
        return;
    }
    draw();
}

void WaveformPicture::decode() {
    mWorkFolder = WaveformDrawing::makeSamplesFolder();
    if (!mWorkFolder->isValid()) {
        addError(QStringLiteral("Cannot make a temporary folder for the waveform: ") + mWorkFolder->errorString());
        complete(false);
        return;
    }
    mSamplesFile = mWorkFolder->filePath(QStringLiteral("samples.wav"));
    // The drawing holds the folder while it reads; nothing else keeps it.
    connect(this, &MediaJob::finished, this, [this] { mWorkFolder.reset(); });
    runTool(QStringLiteral("ffmpeg"), MediaTools::waveformSamplesArguments(mFile, mSamplesFile, mAudioStream, mSilence),
            mSamplesFile,
            [this](const ToolResult& r) {
                if (!r.succeeded()) {
                    mWorkFolder.reset();
                    addError(r.errorText);
                    complete(false);
                    return;
                }
                mDecoded = true;
                // Without the wait, useDuration() set mWidth before decode() ran; with it, the
                // width may still be unknown.
                if (mAwaitDuration)
                    drawWhenReady();
                else
                    draw();
            });
}

void WaveformPicture::drawWhenReady() {
    // Reached when the decoding ends and when the duration arrives, in either order: the first of
    // the two calls returns here, the second goes on.
    if (!mDecoded || !mDurationGiven || isFinished())
        return;
    // A duration the caller could not measure is asked of ffprobe once the
    // decoding is done (one run at a time).
    if (mKnownDuration > 0.0)
        useDuration(mKnownDuration);
    else
        probeDuration(mFile, [this](double duration) { useDuration(duration); });
}

// The exchange hands the folder over to the drawing, which keeps the samples until it has ended
// even if this job is gone by then.
void WaveformPicture::draw() {
    WaveformDrawing::drawFileInBackground(
        mSamplesFile, mWidth, MediaTools::kWaveformHeight, this, std::exchange(mWorkFolder, nullptr),
        [this](const WaveformDrawing::Result& drawn) {
            // The job may have ended while the worker was drawing; a late result must not complete
            // it again.
            if (isFinished())
                return;
            if (!drawn.error.isEmpty()) {
                addError(QStringLiteral("No waveform picture for ") + mFile + QStringLiteral(": ") + drawn.error);
                complete(false);
                return;
            }
            mPicture = TrackPicture::fromPng(drawn.png);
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
