#pragma once

#include "model/MediaJob.h"
#include "model/Track.h"

#include <QPointer>

// A complete new track from one media file (a file dropped on the track
// list): the file becomes the primary file, ffprobe gives its duration (0
// when the probe fails; a file without audio or video, a picture or a text
// file, makes no track), the frame format comes from the preferences, the
// name is the file's name up to its first ".", the waveform is drawn (ffmpeg
// decodes while ffprobe probes; a failure leaves the track without a
// picture), the track goes to the end
// of the track list and is stored. finished(true) when the row was stored;
// errors() also lists the media steps that failed on the way.
// A project that was closed or replaced while the file was processed gets
// no row.
class TrackFromFile : public MediaJob {
    Q_OBJECT
public:
    explicit TrackFromFile(const QString& mediaFile, QObject* parent = nullptr);
    void cancel() override;
    // The new track; its dbIndexID is set once the row was stored.
    const Track& track() const { return mTrack; }
    bool stored() const { return mStored; }

protected:
    void begin() override;

private:
    void takeWaveform(class WaveformPicture* waveform);
    void takeWaveformWhenDone(class WaveformPicture* waveform);
    void store();

    Track mTrack;
    quint64 mProject = 0;
    bool mStored = false;
    QPointer<MediaJob> mProbe;
    QPointer<MediaJob> mWaveform;
    bool mProbed = false;
};
