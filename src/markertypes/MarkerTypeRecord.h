#pragma once

#include <QString>
#include <QtGlobal>

// Writes of single MARKER_TYPES columns, shared by the settings list and the
// colour and shape picker.
namespace MarkerTypeRecord {

// Writes one column of the MARKER_TYPES row whose ID is dbIndexID (decimal
// text): newStringValue as text when it is not empty, else newIntegerValue
// as an integer (so an empty text is never written through it). The column
// must be one of the table's. A database error shows "DB Error: " and the
// database's message; it and a success set the unsaved-changes and backup
// flags. No row of that ID (or a column that is not the table's): nothing is
// written, no flag is set. False whenever the row was not written.
bool updateColumn(const QString& dbIndexID, const QString& columnToUpdate, const QString& newStringValue,
                  qint64 newIntegerValue);

} // namespace MarkerTypeRecord
