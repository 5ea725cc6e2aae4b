#include "core/undo/ModuleUndoStack.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"

namespace ModuleUndoStack {

qint64 undoStackIndex = -1;
bool uUndoHasStarted = false;
int uMarkerListScrollPos = 0;
QList<double> uPlayheadPositionArray;
QList<int> uMarkerListScrollPosArray;

void uClearOutUndoStack() {
    ModuleDatabase::RemoveAllRows(QString::fromLatin1(Schema::UNDO_MARKERS), QString(), QString());
    undoStackIndex = -1;
    uUndoHasStarted = false;
    uMarkerListScrollPos = 0;
    uPlayheadPositionArray.clear();
    uMarkerListScrollPosArray.clear();
}

} // namespace ModuleUndoStack
