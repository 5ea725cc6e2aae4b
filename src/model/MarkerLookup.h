#pragma once

#include "core/global/ModuleGlobal.h"

#include <QHash>
#include <QString>

// The marker types and tracks as the markers' derived values read them: a
// snapshot of MARKER_TYPES and TRACK_LIST that is read again whenever the
// working database changed since it was taken (ModuleDatabase::dataVersion),
// so a change shows at the next read while a marker list of thousands of
// rows costs two selects. GUI thread only, like the database itself.
namespace MarkerLookup {

struct TypeValues {
    bool found = false;
    ModuleGlobal::Color color = 0x000000;
    QString shape;
    QString name;
    qint64 cloudSync = 0;
    bool editable = false;
    bool visible = false;
};

struct TrackValues {
    bool found = false;
    QString name;
    double offset = 0.0;
};

// A missing row gives the defaults above (black, empty, locked, hidden).
const TypeValues& markerType(qint64 markerTypeId);
const TrackValues& track(qint64 trackId);
// TRACK_LIST_INDEX_LOOKUP of a MARKERS row; 0 when there is no such row.
qint64 trackOfMarker(qint64 markerId);

// Selects run since start, for tests and benchmarks.
quint64 selectCount();

} // namespace MarkerLookup
