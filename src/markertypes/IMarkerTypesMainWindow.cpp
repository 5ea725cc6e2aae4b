/*
 * Keeps one process-wide pointer to the main window and hands out a do-nothing object while that
 * pointer is null, so callers use get() without a null check.
 */
#include "markertypes/IMarkerTypesMainWindow.h"

namespace {

// Without a main window there is nothing to refresh.
class NoMainWindow : public IMarkerTypesMainWindow {
public:
    void DrawLozenges() override {}
    void UpdateMarkersToListbox() override {}
    int markerListScrollPosition() const override { return 0; }
    void setMarkerListScrollPosition(int) override {}
    int timelineHeight() const override { return 0; }
    void AutoArrangeTimelineHeight() override {}
    qint64 loadedTrackId() const override { return 0; }
    void LoadTrackIntoWindow1(qint64, double) override {}
    void setMarkerSettingsOpen(bool) override {}
};

// Not owned here: the installer must call set(nullptr) before its window is destroyed, or get()
// would return a dangling reference.
IMarkerTypesMainWindow* gInstalled = nullptr;

} // namespace

namespace MarkerTypesMainWindow {

void set(IMarkerTypesMainWindow* mainWindow) {
    gInstalled = mainWindow;
}

IMarkerTypesMainWindow& get() {
    static NoMainWindow none;
    return gInstalled ? *gInstalled : none;
}

} // namespace MarkerTypesMainWindow
