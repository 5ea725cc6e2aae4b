/*
 * Copies sort keys out of SQLite rows and orders the rows in memory by row number. appendRow
 * stores each row's keys side by side in one flat array, with the contents of texts and blobs in a
 * second array that the keys point into by index. The sorting and grouping methods go through
 * compare, which finds the two keys and leaves the ordering to compareValues. Results are row
 * numbers counted from 0 in the order of the appendRow calls, so the caller has to keep its own
 * rows in that same order.
 */
#include "core/database/SqlSortKeys.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <sqlite3.h>

namespace {

// The classes in the order SQLite sorts them; integers and reals are one.
int rank(int storage) {
    switch (storage) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

template <typename T> int threeWay(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// An integer against a real by exact value, without rounding the integer
// to a double first (2^53 + 1 is larger than the real 2^53).
int compareIntegerToReal(qint64 i, double r) {
    // The bounds are -2^63 and 2^63, both exact as doubles. Reals outside them are settled here
    // because casting them to qint64 would be undefined.
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto truncated = static_cast<qint64>(r);
    if (i != truncated)
        return threeWay(i, truncated);
    // The whole parts are equal, so the fraction decides: 5 against 5.5 gives -1, and -5 against
    // -5.5 gives 1. The cast loses nothing, as i equals a value that came from a double.
    return threeWay(static_cast<double>(i), r);
}

int compareBytes(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common == 0 ? 0 : std::memcmp(a.constData(), b.constData(), size_t(common));
    // When the shared part is equal the shorter one sorts first: "ab" before "abc".
    return c != 0 ? threeWay(c, 0) : threeWay(a.size(), b.size());
}

} // namespace

// The statement must be standing on a row. Contents are copied, because SQLite's column pointers
// do not outlast the next step.
void SqlSortKeys::appendRow(sqlite3_stmt* statement, int firstColumn) {
    for (int k = 0; k < mWidth; ++k) {
        const int column = firstColumn + k;
        Value v;
        v.storage = sqlite3_column_type(statement, column);
        switch (v.storage) {
        case SQLITE_INTEGER:
            v.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            v.real = sqlite3_column_double(statement, column);
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            v.bytes = static_cast<int>(mBytes.size());
            // The length comes from SQLite and not from a terminator, so a text with a zero byte
            // inside is kept whole.
            mBytes.emplace_back(text ? text : "", sqlite3_column_bytes(statement, column));
            break;
        }
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            v.bytes = static_cast<int>(mBytes.size());
            mBytes.push_back(blob ? QByteArray(blob, size) : QByteArray());
            break;
        }
        default:
            break;
        }
        mValues.push_back(v);
    }
}

int SqlSortKeys::compareValues(const Value& a, const Value& b, const std::vector<QByteArray>& bytes) {
    const int ra = rank(a.storage);
    const int rb = rank(b.storage);
    if (ra != rb)
        return threeWay(ra, rb);
    switch (ra) {
    case 0:
        // Two NULLs count as equal here, so they fall into one group.
        return 0;
    case 1:
        if (a.storage == SQLITE_INTEGER && b.storage == SQLITE_INTEGER)
            return threeWay(a.integer, b.integer);
        if (a.storage == SQLITE_FLOAT && b.storage == SQLITE_FLOAT)
            return threeWay(a.real, b.real);
        if (a.storage == SQLITE_INTEGER)
            return compareIntegerToReal(a.integer, b.real);
        // The helper takes the integer first, so the sign is turned round: 5.5 against 5 gives
        // -(-1) = 1.
        return -compareIntegerToReal(b.integer, a.real);
    default:
        return compareBytes(bytes[size_t(a.bytes)], bytes[size_t(b.bytes)]);
    }
}

int SqlSortKeys::compare(size_t a, size_t b, int key) const {
    // With two keys per row, key 1 of row 3 is at 3 * 2 + 1 = 7.
    return compareValues(mValues[a * size_t(mWidth) + size_t(key)], mValues[b * size_t(mWidth) + size_t(key)],
                         mBytes);
}

int SqlSortKeys::compareRows(size_t a, size_t b, int count) const {
    for (int k = 0; k < count; ++k)
        if (const int c = compare(a, b, k))
            return c;
    return 0;
}

std::vector<size_t> SqlSortKeys::stableOrder() const {
    std::vector<size_t> order(rowCount());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compareRows(a, b, mWidth) < 0; });
    return order;
}

std::vector<size_t> SqlSortKeys::firstOfEachGroup(const std::vector<int>& keys) const {
    // Two rows belong to one group when neither comes before the other. With no keys given all
    // rows are equal, and only row 0 is returned.
    const auto before = [&](size_t a, size_t b) {
        for (const int k : keys)
            if (const int c = compare(a, b, k))
                return c < 0;
        return false;
    };
    // A row whose group is there already is not inserted: each group keeps
    // its first row.
    std::set<size_t, decltype(before)> first(before);
    // Rows must go in by rising number for the first one read to win. Key values 2, 1, 2 in rows 0
    // to 2 return rows 1, 0.
    for (size_t r = 0; r < rowCount(); ++r)
        first.insert(r);
    return {first.begin(), first.end()};
}
