/*
 * Owns the single in-memory SQLite database and carries out the reads and writes on it. dba_InitDB
 * has to succeed first, then dbaCreateTables, before rows can be stored. Table and column names
 * given to the row functions are checked against Schema and joined into the SQL text, as SQLite
 * cannot bind names, while values are bound as parameters. The helpers report trouble by throwing
 * DbError; the public functions catch it, show or log it, and return a neutral value such as
 * false, 0 or null. Writes also raise the flags that tell the rest of the program there is
 * something to save.
 */
#include "core/database/ModuleDatabase.h"

#include "core/database/Schema.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>

namespace ModuleDatabase {

bool dba_mIsConnected = false;

namespace {

std::unique_ptr<Db> gDb;
// Counts the databases opened so far and forms the upper bits of dataVersion().
quint64 gGeneration = 0;

// Throws instead of returning null, so it has to be called where a DbError is caught further up.
Db& database() {
    if (!gDb)
        throw DbError(QStringLiteral("the working database is not open"));
    return *gDb;
}

// Callers build their SQL from the name in the returned entry, not from the text they were given.
const Schema::Table& requireTable(const QString& name) {
    const Schema::Table* t = Schema::findTable(name);
    if (!t)
        throw DbError(QStringLiteral("no such table: ") + name);
    return *t;
}

QString requireColumn(const Schema::Table& table, const QString& column) {
    const QString c = Schema::canonicalColumn(table, column);
    if (c.isEmpty())
        throw DbError(QStringLiteral("no such column: ") + column);
    return c;
}

// An ORDER BY clause cannot be a bound parameter, so its text must pass the schema check before it
// joins the statement.
QString requireOrderBy(const Schema::Table& table, const QString& orderBy) {
    const QString checked = Schema::checkedOrderBy(table, orderBy);
    if (checked.isEmpty())
        throw DbError(QStringLiteral("cannot order by: ") + orderBy);
    return checked;
}

// "SELECT * FROM T[ WHERE C = ?][ ORDER BY O]"; params receives the value.
QString buildSelect(const Schema::Table& t, const QString& column, const QVariant& value, const QString& orderBy,
                    bool whereAlways, QVariantList& params, const QString& what = QStringLiteral("*")) {
    QString sql = QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + t.name;
    // With whereAlways an empty column is an error; without it an empty column drops the condition
    // and the statement covers the whole table. The text in `what` is not checked here, so callers
    // pass a fixed expression or a column that has been through requireColumn.
    if (whereAlways || !column.isEmpty()) {
        if (column.isEmpty())
            throw DbError(QStringLiteral("near \"=\": syntax error"));
        sql += QStringLiteral(" WHERE ") + requireColumn(t, column) + QStringLiteral(" = ?");
        // An invalid value is replaced by an empty QString, so params still holds one value for
        // the one placeholder.
        params << (value.isValid() ? value : QVariant(QString()));
    }
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + requireOrderBy(t, orderBy);
    return sql;
}

RowSetPtr runSelect(const QString& sql, const QVariantList& params, const QString& table) {
    // The table name has no part in the SQL; it is only handed to the RowSet, and is empty when
    // the rows belong to no single known table.
    Statement st = database().cached(sql);
    st.bindAll(params);
    return RowSet::fromStatement(database(), st, table);
}

void showQueryError(const DbError& e) { ModuleGlobal::MessageBoxPro(QStringLiteral("Error: ") + e.message()); }
void showStandardDbError(const DbError& e) {
    Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
}

// The table a whole SELECT reads from (its first FROM), checked against the schema.
const Schema::Table& tableOfSelect(const QString& select) {
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The first FROM decides: "SELECT * FROM MARKERS WHERE ID IN (SELECT ...)" gives MARKERS. A
    // subselect placed before the main FROM would be taken instead, so statements passed in must
    // name their own table first.
    const auto m = from.match(select);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("no table in statement"));
    return requireTable(m.captured(1));
}

// Removes the rows whose IDs a selection gives, in one savepoint.
void removeIds(const Schema::Table& t, const QList<qint64>& ids) {
    if (ids.isEmpty())
        return;
    // The commit is reached only after each delete has run, because a failing one throws past it.
    // An ID listed twice does no harm: the second delete matches no row.
    Transaction tx(database());
    Statement del = database().cached(QStringLiteral("DELETE FROM ") + t.name + QStringLiteral(" WHERE ID = ?"));
    for (qint64 id : ids) {
        del.bind(1, QVariant(id));
        del.exec();
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // ID depends on this.
        del.reset();
    }
    tx.commit();
}

// Collects the whole list before returning, so the deletes that follow do not change a table while
// it is still being read. The selection must have the ID as its first column.
QList<qint64> selectIds(const QString& sql, const QVariantList& params) {
    Statement st = database().cached(sql);
    st.bindAll(params);
    QList<qint64> ids;
    while (st.step())
        ids << st.int64(0);
    return ids;
}

} // namespace

// The pointer stays owned here. It is null until a database is open, and one obtained earlier must
// not be used after another dba_InitDB call.
Db* myDB() { return gDb.get(); }

quint64 dataVersion() {
    // The generation changes with every new database; total changes with every row written.
    const quint64 changes = gDb ? static_cast<quint64>(sqlite3_total_changes64(gDb->handle())) : 0;
    // SQLite's counter starts again at 0 with each connection, so the generation keeps two
    // databases with equal counts apart. Generation 2 with 5 changed rows gives 2 * 2^40 + 5 =
    // 2199023255557. The parts stay separate while the count is below 2^40.
    return (gGeneration << 40) + changes;
}

// Replaces the working database with an empty one, without tables, whatever type is asked for. The
// content of the former database is lost even if opening the new one fails.
bool dba_InitDB(DatabaseType type) {
    Q_UNUSED(type);
    try {
        gDb.reset();
        gDb = Db::openInMemory();
        ++gGeneration;
        dba_mIsConnected = true;
        return true;
    } catch (const DbError& e) {
        // gDb was reset before the attempt, so the flag and the pointer agree that nothing is
        // open.
        dba_mIsConnected = false;
        ModuleGlobal::log(e.message());
        return false;
    }
}

// The name and column list enter the SQL as they are, so they must come from the schema or be just
// as well formed. ID as INTEGER PRIMARY KEY is SQLite's row number, which is filled in when an
// insert leaves it out. Failure is only logged; the caller gets no result.
void dbaCreateTable(const QString& tableName, const QString& columnList) {
    const QString sql =
        QStringLiteral("CREATE TABLE ") + tableName + QStringLiteral(" (ID INTEGER PRIMARY KEY, ") + columnList + ");";
    ModuleGlobal::log(QStringLiteral("sql = ") + sql);
    if (!dba_mIsConnected || !gDb) {
        Services::messages().standardMessageBox(QStringLiteral("Connect to the database first."));
        return;
    }
    try {
        gDb->execute(sql);
        ModuleGlobal::log(tableName + QStringLiteral(" table created successfully."));
    } catch (const DbError& e) {
        ModuleGlobal::log(QStringLiteral("DB Error: ") + e.message());
    }
}

// A table that fails does not stop the ones after it.
void dbaCreateTables() {
    for (const Schema::Table& t : Schema::tables())
        dbaCreateTable(t.name, t.columnList);
}

// ---- writes ----

bool dbaAddRow(const QString& table, const DatabaseRow& row) {
    if (!dba_mIsConnected || !gDb) {
        Services::messages().messageDialog(QStringLiteral("Create the database and create the table first."));
        return false;
    }
    try {
        const Schema::Table& t = requireTable(table);
        QStringList names;
        QStringList marks;
        QVariantList values;
        // The three lists grow together, so the nth mark belongs to the nth column and value. Two
        // columns A and B give "(A, B) VALUES (?, ?)".
        for (const auto& [name, value] : row.columns()) {
            names << requireColumn(t, name);
            marks << QStringLiteral("?");
            values << value;
        }
        // SQLite does not accept an empty column list, so a row without columns needs the DEFAULT
        // VALUES form.
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" (") +
                                      names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                      marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        Statement st = gDb->cached(sql);
        st.bindAll(values);
        st.exec();
        ModuleGlobal::AutoBackupChangesToSave = true;
        return true;
    } catch (const DbError& e) {
        Services::messages().messageDialog(QStringLiteral("DB Error: ") + e.message());
        return false;
    }
}

namespace {
// Removes the rows whose column holds value; with exactlyOne only when
// exactly one row does (false otherwise, nothing removed).
bool removeMatchingRows(const QString& table, const QString& column, const QVariant& value, bool exactlyOne) {
    try {
        const Schema::Table& t = requireTable(table);
        QVariantList params;
        // An empty column selects every row: dbaRemoveMultipleRows then empties the table, while
        // dbaRemoveRow goes ahead only if the table holds exactly one row.
        const QString sql = buildSelect(t, column, value, QString(), false, params, QStringLiteral("ID"));
        const QList<qint64> ids = selectIds(sql, params);
        // This refusal shows no message, so false alone does not mean that the user has been told.
        if (exactlyOne && ids.size() != 1)
            return false;
        removeIds(t, ids);
        // Reached also when nothing matched: removing zero rows counts as success for
        // dbaRemoveMultipleRows.
        ModuleGlobal::AutoBackupChangesToSave = true;
        return true;
    } catch (const DbError& e) {
        showStandardDbError(e);
        return false;
    }
}
} // namespace

bool dbaRemoveRow(const QString& table, const QString& column, const QVariant& value) {
    return removeMatchingRows(table, column, value, true);
}

bool dbaRemoveMultipleRows(const QString& table, const QString& column, const QVariant& value) {
    return removeMatchingRows(table, column, value, false);
}

// Deletes from the table after the first FROM the rows whose IDs the statement returns. In a
// selection over several tables the ID column must therefore be the one of that table.
bool dbaRemoveMultipleRowsSQL(const QString& selectStatement, const QVariantList& params) {
    try {
        const Schema::Table& t = tableOfSelect(selectStatement);
        RowSetPtr rows = runSelect(selectStatement, params, t.name);
        const int idIndex = rows->columnIndex(QStringLiteral("ID"));
        if (idIndex < 0)
            throw DbError(QStringLiteral("the selection has no ID column"));
        QList<qint64> ids;
        // The IDs are gathered first and deleted afterwards by removeIds, in one transaction.
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
            ids << DbValue::toInt64(rows->columnAt(idIndex));
        removeIds(t, ids);
        ModuleGlobal::AutoBackupChangesToSave = true;
        return true;
    } catch (const DbError& e) {
        showStandardDbError(e);
        return false;
    }
}

void RemoveAllRows(const QString& table, const QString& column, const QVariant& value) {
    // The condition applies only if both the column and the value's text are non-empty; otherwise
    // the whole table is emptied. A number 0 has the text "0" and so still counts as a condition.
    const bool withCondition = !column.isEmpty() && !value.toString().isEmpty();
    // This text is only logged; the statement that runs is a DELETE with the value bound.
    SystemLog::info(QStringLiteral("removeAllRows SQL = SELECT * FROM ") + table +
                    (withCondition ? QStringLiteral(" WHERE ") + column + QStringLiteral(" = '") + value.toString() +
                                         QStringLiteral("'")
                                   : QString()));
    try {
        const Schema::Table& t = requireTable(table);
        if (withCondition) {
            Transaction tx(database());
            Statement st = database().cached(QStringLiteral("DELETE FROM ") + t.name + QStringLiteral(" WHERE ") +
                                             requireColumn(t, column) + QStringLiteral(" = ?"));
            st.bind(1, value);
            st.exec();
            tx.commit();
        } else {
            database().cached(QStringLiteral("DELETE FROM ") + t.name).exec();
        }
    } catch (const DbError& e) {
        showStandardDbError(e);
    }
    // Set on failure too, as the catch above falls through to here.
    ModuleGlobal::AutoBackupChangesToSave = true;
}

void RemoveAllRowsAllTables() {
    try {
        Statement st = database().prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        // The names are read to the end before any row is deleted. The filter leaves out SQLite's
        // internal tables.
        QStringList names;
        while (st.step())
            names << st.text(0);
        if (names.isEmpty())
            ModuleGlobal::MessageBoxPro(QStringLiteral("This database has no tables."));
        // Encloses the deletes of all tables. RemoveAllRows catches its own DbError, so a table
        // that fails shows a message and the others are still emptied and committed.
        Transaction tx(database());
        for (const QString& name : std::as_const(names)) {
            SystemLog::info(QStringLiteral("table name to load = ") + name);
            // The version table keeps its rows; the two empty arguments ask for the whole table.
            if (name != QLatin1String(Schema::DB_VERSION))
                RemoveAllRows(name, QString(), QString());
        }
        tx.commit();
    } catch (const DbError& e) {
        showStandardDbError(e);
    }
    ModuleGlobal::AutoBackupChangesToSave = true;
}

// There is no condition, so the column is cleared in every row. The rows stay, and the typed reads
// then give 0 or empty text for it.
bool NullAllDBRowsForColumn(const QString& table, const QString& column) {
    SystemLog::info(QStringLiteral("UpdateAllDBRowsForColumn ") + table + QStringLiteral(" : ") + column);
    try {
        const Schema::Table& t = requireTable(table);
        Statement st = database().cached(QStringLiteral("UPDATE ") + t.name + QStringLiteral(" SET ") +
                                         requireColumn(t, column) + QStringLiteral(" = NULL"));
        st.exec();
    } catch (const DbError& e) {
        showStandardDbError(e);
        return false;
    }
    ModuleGlobal::AutoBackupChangesToSave = true;
    return true;
}

bool dbaUpdateMarkerDBRecord(qint64 markerId, qint64 page, qint64 executor, qint64 sequence,
                             const QString& sequenceName, qint64 cue) {
    // The order of the values must follow the fields of MarkerExportNumbers. The `written` mark is
    // lost with the local vector, so the count of 1 stands in for it.
    std::vector<MarkerExportNumbers> one{{markerId, page, executor, sequence, sequenceName, cue}};
    return dbaUpdateMarkerDBRecords(one) == 1;
}

// Writes each record by itself and returns how many succeeded. A record that succeeds gets
// `written` set to true; for one that fails it is left as it came in, so callers should pass it as
// false.
qsizetype dbaUpdateMarkerDBRecords(std::vector<MarkerExportNumbers>& records) {
    if (records.empty())
        return 0;
    // An export writes back every marker it numbered; visited in the
    // caller's order the rows are spread over the whole table, in ID order
    // each one is next to the one before.
    std::vector<qsizetype> order(records.size());
    // Positions are sorted rather than records, so the caller's vector keeps its order. Marker IDs
    // 30, 10, 20 give the visiting order 1, 2, 0.
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Stable, so of two records for the same marker the later one in the caller's list is written
    // last and stays.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return records[a].markerId < records[b].markerId; });
    qsizetype writtenCount = 0;
    try {
        Db& db = database();
        Statement st = db.cached(QStringLiteral(
            "UPDATE MARKERS SET MARKER_EXPORT_PAGE = ?, MARKER_EXPORT_EXEC_ID = ?, MARKER_EXPORT_SEQ_ID = ?, "
            "MARKER_EXPORT_CUE_ID = ?, MARKER_EXPORT_SEQ_NAME = ? WHERE ID = ?"));
        // Bound without going through QVariant; a name repeats on all the
        // markers of its sequence and is converted once per run of them.
        sqlite3_stmt* h = st.handle();
        QString lastName;
        QByteArray name;
        // A first record with an empty name equals the initial lastName; the flag makes sure it is
        // converted all the same.
        bool nameConverted = false;
        for (const qsizetype i : order) {
            MarkerExportNumbers& r = records[i];
            try {
                if (!nameConverted || r.sequenceName != lastName) {
                    lastName = r.sequenceName;
                    name = lastName.toUtf8();
                    nameConverted = true;
                }
                // Needed before binding again, and it also clears the statement after a record
                // that failed. Its result is not checked, since it only repeats the error of the
                // previous run.
                sqlite3_reset(h);
                // The numbers follow the placeholders in the SQL, where the cue is 4 and the name
                // 5, unlike the order in the record. SQLITE_TRANSIENT makes SQLite copy the text,
                // so `name` may change for the next record.
                if (sqlite3_bind_int64(h, 1, r.page) != SQLITE_OK || sqlite3_bind_int64(h, 2, r.executor) != SQLITE_OK ||
                    sqlite3_bind_int64(h, 3, r.sequence) != SQLITE_OK || sqlite3_bind_int64(h, 4, r.cue) != SQLITE_OK ||
                    sqlite3_bind_text64(h, 5, name.constData(), static_cast<sqlite3_uint64>(name.size()),
                                        SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK ||
                    sqlite3_bind_int64(h, 6, r.markerId) != SQLITE_OK)
                    throw DbError(db.errorMessage());
                st.exec();
                // An UPDATE that matches no row is no error to SQLite, so a missing marker shows
                // only in the change count.
                if (db.changes() != 1)
                    throw DbError(QStringLiteral("no marker with ID ") + QString::number(r.markerId));
                r.written = true;
                ++writtenCount;
            } catch (const DbError& e) {
                // Caught inside the loop, so one bad record shows its message and the rest are
                // still written.
                showStandardDbError(e);
            }
        }
    } catch (const DbError& e) {
        // No database, or the statement could not be prepared: nothing
        // written, and said once.
        showStandardDbError(e);
    }
    // Both flags are set even if no record was written; only an empty list returns before this.
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    return writtenCount;
}

// Runs a complete statement as given, without a schema check, so values belong in params and not
// in the text.
bool dbaUpdateSQL(const QString& statement, const QVariantList& params) {
    if (!dba_mIsConnected || !gDb) {
        Services::messages().messageDialog(QStringLiteral("Connect to the database first."));
        App().SaveNeeded = true;
        ModuleGlobal::AutoBackupChangesToSave = true;
        return false;
    }
    try {
        Statement st = gDb->cached(statement);
        st.bindAll(params);
        st.exec();
        ModuleGlobal::log(statement + QStringLiteral(" updated successfully."));
    } catch (const DbError& e) {
        // A failing statement shows no message box and leaves the save flags alone; callers learn
        // of it only from the result.
        ModuleGlobal::log(QStringLiteral("DB Error: ") + e.message());
        SystemLog::warning(QStringLiteral("DB Error: ") + e.message());
        return false;
    }
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
    return true;
}

void dbaReportContents(const QString& table, const QString& column) {
    if (App().StageCode != 0)
        return; // its lines only reach the development log
    try {
        const Schema::Table& t = requireTable(table);
        RowSetPtr rows = runSelect(QStringLiteral("SELECT * FROM ") + t.name, {}, t.name);
        // Relies on a new RowSet standing on its first row, as there is no moveFirst here.
        for (; !rows->afterLastRow(); rows->moveNext())
            ModuleGlobal::log(QStringLiteral("DB Report: ") + table + QLatin1Char(' ') + column + QLatin1Char(' ') +
                              rows->stringColumn(column));
    } catch (const DbError& e) {
        showQueryError(e);
    }
}

// ---- queries ----

RowSetPtr dbaReturnRowSet(const QString& table, const QString& orderBy, const QString& column,
                          const QVariant& value) {
    // Null means the query failed, while a query that matches nothing gives an empty set. With an
    // empty column every row is returned.
    try {
        const Schema::Table& t = requireTable(table);
        QVariantList params;
        const QString sql = buildSelect(t, column, value, orderBy, false, params);
        return runSelect(sql, params, t.name);
    } catch (const DbError& e) {
        showQueryError(e);
        return nullptr;
    }
}

std::optional<DatabaseRow> dbaReturnSingleRow(const QString& table, const QString& orderBy, const QString& column,
                                              const QVariant& value) {
    RowSetPtr rows = dbaReturnRowSet(table, orderBy, column, value);
    // A failed query and one without rows both end here. If several rows match, orderBy decides
    // which one is returned.
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->currentRow();
}

RowSetPtr dbaReturnRowSetSQL(const QString& selectStatement, const QVariantList& params) {
    try {
        QString table;
        // A table name is found only for a plain "SELECT *" with no JOIN anywhere after the table.
        // "SELECT * FROM MARKERS WHERE ID = ?" gives MARKERS; a list of columns or a join gives
        // none. The query runs either way, with an empty table name in the second case.
        if (const Schema::Table* t = Schema::findTable(
                [&] {
                    static const QRegularExpression single(
                        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\b(?![\\s\\S]*\\bJOIN\\b)"),
                        QRegularExpression::CaseInsensitiveOption);
                    const auto m = single.match(selectStatement);
                    return m.hasMatch() ? m.captured(1) : QString();
                }()))
            table = t->name;
        return runSelect(selectStatement, params, table);
    } catch (const DbError& e) {
        showQueryError(e);
        return nullptr;
    }
}

// Hands each row to the callback while the statement stands on it, so values must be read during
// the call. False can come after some rows were already handled, and a DbError thrown by the
// callback also ends the loop here.
bool dbaForEachRowSQL(const QString& selectStatement, const QVariantList& params,
                      const std::function<void(const Statement&)>& row) {
    try {
        Statement st = database().cached(selectStatement);
        st.bindAll(params);
        while (st.step())
            row(st);
        return true;
    } catch (const DbError& e) {
        showQueryError(e);
        return false;
    }
}

RowSetPtr dbaReturnRowSetDISTINCTJOIN(bool onlyLoadedTrack) {
    // The inner join leaves out types that no marker uses, and DISTINCT gives each remaining
    // combination once, however many markers share it.
    QString sql = QStringLiteral(
        "SELECT DISTINCT MARKER_TYPE_INDEX_LOOKUP, MARKER_TYPE_NAME, MARKER_TYPE_COLOR, MARKER_TYPE_SHAPE, "
        "MARKER_TYPE_VISABILITY FROM MARKERS INNER JOIN MARKER_TYPES ON MARKERS.MARKER_TYPE_INDEX_LOOKUP = "
        "MARKER_TYPES.ID WHERE MARKER_TYPE_VISABILITY = ?");
    QVariantList params{QVariant(QStringLiteral("1"))};
    const IMainWindowView& view = Services::mainWindow();
    // If no track is loaded the restriction is dropped and the markers of all tracks count.
    if (onlyLoadedTrack && view.hasLoadedTrack()) {
        sql += QStringLiteral(" AND TRACK_LIST_INDEX_LOOKUP = ?");
        params << QVariant(QString::number(view.loadedTrackId()));
    }
    try {
        return runSelect(sql, params, QString());
    } catch (const DbError& e) {
        showQueryError(e);
        return nullptr;
    }
}

// An empty column counts the whole table. 0 is also the answer after a failed query.
qint64 dbaReturnRowCount(const QString& table, const QString& column, const QVariant& value) {
    try {
        const Schema::Table& t = requireTable(table);
        QVariantList params;
        const QString sql = buildSelect(t, column, value, QString(), false, params, QStringLiteral("count(*)"));
        Statement st = database().cached(sql);
        st.bindAll(params);
        return st.step() ? st.int64(0) : 0;
    } catch (const DbError& e) {
        showQueryError(e);
        return 0;
    }
}

namespace {
// The first matching row's result column, or an invalid QVariant.
QVariant singleValue(const QString& table, const QString& column, const QVariant& value, const QString& resultColumn,
                     const QString& orderBy) {
    const Schema::Table& t = requireTable(table);
    QVariantList params;
    const QString result = requireColumn(t, resultColumn);
    // whereAlways is true, so a missing column name raises an error instead of quietly returning a
    // value from the table's first row.
    QString sql = buildSelect(t, column, value, orderBy, true, params, result);
    // Follows ORDER BY, so the rows are sorted before the first is taken.
    sql += QStringLiteral(" LIMIT 1");
    Statement st = database().cached(sql);
    st.bindAll(params);
    return st.step() ? st.value(0) : QVariant();
}

// singleValue() converted by `convert`; a failed query is shown and gives
// the type's empty value.
template <typename T>
T singleValueAs(T (*convert)(const QVariant&), const QString& table, const QString& column, const QVariant& value,
                const QString& resultColumn, const QString& orderBy) {
    try {
        // T follows from the converter passed in, and its parameter type selects the DbValue
        // overload that takes one QVariant. No matching row gives an invalid QVariant, which is
        // read like NULL.
        return convert(singleValue(table, column, value, resultColumn, orderBy));
    } catch (const DbError& e) {
        showQueryError(e);
        return T{};
    }
}
} // namespace

double dbaSingleDoubleQuery(const QString& table, const QString& column, const QVariant& value,
                            const QString& resultColumn, const QString& orderBy) {
    return singleValueAs(DbValue::toDouble, table, column, value, resultColumn, orderBy);
}

// A result of 0 can be a stored 0, a NULL, no matching row or a failed query; callers that must
// know the difference need dbaReturnSingleRow or a row set.
qint64 dbaSingleIntegerQuery(const QString& table, const QString& column, const QVariant& value,
                             const QString& resultColumn, const QString& orderBy) {
    return singleValueAs(DbValue::toInt64, table, column, value, resultColumn, orderBy);
}

QString dbaSingleStringQuery(const QString& table, const QString& column, const QVariant& value,
                             const QString& resultColumn, const QString& orderBy) {
    return singleValueAs(DbValue::toText, table, column, value, resultColumn, orderBy);
}

qint64 dbaReturnMAXintegerValue(const QString& table, const QString& column, const QString& whereCondition,
                                const QVariantList& params) {
    try {
        const Schema::Table& t = requireTable(table);
        const QString c = requireColumn(t, column);
        // With a single max(), SQLite takes the plain column from the row that holds the maximum,
        // so column 0 is the largest value: 3, 9 and 5 give 9. If no row matches there is still
        // one result row, of NULLs, which reads as 0.
        QString sql = QStringLiteral("SELECT ") + c + QStringLiteral(", max(") + c + QStringLiteral(") FROM ") + t.name;
        // The condition is joined in unchecked; its values should be placeholders filled from
        // params.
        if (!whereCondition.isEmpty())
            sql += QStringLiteral(" WHERE ") + whereCondition;
        Statement st = database().cached(sql);
        st.bindAll(params);
        return st.step() ? DbValue::toInt64(st.value(0)) : 0;
    } catch (const DbError& e) {
        showQueryError(e);
        return 0;
    }
}

// The search starts from 0.0, so values of -3 and -1 give 0.0, not -1. The set is left past its
// last row, and a caller that reads on must move it back.
double dbaReturnMAXDoubleValueFromRowSet(RowSet* rowSet, const QString& column) {
    if (!rowSet)
        return 0.0;
    double maximum = 0.0;
    for (rowSet->moveFirst(); !rowSet->afterLastRow(); rowSet->moveNext()) {
        const double v = rowSet->doubleColumn(column);
        if (v > maximum)
            maximum = v;
    }
    return maximum;
}

// Finds the highest ID present, which is the newest row only while that row exists: after adding 8
// and deleting it the answer is 7 if that is the next highest. An empty table gives NULL, read as
// 0.
qint64 dbaReturnLastCreatedIndexID(const QString& table) {
    try {
        const Schema::Table& t = requireTable(table);
        Statement st = database().cached(QStringLiteral("SELECT max(ID) FROM ") + t.name);
        return st.step() ? st.int64(0) : 0;
    } catch (const DbError& e) {
        showQueryError(e);
        return 0;
    }
}

} // namespace ModuleDatabase
