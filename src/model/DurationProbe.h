#pragma once

#include "model/MediaJob.h"

// The duration of a media file as ffprobe reports it, asynchronously; the
// test every file offered as a track's media passes. duration() is 0 when
// the probe failed or the file has no duration. A file that holds no audio
// and no video stream (a picture, a text file) fails the probe, with a
// message that says so.
class DurationProbe : public MediaJob {
    Q_OBJECT
public:
    explicit DurationProbe(const QString& mediaFile, QObject* parent = nullptr);
    const QString& mediaFile() const { return mFile; }
    double duration() const { return mDuration; }
    // ffprobe read the file and found no sound and no film in it.
    bool heldNoMedia() const { return mHeldNoMedia; }
    // A film without sound: its duration (MediaTools::MediaProbe::
    // silentFilmSeconds); 0 for anything else.
    double silentFilmSeconds() const { return mSilentFilm; }

protected:
    void begin() override;

private:
    QString mFile;
    double mDuration = 0.0;
    bool mHeldNoMedia = false;
    double mSilentFilm = 0.0;
};
