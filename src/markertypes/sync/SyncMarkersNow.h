#pragma once

namespace ModuleGlobal {

// One marker sync pass, on the GUI thread (the main window's sync timer
// starts it through Window1::hooks().SyncMarkersNow):
//  1. every broadcasting marker type (MARKER_TYPE_CLOUDSYNC 1) writes all
//     of its markers, of every track, to its sync file;
//  2. every listening marker type (MARKER_TYPE_CLOUDSYNC 2) whose sync file
//     exists replaces all of its markers, on every track, by those of the
//     file, but only once the whole file has been read and has passed the
//     check; a missing or broken file leaves its markers as they are.
// True when the pass went through all listening types (the marker list is
// then rebuilt); false after a database error in one of its queries. Each
// problem is shown once (SyncProblems), not at every pass.
bool SyncMarkersNow();

} // namespace ModuleGlobal
