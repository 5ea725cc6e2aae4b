#pragma once

#include "markertypes/IMarkerTypesMainWindow.h"

// The marker-type windows' view of the real main window, Window1; every call
// does nothing (or answers 0) while no main window exists.
class Window1MarkerTypesHost : public IMarkerTypesMainWindow {
public:
    void DrawLozenges() override;
    void UpdateMarkersToListbox() override;
    int markerListScrollPosition() const override;
    void setMarkerListScrollPosition(int position) override;
    int timelineHeight() const override;
    void AutoArrangeTimelineHeight() override;
    qint64 loadedTrackId() const override;
    void LoadTrackIntoWindow1(qint64 trackId, double startSeconds) override;
    void setMarkerSettingsOpen(bool open) override;
};
