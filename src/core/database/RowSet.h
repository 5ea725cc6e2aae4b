#pragma once

#include "core/database/DatabaseRow.h"

#include <QStringList>
#include <QVector>
#include <memory>

class Db;
class Statement;

// The rows of one SELECT, read in advance, with a current row that starts at
// the first. A row set of a single table that holds its ID column can edit
// the current row in place and save it back, or remove it.
class RowSet {
public:
    RowSet() = default;
    // Reads every row of a statement that has been bound and not yet stepped.
    static std::shared_ptr<RowSet> fromStatement(Db& db, Statement& statement, const QString& table = {});

    int rowCount() const { return static_cast<int>(mRows.size()); }
    bool isEmpty() const { return mRows.isEmpty(); }
    bool afterLastRow() const { return mCurrent >= mRows.size(); }
    void moveFirst() { mCurrent = 0; }
    void moveNext() { ++mCurrent; }
    void moveLast() { mCurrent = mRows.isEmpty() ? 0 : mRows.size() - 1; }
    // Makes row `index` (from 0) the current row.
    void moveTo(int index) { mCurrent = index; }
    int currentIndex() const { return static_cast<int>(mCurrent); }

    const QStringList& columnNames() const { return mColumns; }
    int columnIndex(const QString& name) const;
    QVariant column(const QString& name) const;
    QVariant columnAt(int index) const;
    qint64 intColumn(const QString& name) const { return DbValue::toInt64(column(name)); }
    double doubleColumn(const QString& name) const { return DbValue::toDouble(column(name)); }
    QString stringColumn(const QString& name) const { return DbValue::toText(column(name)); }
    QByteArray blobColumn(const QString& name) const { return column(name).toByteArray(); }
    // The current row as a DatabaseRow.
    DatabaseRow currentRow() const;

    // In-place edit of the current row; saveRow writes the edited columns
    // back by ID and throws DbError on a database error.
    void editRow();
    void setColumn(const QString& name, const QVariant& value);
    void saveRow();
    // Removes the current row from its table; the row set keeps its rows.
    void removeRow();
    const QString& tableName() const { return mTable; }

private:
    Db* mDb = nullptr;
    QString mTable;
    QStringList mColumns;
    QVector<QVector<QVariant>> mRows;
    qsizetype mCurrent = 0;
    QStringList mEdited;
};

using RowSetPtr = std::shared_ptr<RowSet>;
