/*
 * Keeps marker snapshots in two places that must stay in step: the UNDO_MARKERS rows, grouped by
 * stack index, and two in-memory arrays of view positions whose element number is that same index.
 * A push writes the database first and changes the arrays and undoStackIndex only once that has
 * succeeded. A recall replaces the track's markers from one snapshot, publishes its positions and
 * steps the index down. After pushes at 0, 1 and 2, the first undo stores the present state at 3,
 * restores 2 and leaves the index at 1; a redo then sets it to 3 and recalls that.
 */
#include "core/undo/ModuleUndoStack.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"

namespace ModuleUndoStack {

qint64 undoStackIndex = -1;
bool uUndoHasStarted = false;
QList<int> uMarkerListScrollPosArray;
QList<double> uPlayheadPositionArray;
int uMarkerListScrollPos = 0;
double uPlayheadPosition = 0.0;

namespace {

const QString kStars(73, QLatin1Char('*'));

// The marker columns a snapshot keeps, in the order they are copied, with
// how each is read: a NULL is copied as 0, 0.0 or the empty text.
enum class Kind { Integer, Double, Text };
struct CopiedColumn {
    const char* name;
    Kind kind;
};
// The list serves both directions, from MARKERS to a snapshot and back, so a marker column left
// out of it does not survive an undo. The row ID is left out, which is why restored markers come
// back as new rows.
constexpr CopiedColumn kCopied[] = {
    {"TRACK_LIST_INDEX_LOOKUP", Kind::Integer},
    {"POSITION", Kind::Double},
    {"MARKER_TYPE_INDEX_LOOKUP", Kind::Integer},
    {"NOTE", Kind::Text},
    {"FADE", Kind::Double},
    {"EXEC_REF", Kind::Text},
    {"EXEC_ACTION", Kind::Text},
    {"POSITION_OFFSET", Kind::Double},
    {"M_SELECTED", Kind::Text},
};

DatabaseRow copyOfCurrentRow(const RowSet& rows) {
    DatabaseRow row;
    for (const CopiedColumn& c : kCopied) {
        const QString name = QLatin1String(c.name);
        switch (c.kind) {
        case Kind::Integer:
            row.setIntegerColumn(name, rows.intColumn(name));
            break;
        case Kind::Double:
            row.setDoubleColumn(name, rows.doubleColumn(name));
            break;
        case Kind::Text:
            row.setTextColumn(name, rows.stringColumn(name));
            break;
        }
    }
    return row;
}

// Runs one of the stack's selects; a database error is shown as
// "DB Error: " in the message dialog and gives nullptr.
RowSetPtr select(const QString& sql, const QVariantList& params, const char* table) {
    Db* db = ModuleDatabase::myDB();
    try {
        // Thrown inside the try so that a closed database ends in the same message and nullptr as
        // a failing statement.
        if (!db)
            throw DbError(QStringLiteral("the working database is not open"));
        Statement st = db->cached(sql);
        st.bindAll(params);
        return RowSet::fromStatement(*db, st, QLatin1String(table));
    } catch (const DbError& e) {
        Services::messages().messageDialog(QStringLiteral("DB Error: ") + e.message());
        return nullptr;
    }
}

// Stores the snapshot at index: drops the snapshots at and above it, then
// copies the track's markers. All of it in one savepoint, so a failure
// leaves UNDO_MARKERS as it was.
bool storeSnapshot(qint64 index, qint64 trackId) {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return false;
    try {
        Transaction tx(*db);
        // A snapshot at this index or above belongs to a future that the new push replaces:
        // pushing at 2 while 2 and 3 exist drops both.
        if (ModuleDatabase::dbaRemoveMultipleRowsSQL(
                QStringLiteral("SELECT ID FROM UNDO_MARKERS WHERE UNDO_STACK_INDEX >= ?"), {QVariant(index)}))
            ModuleGlobal::log(QStringLiteral("Removed markers from Re-Do Stack at UNDO_STACK_INDEX >") +
                              QString::number(index));
        else
            return false;
        RowSetPtr markers = select(
            QStringLiteral("SELECT * FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY POSITION"),
            {QVariant(trackId)}, Schema::MARKERS);
        if (!markers)
            return false;
        const QString undoTable = QLatin1String(Schema::UNDO_MARKERS);
        for (markers->moveFirst(); !markers->afterLastRow(); markers->moveNext()) {
            DatabaseRow row = copyOfCurrentRow(*markers);
            // Added to the copy here and not listed in kCopied, because the same copy function
            // also builds rows for MARKERS, where no stack index is set.
            row.setIntegerColumn(QStringLiteral("UNDO_STACK_INDEX"), index);
            if (!ModuleDatabase::dbaAddRow(undoTable, row))
                return false;
        }
        // The returns above leave before this point, so the dropped snapshots come back together
        // with the undoing of a partial copy.
        tx.commit();
        return true;
    } catch (const DbError& e) {
        Services::messages().messageDialog(QStringLiteral("DB Error: ") + e.message());
        return false;
    }
}

// Replaces the track's markers by the rows of a snapshot, in one savepoint.
bool restoreSnapshot(RowSet& snapshot, qint64 trackId) {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        return false;
    try {
        Transaction tx(*db);
        // Rows are removed by the loaded track's ID, but the rows added below carry the track ID
        // stored in the snapshot. The two must agree, so the stack may hold snapshots of the
        // loaded track only.
        if (!ModuleDatabase::dbaRemoveMultipleRows(
                QLatin1String(Schema::MARKERS), QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), QVariant(trackId)))
            return false;
        ModuleGlobal::log(QStringLiteral("Removed markers in track to make room for undo data"));
        const QString markersTable = QLatin1String(Schema::MARKERS);
        for (snapshot.moveFirst(); !snapshot.afterLastRow(); snapshot.moveNext())
            if (!ModuleDatabase::dbaAddRow(markersTable, copyOfCurrentRow(snapshot)))
                return false;
        tx.commit();
        return true;
    } catch (const DbError& e) {
        Services::messages().messageDialog(QStringLiteral("DB Error: ") + e.message());
        return false;
    }
}

// The push proper, at the index the next snapshot goes to.
bool pushAt(qint64 index) {
    const IMainWindowView& view = Services::mainWindow();
    ModuleGlobal::log(kStars);
    ModuleGlobal::log(
        QStringLiteral("***UNDO STACK STORING NOW >>>  uCopyMarkersToUndoTable*** UndoStackIndex = ") +
        QString::number(index));
    ModuleGlobal::log(kStars);
    // Comes before any change to the arrays or the index, so a failed store leaves them as they
    // were.
    if (!storeSnapshot(index, view.loadedTrackId()))
        return false;
    // Cuts both arrays down to the index, from the end so that positions do not shift. With four
    // elements and index 2, elements 3 and 2 go and the append below lands at 2. The index must
    // therefore not be larger than the array size.
    for (qsizetype i = uMarkerListScrollPosArray.size() - 1; i >= index; --i) {
        ModuleGlobal::log(kStars);
        ModuleGlobal::log(QStringLiteral("REMOVING UNDO STACK INDEX ") + QString::number(i));
        ModuleGlobal::log(kStars);
        uMarkerListScrollPosArray.removeAt(i);
        uPlayheadPositionArray.removeAt(i);
    }
    uMarkerListScrollPosArray.append(view.markerListScrollPosition());
    uPlayheadPositionArray.append(view.playheadPositionInSeconds());
    undoStackIndex = index;
    uUndoHasStarted = false;
    ModuleGlobal::log(kStars);
    ModuleGlobal::log(QStringLiteral("ADDED TO UNDO STACK AT INDEX ") + QString::number(index));
    ModuleGlobal::log(QStringLiteral("ARRAY LAST ROW INDEXES ARE ") +
                      QString::number(uMarkerListScrollPosArray.size() - 1));
    ModuleGlobal::log(kStars);
    return true;
}

} // namespace

// With no undo under way, index 2 pushes at 3. After two undos of a stack 0 to 2 the index is 0,
// so the push goes to 2 and drops the redo snapshots 2 and 3.
bool uCopyMarkersToUndoTable() {
    if (!Services::mainWindow().hasLoadedTrack())
        return false;
    // A push after an undo run lands two above the index the run left, so
    // the snapshot the run restored stays reachable.
    return pushAt(undoStackIndex + (uUndoHasStarted ? 2 : 1));
}

bool uRecallMarkersFromUndoTable() {
    if (undoStackIndex < 0) {
        ModuleGlobal::log(QStringLiteral("NOTHING LEFT TO UNDO - STACK IS EMPTY"));
        return false;
    }
    const IMainWindowView& view = Services::mainWindow();
    if (!view.hasLoadedTrack())
        return false;
    if (!uUndoHasStarted) {
        // The first undo after a push stores the present state one above,
        // so a redo can come back to it.
        const qint64 index = undoStackIndex;
        if (!pushAt(index + 1))
            return false;
        // pushAt has moved the index to the new snapshot and cleared the flag. Both are set back
        // here, so that this recall restores the older snapshot and the next one does not store
        // the present state again.
        undoStackIndex = index;
        uUndoHasStarted = true;
    }
    ModuleGlobal::log(kStars);
    ModuleGlobal::log(QStringLiteral("***UNDO STACK REACALLING NOW-->*** UndoStackIndex = ") +
                      QString::number(undoStackIndex));
    ModuleGlobal::log(kStars);
    // A redo moves the index from outside, so it can lie past the last snapshot. Leaving here
    // keeps the at() calls below in range.
    if (uMarkerListScrollPosArray.size() - 1 < undoStackIndex) {
        ModuleGlobal::log(kStars);
        ModuleGlobal::log(QStringLiteral("***UNDO STACK NOTHING LEFT IN STACK"));
        ModuleGlobal::log(kStars);
        return false;
    }
    RowSetPtr snapshot =
        select(QStringLiteral("SELECT * FROM UNDO_MARKERS WHERE UNDO_STACK_INDEX = ? ORDER BY POSITION"),
               {QVariant(undoStackIndex)}, Schema::UNDO_MARKERS);
    if (!snapshot || !restoreSnapshot(*snapshot, view.loadedTrackId()))
        return false;
    // Read after the restore has succeeded and before the index moves, so a failed recall keeps
    // the earlier positions.
    uMarkerListScrollPos = uMarkerListScrollPosArray.at(undoStackIndex);
    uPlayheadPosition = uPlayheadPositionArray.at(undoStackIndex);
    ModuleGlobal::log(QStringLiteral("Found Dictionary Scroll Position = ") +
                      QString::number(uMarkerListScrollPos));
    ModuleGlobal::log(QStringLiteral("Found Dictionary Playhead Position = ") +
                      QString::number(uPlayheadPosition));
    --undoStackIndex;
    return true;
}

void uClearOutUndoStack() {
    undoStackIndex = -1;
    // Has to be reset together with the index: with the flag still set, the next push would go to
    // 1 while its positions landed at element 0.
    uUndoHasStarted = false;
    ModuleDatabase::RemoveAllRows(QLatin1String(Schema::UNDO_MARKERS), QString(), QString());
    uMarkerListScrollPosArray.clear();
    uPlayheadPositionArray.clear();
    ModuleGlobal::log(QStringLiteral("------------------Undo Stack CLEARED------------------"));
}

bool canRedo() {
    // After pushes at 0 to 2 and one undo, the last element is 3 and the index 1, so 3 >= 3 allows
    // a redo. Right after a push the last element equals the index, and on an empty stack the test
    // is -1 >= 1; both give false.
    return uMarkerListScrollPosArray.size() - 1 >= undoStackIndex + 2;
}

} // namespace ModuleUndoStack
