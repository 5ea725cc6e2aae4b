#pragma once

#include "core/database/DatabaseRow.h"
#include "core/database/RowSet.h"
#include "core/global/ModuleGlobal.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Db;
class Statement;

// The working project database (SQLite in memory) and every function that
// reads or writes it. Values always travel as bound parameters; table,
// column and ORDER BY names are checked against the schema.
namespace ModuleDatabase {

enum DatabaseType { DatabaseTypeInMemory = 1 };

extern bool dba_mIsConnected;
// The working database; nullptr before the first dba_InitDB.
Db* myDB();

// Replaces the working database by a new, empty one in memory.
bool dba_InitDB(DatabaseType type = DatabaseTypeInMemory);
void dbaCreateTable(const QString& tableName, const QString& columnList);
void dbaCreateTables();

// Writes.
bool dbaAddRow(const QString& table, const DatabaseRow& row);
bool dbaRemoveRow(const QString& table, const QString& column, const QVariant& value);
bool dbaRemoveMultipleRows(const QString& table, const QString& column, const QVariant& value);
// A whole SELECT with ? placeholders; every selected row is removed.
bool dbaRemoveMultipleRowsSQL(const QString& selectStatement, const QVariantList& params = {});
void RemoveAllRows(const QString& table, const QString& column, const QVariant& value);
void RemoveAllRowsAllTables();
bool NullAllDBRowsForColumn(const QString& table, const QString& column);
bool dbaUpdateMarkerDBRecord(qint64 markerId, qint64 page, qint64 executor, qint64 sequence,
                             const QString& sequenceName, qint64 cue);
// The export numbers of one marker, and whether they were written.
struct MarkerExportNumbers {
    qint64 markerId = 0;
    qint64 page = 0;
    qint64 executor = 0;
    qint64 sequence = 0;
    QString sequenceName;
    qint64 cue = 0;
    bool written = false;
};
// dbaUpdateMarkerDBRecord for many markers with one statement. They are
// written in order of marker ID, the order the rows are stored in, however
// they are given; each failure is reported as the single update reports it
// and leaves that record's `written` false. The number of records written.
qsizetype dbaUpdateMarkerDBRecords(std::vector<MarkerExportNumbers>& records);
// A whole statement with ? placeholders. False (and reported) on a database error.
bool dbaUpdateSQL(const QString& statement, const QVariantList& params = {});
void dbaReportContents(const QString& table, const QString& column);

// Queries. A database error is shown as "Error: " + message and gives the
// empty result (nullptr for the row-set functions).
RowSetPtr dbaReturnRowSet(const QString& table, const QString& orderBy, const QString& column,
                          const QVariant& value);
std::optional<DatabaseRow> dbaReturnSingleRow(const QString& table, const QString& orderBy, const QString& column,
                                              const QVariant& value);
RowSetPtr dbaReturnRowSetSQL(const QString& selectStatement, const QVariantList& params = {});
RowSetPtr dbaReturnRowSetDISTINCTJOIN(bool onlyLoadedTrack);
// A whole SELECT with ? placeholders whose rows are read straight off the
// statement: `row` is called with the statement standing on each row in
// turn (a long list then makes no row set of QVariants). `row` must not run
// the same SELECT again. False on a database error, shown as for the other
// queries.
bool dbaForEachRowSQL(const QString& selectStatement, const QVariantList& params,
                      const std::function<void(const Statement&)>& row);
qint64 dbaReturnRowCount(const QString& table, const QString& column, const QVariant& value);
double dbaSingleDoubleQuery(const QString& table, const QString& column, const QVariant& value,
                            const QString& resultColumn, const QString& orderBy);
qint64 dbaSingleIntegerQuery(const QString& table, const QString& column, const QVariant& value,
                             const QString& resultColumn, const QString& orderBy);
QString dbaSingleStringQuery(const QString& table, const QString& column, const QVariant& value,
                             const QString& resultColumn, const QString& orderBy);
// The largest value of a column; whereCondition may hold ? placeholders.
qint64 dbaReturnMAXintegerValue(const QString& table, const QString& column, const QString& whereCondition,
                                const QVariantList& params = {});
double dbaReturnMAXDoubleValueFromRowSet(RowSet* rowSet, const QString& column);
qint64 dbaReturnLastCreatedIndexID(const QString& table);

// Project files.
// What a database's schema says about loading it as a project.
struct ProjectFileCheck {
    enum class Verdict {
        Loadable,
        // SQLite cannot read its schema: not a database, damaged, locked.
        Unreadable,
        // None of a project's tables.
        NoProjectTable,
        // A project's table name that is a view or a virtual table: loaded,
        // that table would come out empty, and a save would write the
        // emptied project over the file.
        NotATable,
    };
    Verdict verdict = Verdict::Loadable;
    // The file's tables in the order it lists them, known or not.
    QStringList tables;
    // SQLite's message (Unreadable), or what stands in a table's place
    // ("its MARKERS is a view", NotATable).
    QString detail;
    bool loadable() const { return verdict == Verdict::Loadable; }
    // The message the load shows for the verdict; empty when loadable.
    QString loadMessage() const;
};
// Whether the database `schemaName` on `db` is a project the load takes:
// SQLite reads its schema, it has at least one of the project's tables, and
// each of the project's table names there is an ordinary table. Reads the
// schema only, never a row, and changes nothing: it serves the load and a
// connection from openProjectFileReadOnly alike.
ProjectFileCheck checkProjectFile(Db& db, const QString& schemaName = QStringLiteral("main"));
// A project file on a connection of its own, read-only and trusting nothing
// in its schema (SQLITE_DBCONFIG_DEFENSIVE on, trusted_schema off), in any
// text encoding. Throws DbError when the file cannot be opened.
std::unique_ptr<Db> openProjectFileReadOnly(const QString& path);
// Why the file at path cannot be loaded as a project, in words for the user
// ("there is no such file", "it is a folder, not a project file", ...);
// empty when the load can open it. Refuses what the load refuses, on a
// connection of its own: the file's schema, then every row the load would
// copy (a damaged page is met only there). The working database is not
// touched.
QString projectFileProblem(const QString& path);
// The one message that tells the user a file cannot be opened, naming it:
// "Cannot open "<path>": <problem>."
QString cannotOpenMessage(const QString& path, const QString& problem);
// Copies the project file globalDbFile into the working tables. Returns
// false when the file could not be read; the caller abandons the open.
bool dbaLoadFromFile();
// isBackup false: Save to globalDbFile; the undo stack is emptied once the
// file is written, and kept when the save fails.
// isBackup true: a timestamped backup copy placed by the preferences.
bool dbaBackupToFile(bool isBackup);
// The backup file name for the project name and a local date and time.
QString backupFileName(const QString& projectName, const QDateTime& when);
// What a copy of the working database is for; its failure message says so.
enum class DatabaseFileKind { ProjectSave, Backup };
// Copies the working database into a file (a project save leaves the undo
// snapshots out): a temporary file beside the target, renamed over it once
// complete. Reports (naming the target) and returns false on failure.
bool writeDatabaseFile(const QString& targetPath, DatabaseFileKind kind = DatabaseFileKind::Backup);

// Marker types: defaults and lookups.
void dbaCreateDefaultMarkerTypes();
void dbaCreateMarkerType(qint64 sortingNumber, const QString& name, const QString& colorName,
                         const QString& shapeName, qint64 visibility, qint64 editable, qint64 syncMode,
                         bool assignShortcut);
ModuleGlobal::Color dbaMarkerColorLookup(qint64 markerTypeId);
ModuleGlobal::Color dbaMarkerColorLookupTouchbar(qint64 markerTypeId);
QString dbaMarkerShapeLookup(qint64 markerTypeId);
QString dbaMarkerTypeNameLookup(qint64 markerTypeId);
qint64 dbaMarkerTrackIDLookup(qint64 markerId);
QString dbaMarkerTrackNameLookup(qint64 trackId);
// The palette colour of a stored name (letter case ignored); black otherwise.
ModuleGlobal::Color paletteColorOrBlack(const QString& name);

// Grows with every change to the working database, whoever made it (rows
// written through any statement, a new database). Caches over the working
// database compare it to know when to drop what they hold.
quint64 dataVersion();

} // namespace ModuleDatabase
