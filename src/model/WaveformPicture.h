#pragma once

#include "model/MediaJob.h"
#include "model/TrackPicture.h"

#include <QTemporaryDir>
#include <memory>

class Track;

// The waveform picture of a media file: ffprobe gives the duration, which
// sets the width (30 pixels a second, at most 40000; 300 pixels high), then
// ffmpeg decodes the audio stream it chooses (the routed files' stream)
// into a temporary file of this run
// alone, from which the picture is drawn on a worker thread
// (WaveformDrawing: the picture of ffmpeg's showwavespic). With the
// placeholder flag the picture is the cancelled-processing placeholder of
// the same size instead. A file shorter than one pixel column fails.
class WaveformPicture : public MediaJob {
    Q_OBJECT
public:
    WaveformPicture(const QString& mediaFile, bool placeholder, QObject* parent = nullptr);
    // A duration already probed for this file (above 0): the job then draws
    // at once instead of asking ffprobe again.
    void setKnownDuration(double seconds) { mKnownDuration = seconds; }
    // Before start(): the index of the file's audio stream to draw (-1, the
    // default: the one ffmpeg chooses, as for the routed files).
    void setAudioStream(int audioStream) { mAudioStream = audioStream; }
    // Before start(): the file is a film without sound of this length
    // (MediaTools::MediaProbe::silentFilmSeconds): its picture is flat.
    void setSilence(double seconds) { mSilence = seconds; }
    // Before start(): ffprobe is asked first which audio stream ffmpeg
    // takes, or whether the file is a film without sound, and the picture
    // is drawn of that answer (as setAudioStream and setSilence would make
    // it), at the duration it tells.
    void probeSoundFirst() { mProbeSound = true; }
    // Before start(): the decoding starts at once and the drawing waits for
    // provideDuration() (a duration of 0 or less: ffprobe is asked after
    // the decoding).
    void awaitDuration() { mAwaitDuration = true; }
    void provideDuration(double seconds);
    const QString& mediaFile() const { return mFile; }
    // The picture's width for a duration, with the lines the log keeps of it.
    static int widthForDuration(double duration);
    // Why a file whose duration gave no width has no picture.
    static QString noUsableDurationText(const QString& mediaFile);
    double duration() const { return mDuration; }
    int pictureWidth() const { return mWidth; }
    // The picture; set only once the job has succeeded. A drawn waveform
    // comes with its PNG bytes.
    const TrackPicture& picture() const { return mPicture; }
    // Sets the track's primary picture from a successful job; false, and
    // the picture unchanged, otherwise.
    bool applyTo(Track& track) const;

protected:
    void begin() override;

private:
    void useDuration(double duration);
    void decode();
    void drawWhenReady();
    void draw();

    QString mFile;
    bool mPlaceholder;
    int mAudioStream = -1;
    double mSilence = 0.0;
    bool mProbeSound = false;
    double mKnownDuration = 0.0;
    bool mAwaitDuration = false;
    bool mDurationGiven = false;
    bool mDecoded = false;
    QString mSamplesFile;
    double mDuration = 0.0;
    int mWidth = 0;
    TrackPicture mPicture;
    std::shared_ptr<QTemporaryDir> mWorkFolder;
};
