#pragma once

#include <QList>

// The undo stack of marker snapshots of the loaded track, kept in UNDO_MARKERS.
namespace ModuleUndoStack {

extern qint64 undoStackIndex;
extern bool uUndoHasStarted;
extern int uMarkerListScrollPos;
extern QList<double> uPlayheadPositionArray;
extern QList<int> uMarkerListScrollPosArray;

// Empties the stack and every UNDO_MARKERS row.
void uClearOutUndoStack();

} // namespace ModuleUndoStack
