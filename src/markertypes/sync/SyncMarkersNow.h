#pragma once

namespace ModuleGlobal {

// One marker sync pass, on the GUI thread:
//  1. every broadcasting marker type (MARKER_TYPE_CLOUDSYNC 1) writes all
//     of its markers, of every track, to its sync file;
//  2. every listening marker type (MARKER_TYPE_CLOUDSYNC 2) whose sync file
//     exists replaces all of its markers, on every track, by those of the
//     file, but only once the whole file has been read and has passed the
//     check; a missing or broken file leaves its markers as they are.
// A pass that finds nothing new writes nothing: a broadcast file that
// already holds the type's markers is not rewritten; a listened file whose
// time and size are those the type noted (in
// MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME) when it last read it is
// not read again, and one whose markers are the type's already changes no
// row. Only a pass that changed markers marks the project changed.
// True when the pass went through all listening types; false after a
// database error in one of its queries. Each problem is shown once
// (SyncProblems), not at every pass, and after the pass has ended.
bool SyncMarkersNow();

struct SyncPassOutcome {
    // The pass went through all listening types (SyncMarkersNow's result).
    bool ranThrough = false;
    // It added, removed or changed MARKERS rows.
    bool markersChanged = false;
};
SyncPassOutcome SyncMarkersPass();

// The pass of the main window's sync timer (Window1::hooks().SyncMarkersNow):
// true when it ran through and changed markers, so that the marker list
// must be rebuilt.
bool SyncMarkersChangedMarkers();

} // namespace ModuleGlobal
