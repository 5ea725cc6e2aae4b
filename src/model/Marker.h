#pragma once

#include "core/global/ModuleGlobal.h"
#include "model/LoadedTrackView.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class DatabaseRow;
class RowSet;

// One MARKERS row in memory. The stored properties are filled from the row
// (fromRow) or set for a new marker (CreateMarkerAtTime); each UpdateDB...
// writes one group of columns of the row markerUID. The derived values are
// worked out at every read from the marker type, the track and the main
// window, so a change of any of them shows at the next read.
class Marker {
public:
    // ---- stored properties ----
    QString markerExecRef;
    double markerFade = 0.0;
    QString markerLabel;
    double markerPositionSeconds = 0.0;
    qint64 markerTypeIndexLookup = 0;
    qint64 markerUID = 0;
    bool mHoverHighlight = false;
    qint64 mListboxIndex = 0;
    bool MostRecentlyAdded = false;
    bool mSelected = false;
    double mSelectedPositionBeforeMove = 0.0;

    // A marker from a MARKERS row (all columns or at least the stored ones).
    static Marker fromRow(const DatabaseRow& row);
    // The markers of a track in the order of their position, every row.
    static QList<Marker> loadForTrack(qint64 trackId);
    // The same markers handed to `take` one by one as they are read off the
    // query, each made as fromRow makes it. False when the query failed (the
    // error is shown).
    static bool readForTrack(qint64 trackId, const std::function<void(Marker&&)>& take);

    // ---- writes (each sets the unsaved-changes and backup flags) ----

    // Rounds the time to a frame of the loaded track, keeps it in
    // markerPositionSeconds and inserts a new row on the loaded track.
    // markerUID is not touched. False when the insert failed.
    bool CreateMarkerAtTime(double seconds);
    bool CreateMarkerAtTime(double seconds, const LoadedTrackInfo& loadedTrack);
    void rememberCurrentPosition() { mSelectedPositionBeforeMove = markerPositionSeconds; }
    // POSITION (frame-rounded; the object keeps its value) and POSITION_OFFSET.
    bool UpdateDBCurrentPosition();
    bool UpdateDBMarkerFade();
    bool UpdateDBMarkerType();
    // M_SELECTED as the words "True" and "False".
    bool UpdateDBSelectionStatus();

    // ---- derived values ----

    // The fade as "##.#" without a trailing ".": 2 "2", 2.5 "2.5", 0.5 ".5", 0 "".
    QString cMarkerFadeDisplay() const;
    // x on the timeline canvas; 0 while the loaded track has no picture or
    // no duration.
    qint64 cMarkerPositionInPixels() const;
    qint64 cMarkerPositionInPixels(const LoadedTrackInfo& loadedTrack, const TimelineGeometry& timeline) const;
    ModuleGlobal::Color markerColor() const;
    // The list's time text at the loaded track's frame format, the track's
    // offset added when the preferences show offsets.
    QString markerPositionDisplay() const;
    QString markerPositionDisplay(qint64 frameFormat, bool showOffset) const;
    double markerPositionOffsetSeconds() const;
    QString markerShape() const;
    qint64 markerTrackID() const;
    QString markerTrackName() const;
    qint64 markerTypeCloudSync() const;
    bool markerTypeEditable() const;
    QString markerTypeName() const;
    bool markerTypeVisability() const;
    // The label and the track name with & < > " ' written as entities, for a
    // writer that does not escape by itself. A writer that escapes (such as
    // QXmlStreamWriter) takes markerLabel and markerTrackName instead, so a
    // name is escaped exactly once.
    QString xmlEscapedLabel() const;
    QString xmlEscapedTrackName() const;

    static QString fadeDisplay(double fade);
    static QString xmlEscaped(const QString& text);

private:
    // markerTrackID, kept until the working database changes.
    mutable quint64 mTrackIdVersion = 0;
    mutable qint64 mTrackIdCache = 0;
    mutable bool mTrackIdKnown = false;
};
