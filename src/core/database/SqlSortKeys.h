#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

struct sqlite3_stmt;

// The sort keys of many rows, read from a statement's columns and compared
// the way SQLite's ORDER BY and GROUP BY compare stored values under the
// BINARY collation: NULL first, then numbers (integers and reals by their
// exact value), then texts by their UTF-8 bytes, then blobs by their bytes.
// It lets a large result be read in a known order and sorted here, keeping
// to the order the database would have given it.
class SqlSortKeys {
public:
    explicit SqlSortKeys(int keysPerRow) : mWidth(keysPerRow) {}

    void reserve(size_t rows) { mValues.reserve(rows * size_t(mWidth)); }
    // Appends the current row's columns [firstColumn, firstColumn + keysPerRow).
    void appendRow(sqlite3_stmt* statement, int firstColumn);
    size_t rowCount() const { return mWidth == 0 ? 0 : mValues.size() / size_t(mWidth); }
    int keysPerRow() const { return mWidth; }

    // <0, 0 or >0 as key `key` of row a sorts before, with or after that of row b.
    int compare(size_t a, size_t b, int key) const;
    // The same over keys [0, count), the first that differs deciding.
    int compareRows(size_t a, size_t b, int count) const;
    // The rows sorted by all their keys; rows with equal keys keep the order
    // they were read in, as the database's own sort keeps them.
    std::vector<size_t> stableOrder() const;
    // The rows that are equal in the given keys form a group: the first row
    // read of each group, in the order of the groups' keys.
    std::vector<size_t> firstOfEachGroup(const std::vector<int>& keys) const;

private:
    struct Value {
        int storage = 0;
        // Texts and blobs: the index of their bytes.
        int bytes = -1;
        qint64 integer = 0;
        double real = 0.0;
    };
    static int compareValues(const Value& a, const Value& b, const std::vector<QByteArray>& bytes);
    int mWidth;
    std::vector<Value> mValues;
    std::vector<QByteArray> mBytes;
};
