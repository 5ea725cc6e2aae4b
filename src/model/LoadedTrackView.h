#pragma once

#include <QtGlobal>

class Track;

// What the track and marker records read of the main window beyond
// IMainWindowView: its loaded Track object, the timeline's geometry, and the
// two actions of the edit entry. The main window installs one; tests install
// a fake. Without one, the records fall back on IMainWindowView for the
// loaded track's ID and frame rate and on the track's row for the rest.
class ILoadedTrackView {
public:
    virtual ~ILoadedTrackView() = default;
    // The main window's loaded track, or nullptr while none is loaded.
    virtual const Track* loadedTrack() const = 0;
    // The timeline canvas: zoom (1 = the whole primary file across the
    // width), width in pixels, horizontal scroll in pixels.
    virtual double timelineZoom() const = 0;
    virtual double timelineWidth() const = 0;
    virtual qint64 timelineScrollOffset() const = 0;
    // Pauses the main window's playback (a no-op without a loaded track).
    virtual void pauseTransport() = 0;
    // Opens a new track editor; global_trackEditPressed tells it the mode.
    virtual void openTrackEditor() = 0;
};

// The loaded track's values that markers use, whichever source gave them.
struct LoadedTrackInfo {
    bool loaded = false;
    qint64 id = 0;
    qint64 frameRate = 30;
    double offset = 0.0;
    double primaryDuration = 0.0;
    bool hasWaveform = false;
};

// The timeline geometry that places a marker on the canvas.
struct TimelineGeometry {
    double zoom = 1.0;
    double width = 0.0;
    qint64 scrollOffset = 0;
};

namespace ModelServices {
void setLoadedTrackView(ILoadedTrackView* view);
ILoadedTrackView* loadedTrackView();
// The loaded track as the installed view (or the fallback) describes it.
LoadedTrackInfo loadedTrack();
TimelineGeometry timeline();
} // namespace ModelServices
