#pragma once

#include <QString>
#include <QStringList>

// The project file format: the eight tables, their columns and declared
// types, letter for letter (misspellings are part of the format).
namespace Schema {

inline constexpr auto DB_VERSION = "DB_VERSION";
inline constexpr auto UNDO_BUFFER = "UNDO_BUFFER";
inline constexpr auto UNDO_MARKERS = "UNDO_MARKERS";
inline constexpr auto UNDO_STATUS = "UNDO_STATUS";
inline constexpr auto AUTO_SAVE = "AUTO_SAVE";
inline constexpr auto MARKER_TYPES = "MARKER_TYPES";
inline constexpr auto TRACK_LIST = "TRACK_LIST";
inline constexpr auto MARKERS = "MARKERS";

struct Table {
    QString name;
    // Column list after "ID INTEGER PRIMARY KEY, ", exactly as created.
    QString columnList;
    // Column names in order, ID first.
    QStringList columns;
};

// The tables in creation order.
const QList<Table>& tables();
// The CREATE TABLE statement of a table, with the final ";".
QString createStatement(const Table& table);

// The table of that name (the letter case of ASCII letters ignored, as
// SQLite matches names), or nullptr.
const Table* findTable(const QString& name);
// The column's name as the schema spells it (the letter case of ASCII
// letters ignored, as SQLite matches names), or an empty string when the
// table has no such column.
QString canonicalColumn(const Table& table, const QString& column);
bool isKnownColumn(const QString& table, const QString& column);
// A checked ORDER BY clause body: comma-separated columns of the table, each
// optionally followed by ASC or DESC. Returns the canonical text, or an empty
// string when anything in it is not of the schema.
QString checkedOrderBy(const Table& table, const QString& orderBy);

} // namespace Schema
