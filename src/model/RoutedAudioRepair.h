#pragma once

#include "core/global/Enumerations.h"
#include "model/MediaJob.h"

#include <QPointer>

class Track;

// Re-creates the missing routed file of a track's audio setting from its
// primary file (a video's picture is left out) when the track is loaded, and
// writes the new path into that one column of the track's row, so that
// nothing else the row gained meanwhile is overwritten. The caller puts the
// new path into its own Track with applyTo().
class RoutedAudioRepair : public MediaJob {
    Q_OBJECT
public:
    explicit RoutedAudioRepair(const Track& track, QObject* parent = nullptr);
    void cancel() override;
    qint64 trackId() const { return mTrackId; }
    ModuleGlobal::TrackAudioSettings setting() const { return mSetting; }
    const QString& outputPath() const { return mOutput; }
    // Sets the routed file (and media folder) of the same track from a
    // successful job; false, and nothing changed, otherwise.
    bool applyTo(Track& track) const;

protected:
    void begin() override;

private:
    qint64 mTrackId;
    QString mPrimary;
    ModuleGlobal::TrackAudioSettings mSetting;
    QString mFolder;
    QString mOutput;
    quint64 mProject = 0;
    QPointer<MediaJob> mCurrent;
};
