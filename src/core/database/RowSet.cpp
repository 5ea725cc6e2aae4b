/*
 * Keeps a query's result in memory and writes changes to single rows back to the database.
 * fromStatement copies the column names and rows out of a statement, and the reading methods then
 * work on that copy at the current row. setColumn changes the copy and notes the column's name,
 * and saveRow turns the noted names into one UPDATE by ID. Save before moving to another row: the
 * notes carry no row index, so saveRow takes its values from whichever row is then current.
 */
#include "core/database/RowSet.h"

#include "core/database/Schema.h"
#include "core/database/Sqlite.h"

std::shared_ptr<RowSet> RowSet::fromStatement(Db& db, Statement& statement, const QString& table) {
    auto set = std::make_shared<RowSet>();
    // Only the pointer is kept, so the Db has to outlive any later saveRow or removeRow.
    set->mDb = &db;
    set->mTable = table;
    const int n = statement.columnCount();
    for (int i = 0; i < n; ++i)
        set->mColumns << statement.columnName(i);
    while (statement.step()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = statement.value(i);
        set->mRows.append(std::move(row));
    }
    return set;
}

// Of two columns with the same name the first wins. The -1 for an unknown name makes columnAt
// return an invalid QVariant, so the name reads like a NULL.
int RowSet::columnIndex(const QString& name) const {
    for (int i = 0; i < mColumns.size(); ++i)
        if (mColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::columnAt(int index) const {
    if (afterLastRow() || index < 0 || index >= mColumns.size())
        return {};
    return mRows[mCurrent][index];
}

QVariant RowSet::column(const QString& name) const { return columnAt(columnIndex(name)); }

DatabaseRow RowSet::currentRow() const {
    DatabaseRow row;
    for (int i = 0; i < mColumns.size(); ++i)
        row.setColumn(mColumns[i], columnAt(i));
    return row;
}

// Forgets which columns were changed but does not restore their earlier values.
void RowSet::editRow() { mEdited.clear(); }

void RowSet::setColumn(const QString& name, const QVariant& value) {
    const int i = columnIndex(name);
    if (i < 0 || afterLastRow())
        throw DbError(QStringLiteral("no such column: ") + name);
    mRows[mCurrent][i] = value;
    if (!mEdited.contains(mColumns[i]))
        mEdited << mColumns[i];
}

void RowSet::saveRow() {
    const Schema::Table* table = Schema::findTable(mTable);
    const int idIndex = columnIndex(QStringLiteral("ID"));
    if (!mDb || !table || idIndex < 0 || afterLastRow())
        throw DbError(QStringLiteral("the row cannot be saved"));
    if (mEdited.isEmpty())
        return;
    QStringList assignments;
    QVariantList values;
    for (const QString& name : std::as_const(mEdited)) {
        // Column names cannot be bound as parameters, so only the schema's own spelling goes into
        // the SQL text. Edits to NOTE and then FADE of MARKERS give "UPDATE MARKERS SET NOTE = ?,
        // FADE = ? WHERE ID = ?", with the ID bound last.
        const QString column = Schema::canonicalColumn(*table, name);
        if (column.isEmpty())
            throw DbError(QStringLiteral("no such column: ") + name);
        assignments << column + QStringLiteral(" = ?");
        values << mRows[mCurrent][columnIndex(name)];
    }
    values << mRows[mCurrent][idIndex];
    Statement st = mDb->cached(QStringLiteral("UPDATE ") + table->name + QStringLiteral(" SET ") +
                               assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = ?"));
    st.bindAll(values);
    st.exec();
    mEdited.clear();
}

void RowSet::removeRow() {
    const Schema::Table* table = Schema::findTable(mTable);
    const int idIndex = columnIndex(QStringLiteral("ID"));
    if (!mDb || !table || idIndex < 0 || afterLastRow())
        throw DbError(QStringLiteral("the row cannot be removed"));
    Statement st = mDb->cached(QStringLiteral("DELETE FROM ") + table->name + QStringLiteral(" WHERE ID = ?"));
    st.bind(1, mRows[mCurrent][idIndex]);
    st.exec();
}
