#pragma once

#include <QList>
#include <QtGlobal>

// Undo and redo of the loaded track's markers by whole snapshots: each push
// copies every MARKERS row of the track into UNDO_MARKERS under a stack
// index, with the marker list's scroll position and the playhead beside it.
//
// Redo is driven by the caller: it is available when the last index of
// uMarkerListScrollPosArray is at least undoStackIndex + 2, and is done by
// adding 2 to undoStackIndex and recalling.
//
// Clear the stack on every track load, after tracks are deleted, on New and
// Open, and at the start of a save.
namespace ModuleUndoStack {

// The index of the newest snapshot after a push; during an undo run the
// snapshot the next recall restores. -1: nothing to undo.
extern qint64 undoStackIndex;
// Set by the first recall after a push (which stores the present state
// first); cleared by the next push and by a clear.
extern bool uUndoHasStarted;
// Element k belongs to snapshot k; both always have the same length.
extern QList<int> uMarkerListScrollPosArray;
extern QList<double> uPlayheadPositionArray;
// The positions of the snapshot the last successful recall restored.
extern int uMarkerListScrollPos;
extern double uPlayheadPosition;

// Pushes a snapshot of the loaded track's markers. Does nothing and returns
// false without a loaded track, and on a database error (reported), which
// leaves the stack as it was.
bool uCopyMarkersToUndoTable();
// Restores the snapshot at undoStackIndex into MARKERS (new IDs, export
// columns empty) and moves the index down by one. False when nothing changed
// in MARKERS: empty stack, no loaded track, or a database error (reported).
bool uRecallMarkersFromUndoTable();
// Empties the stack and every UNDO_MARKERS row.
void uClearOutUndoStack();

// True when a redo is available.
bool canRedo();

} // namespace ModuleUndoStack
