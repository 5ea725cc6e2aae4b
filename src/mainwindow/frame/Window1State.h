#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>

class Marker;
class MarkerType;
class PopupEntryWindow;
class Track;

// The state the main window's subsystems share: plain fields, written and
// read directly by the frame, the transport, the timeline, the marker list
// and the track panel (the comments name who writes what). A new main
// window starts from these values. GUI thread only.
struct Window1State {
    // ---- Loaded track, transport and clock (transport, track panel) ----

    // The track shown; null until the first load. When the last track is
    // deleted it becomes an empty Track (never null again).
    std::shared_ptr<Track> LoadedTrack;
    // TRACK_LIST ID of the current track (track load, track list, editor).
    qint64 mCurrentTrack_DB_IndexID = 0;
    // The playhead, in seconds of the primary media (seeks, clock, timeline).
    double mPlayheadPositionInSeconds = 0.0;
    // Playback runs; written only by the transport controller.
    bool mIsPlaying = false;
    // Playback rate, 1.0 normal speed (rate slider).
    double mRate = 1.0;
    // The primary player's position as the clock last showed it; changed
    // by code that wants the next clock tick to redraw.
    double mLastPositionInSeconds = 0.0;
    // Set to -1 on play; nothing reads it.
    qint64 TimerTransportAutoScrollPersenstantIndex = 0;

    // ---- Timeline ----

    // X of the last timeline drag event handled; never reset.
    qint64 mLastTimelinePosX = 0;
    // The markers selected when the mouse went down on the timeline.
    QList<std::shared_ptr<Marker>> mMarkersToMove;
    // The visible marker types in button-bar order; lane j is element j.
    QList<std::shared_ptr<MarkerType>> mMarkerTypesToDraw;
    // Lane index as text ("0", "1", ...) to MARKER_TYPES ID; replaced at
    // every rebuild of the bar. Empty (and hasCurrentMarkerTypes false)
    // until the first rebuild.
    QHash<QString, qint64> dCurrentMarkerTypes2;
    bool hasCurrentMarkerTypes = false;
    qint64 mNumberOfVisibleMarkerTypes = 0;
    // The index of the last highlighted marker at a timeline press.
    qint64 mMarkerToMoveHoverIndex = 0;

    // ---- Marker list and clipboard ----

    // Row i of the marker list shows element i.
    QList<std::shared_ptr<Marker>> mMarkersToDraw;
    // The internal marker clipboard; it survives track loads.
    QList<std::shared_ptr<Marker>> mMarkersClipboard;
    // The upcoming markers during playback; nothing reads it.
    QList<std::shared_ptr<Marker>> mMarkersToTrig;

    // ---- Marker-type button bar and label entry ----

    // Target scroll position of the marker-type bar.
    qint64 mLozengeScrollPosForTimer = 0;
    // A marker label entry is open: no further marker is created.
    bool PreventAdditionOfNewMarker = false;
    // The label entry of the last marker creation.
    QPointer<PopupEntryWindow> PopupEntry;
    // Cleared by the marker-type settings window; nothing reads it.
    bool mWindowMarkerSettingsIsOpen = false;

    // ---- Modifier keys (set only by the pollers' handlers) ----

    bool key_ShiftDown = false;
    bool key_CommandDown = false;
    bool key_AltDown = false;

    // ---- Marker sync ----

    // The marker sync may run: cleared while the mouse works on the
    // timeline or the marker list.
    bool SyncMarkers = true;
};
