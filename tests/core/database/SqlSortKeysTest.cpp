// Rows sorted here must come out exactly as SQLite's own ORDER BY gives
// them, and the first row of a group must be the one its GROUP BY shows:
// checked against the database itself over values of every storage class.
#include "core/database/SqlSortKeys.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <numeric>
#include <vector>

namespace {

class Table {
public:
    Table() {
        sqlite3_open(":memory:", &mDb);
        // No declared types: every value keeps the storage class it was given.
        run("CREATE TABLE T (ID INTEGER PRIMARY KEY, A, B)");
    }
    ~Table() { sqlite3_close(mDb); }
    void run(const char* sql) { ASSERT_EQ(sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The IDs a query's first column gives, in order.
    std::vector<qint64> ids(const char* sql) {
        std::vector<qint64> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDb, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    // The rows' IDs and their keys (the columns after the ID), read in ID order.
    SqlSortKeys keys(const char* columns, int count, std::vector<qint64>* rowIds) {
        SqlSortKeys keys(count);
        const QByteArray sql = QByteArray("SELECT ID, ") + columns + " FROM T ORDER BY ID";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDb, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            keys.appendRow(st, 1);
            rowIds->push_back(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
        return keys;
    }

private:
    sqlite3* mDb = nullptr;
};

// Values of every class, with the cases where a careless comparison parts
// from SQLite's: integers against reals near 2^53 and 2^63, -0.0, texts
// whose UTF-8 order differs from their UTF-16 order (U+FF61 against
// U+10000), prefixes, empty text and blob, and texts that look like numbers.
const char* const kValues[] = {
    "NULL", "0", "-0.0", "0.0", "1", "1.0", "1.5", "-1", "-1.5", "2", "9007199254740992",
    "9007199254740993", "9007199254740992.0", "9223372036854775807", "9.3e18", "-9223372036854775808",
    "-9.3e18", "1e300", "-1e300", "''", "'a'", "'ab'", "'B'", "'1'", "'10'", "'2'",
    "char(65377)", "char(65536)", "char(233)", "x''", "x'00'", "x'0001'", "x'ff'",
};

void fill(Table& table) {
    // Every value several times over, in a scrambled order, with a second
    // key that ties often.
    int n = 0;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(kValues); ++i) {
            const size_t v = (i * 7 + size_t(round) * 5) % std::size(kValues);
            const QByteArray sql = QByteArray("INSERT INTO T (A, B) VALUES (") + kValues[v] + ", " +
                                   QByteArray::number(n++ % 4 == 0 ? 1 : 2) + ")";
            table.run(sql.constData());
        }
}

TEST(SqlSortKeys, SortsAsTheDatabaseOrdersEveryStorageClass) {
    Table table;
    fill(table);
    struct Case {
        const char* columns;
        int count;
        const char* orderBy;
    };
    const Case cases[] = {
        {"A", 1, "A"},
        {"B, A", 2, "B, A"},
        {"A, B", 2, "A, B"},
        // Only ties: the order read.
        {"B", 1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderBy);
        std::vector<qint64> rowIds;
        const SqlSortKeys keys = table.keys(c.columns, c.count, &rowIds);
        std::vector<qint64> sorted;
        for (const size_t r : keys.stableOrder())
            sorted.push_back(rowIds[r]);
        const QByteArray sql = QByteArray("SELECT ID FROM T ORDER BY ") + c.orderBy;
        EXPECT_EQ(sorted, table.ids(sql.constData()));
    }
}

TEST(SqlSortKeys, TheFirstRowOfAGroupIsTheOneTheDatabaseShows) {
    Table table;
    fill(table);
    for (const char* groupBy : {"A", "A, B"}) {
        SCOPED_TRACE(groupBy);
        const int count = QByteArray(groupBy).count(',') + 1;
        std::vector<qint64> rowIds;
        const SqlSortKeys keys = table.keys(groupBy, count, &rowIds);
        std::vector<int> columns(size_t(count), 0);
        std::iota(columns.begin(), columns.end(), 0);
        std::vector<qint64> shown;
        for (const size_t r : keys.firstOfEachGroup(columns))
            shown.push_back(rowIds[r]);
        // A bare column of a grouped query: its value comes from the row the
        // group shows.
        const QByteArray sql = QByteArray("SELECT ID FROM T GROUP BY ") + groupBy;
        EXPECT_EQ(shown, table.ids(sql.constData()));
    }
}

} // namespace
