/*
 * Checks the column and the ID of a single-column update, then passes one parameterised statement
 * to RowUpdate. Both checks come before the write, so a refused call only logs.
 */
#include "markertypes/MarkerTypeRecord.h"

#include "core/database/Schema.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "model/RowUpdate.h"

namespace MarkerTypeRecord {

bool updateColumn(const QString& dbIndexID, const QString& columnToUpdate, const QString& newStringValue,
                  qint64 newIntegerValue) {
    ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: dbIndexID: ") + dbIndexID +
                      QStringLiteral(", columnToUpdate ") + columnToUpdate +
                      QStringLiteral(", Optional newStringValue ") + newStringValue +
                      QStringLiteral(", Optional newIntegerValue ") + QString::number(newIntegerValue));
    const Schema::Table* table = Schema::findTable(QStringLiteral("MARKER_TYPES"));
    // A column name cannot be a bound parameter, so the schema's own spelling goes into the SQL,
    // not the caller's text. A missing table ends in the same empty name. ID is refused because it
    // is the key that finds the row.
    const QString column = table ? Schema::canonicalColumn(*table, columnToUpdate) : QString();
    if (column.isEmpty() || column == QLatin1String("ID")) {
        SystemLog::warning(QStringLiteral("MARKER_TYPES has no column ") + columnToUpdate +
                           QStringLiteral(" to update"));
        return false;
    }
    bool isNumber = false;
    // Only whole numbers pass: " 12 " gives 12, while "12.0" and an empty text are refused.
    const qint64 id = dbIndexID.trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        SystemLog::warning(QStringLiteral("No marker type with ID ") + dbIndexID +
                           QStringLiteral(" to update"));
        return false;
    }
    // Text wins over the number: ("abc", 5) writes abc, ("", 0) writes 0.
    const QVariant value = newStringValue.isEmpty() ? QVariant(newIntegerValue) : QVariant(newStringValue);
    return RowUpdate::byId(QStringLiteral("UPDATE MARKER_TYPES SET ") + column +
                               QStringLiteral(" = ? WHERE ID = ?"),
                           {value}, id, QStringLiteral("marker type"));
}

} // namespace MarkerTypeRecord
