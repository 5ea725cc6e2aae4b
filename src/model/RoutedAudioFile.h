#pragma once

#include "core/global/Enumerations.h"
#include "model/MediaJob.h"

class Track;

// Writes the routed WAV file of one audio setting from a source file into a
// media folder. ffmpeg writes a temporary file that replaces the routed file
// only after a successful run, so a failed run leaves any earlier file, and
// the property naming it, as they were.
class RoutedAudioFile : public MediaJob {
    Q_OBJECT
public:
    RoutedAudioFile(const QString& source, ModuleGlobal::TrackAudioSettings setting, const QString& mediaFolder,
                    QObject* parent = nullptr);
    ~RoutedAudioFile() override;
    ModuleGlobal::TrackAudioSettings setting() const { return mSetting; }
    // Before start(): the index of the source's audio stream to take (-1,
    // the default: ffmpeg's own choice).
    void setAudioStream(int audioStream) { mAudioStream = audioStream; }
    // Before start(): the source is a film without sound of this length
    // (MediaTools::MediaProbe::silentFilmSeconds); the file is silence.
    void setSilence(double seconds) { mSilence = seconds; }
    // Before start(): ffprobe is asked first which audio stream ffmpeg
    // takes, or whether the source is a film without sound, and the file is
    // made of that answer (as setAudioStream and setSilence would make it).
    void probeSoundFirst() { mProbeSound = true; }
    // The routed file; set only once the job has succeeded.
    const QString& outputPath() const { return mOutput; }
    const QString& mediaFolder() const { return mFolder; }
    // Sets the setting's property (and the media folder) of a track from a
    // successful job; false, and nothing changed, otherwise.
    bool applyTo(Track& track) const;

protected:
    void begin() override;

private:
    void write();

    QString mSource;
    ModuleGlobal::TrackAudioSettings mSetting;
    QString mFolder;
    int mAudioStream = -1;
    double mSilence = 0.0;
    bool mProbeSound = false;
    QString mOutput;
    QString mPartial;
};
