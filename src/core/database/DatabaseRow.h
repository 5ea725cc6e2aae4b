#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Typed reads that follow SQLite's own conversions: NULL reads as 0, 0.0 and
// the empty text; a real read as an integer is truncated; text is read by its
// numeric prefix.
class Statement;

namespace DbValue {
qint64 toInt64(const QVariant& v);
double toDouble(const QVariant& v);
QString toText(const QVariant& v);
// The same reads of a column of a statement's current row (from 0), with no
// QVariant made for a number or NULL; a column below 0 reads as NULL.
qint64 toInt64(const Statement& row, int column);
double toDouble(const Statement& row, int column);
QString toText(const Statement& row, int column);
// toText(row, column) == word, with no text made for a word in ASCII.
bool textIs(const Statement& row, int column, const QString& word);
} // namespace DbValue

// The columns of one row by name, in the order they were set.
class DatabaseRow {
public:
    void setColumn(const QString& name, const QVariant& value);
    void setIntegerColumn(const QString& name, qint64 value) { setColumn(name, QVariant(value)); }
    void setDoubleColumn(const QString& name, double value) { setColumn(name, QVariant(value)); }
    void setTextColumn(const QString& name, const QString& value) { setColumn(name, QVariant(value)); }
    void setBlobColumn(const QString& name, const QByteArray& value) { setColumn(name, QVariant(value)); }
    void setNullColumn(const QString& name) { setColumn(name, QVariant()); }

    bool hasColumn(const QString& name) const;
    QVariant column(const QString& name) const;
    qint64 intColumn(const QString& name) const { return DbValue::toInt64(column(name)); }
    double doubleColumn(const QString& name) const { return DbValue::toDouble(column(name)); }
    QString stringColumn(const QString& name) const { return DbValue::toText(column(name)); }
    QByteArray blobColumn(const QString& name) const { return column(name).toByteArray(); }

    const QList<QPair<QString, QVariant>>& columns() const { return mColumns; }
    bool isEmpty() const { return mColumns.isEmpty(); }

private:
    int indexOf(const QString& name) const;
    QList<QPair<QString, QVariant>> mColumns;
};
