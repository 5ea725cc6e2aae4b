#pragma once

#include "trackeditor/ITrackEditorHost.h"

class lbSourceList;

// The main window as the track editor's host, reached through its single
// instance; without a main window every answer is "none" and nothing is
// loaded.
class Window1TrackEditorHost : public ITrackEditorHost {
public:
    QRect mainWindowGeometry() const override;
    std::optional<qint64> currentTrackId() const override;
    double playbackPosition() const override;
    void trackAdded(const Track& track) override;
    void trackSaved(const Track& track, double startSeconds) override;
    QObject* mainWindowObject() const override;

    // The row of the track list whose tag is the track's ID; -1 for none.
    static int rowOfTrack(const lbSourceList& list, qint64 trackId);
};
