#pragma once

#include <QtGlobal>

// What the marker-type windows change in the main window after a write: the
// marker-type button bar, the marker list (at its scroll position), the
// timeline's lanes and the loaded track. The application installs the one
// over Window1 (window1/MarkerTypesWindow1.h); until then, and in tests that
// install none, nothing is refreshed.
class IMarkerTypesMainWindow {
public:
    virtual ~IMarkerTypesMainWindow() = default;
    virtual void DrawLozenges() = 0;
    virtual void UpdateMarkersToListbox() = 0;
    virtual int markerListScrollPosition() const = 0;
    virtual void setMarkerListScrollPosition(int position) = 0;
    virtual int timelineHeight() const = 0;
    virtual void AutoArrangeTimelineHeight() = 0;
    // The loaded track's TRACK_LIST ID; 0 while no track is loaded.
    virtual qint64 loadedTrackId() const = 0;
    virtual void LoadTrackIntoWindow1(qint64 trackId, double startSeconds) = 0;
    virtual void setMarkerSettingsOpen(bool open) = 0;
};

namespace MarkerTypesMainWindow {
// Installs the main window the marker-type windows refresh (nullptr: none).
void set(IMarkerTypesMainWindow* mainWindow);
IMarkerTypesMainWindow& get();
} // namespace MarkerTypesMainWindow
