#pragma once

#include <QRect>
#include <QtGlobal>
#include <optional>

class QObject;
class Track;

// What the track editor reads of the main window and how it hands a stored
// track back to it. The default host is the main window (Window1); tests
// install their own.
class ITrackEditorHost {
public:
    virtual ~ITrackEditorHost() = default;
    // The main window's content rectangle in screen coordinates, which the
    // editor centres itself on; an empty rectangle when there is none.
    virtual QRect mainWindowGeometry() const = 0;
    // TRACK_LIST ID of the main window's current track; none without a main
    // window. Any stored ID, 0 and negative ones included, is a track's.
    virtual std::optional<qint64> currentTrackId() const = 0;
    // The main window's playback position in seconds.
    virtual double playbackPosition() const = 0;
    // A new track was stored: the track list is reloaded and the track is
    // loaded into the main window from its start.
    virtual void trackAdded(const Track& track) = 0;
    // An edited track was written back: its row in the track list shows the
    // new name and the track is loaded again at startSeconds.
    virtual void trackSaved(const Track& track, double startSeconds) = 0;
    // The main window's object: an editor closes when it goes, so that no
    // edit reaches the project opened after it. nullptr: none.
    virtual QObject* mainWindowObject() const { return nullptr; }
};
