/*
 * Rewrites the keyboard shortcut column of the marker types in a single pass over the rows in
 * sorting order, one update per row.
 */
#include "model/MarkerType.h"

#include "core/database/ModuleDatabase.h"

bool MarkerType::DefaultKBShortcuts() {
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(QStringLiteral("SELECT * FROM MARKER_TYPES ORDER BY SORTING_NUMBER"));
    if (!rows)
        return false; // the select showed its error; nothing is written
    bool allWritten = true;
    qint64 keyCode = 49;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        const QVariant id(rows->intColumn(QStringLiteral("ID")));
        // The ninth row arrives with 57; the tenth has 58 and gets NULL.
        const bool written =
            keyCode < 58
                ? ModuleDatabase::dbaUpdateSQL(
                      QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = ? WHERE ID = ?"),
                      {QVariant(keyCode), id})
                : ModuleDatabase::dbaUpdateSQL(
                      QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = NULL WHERE ID = ?"), {id});
        // A failed write does not stop the loop: the later rows are still written.
        if (!written)
            allWritten = false;
        ++keyCode;
    }
    return allWritten;
}
