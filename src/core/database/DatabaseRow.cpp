/*
 * Converts database values to integers, reals and text by SQLite-like rules, and stores a row's
 * columns by name. Each conversion exists for a QVariant and for a column of the current Statement
 * row; the second reads simple storage classes directly and passes the rest to the first. NULL,
 * and a negative column index, read as 0 or empty text. DatabaseRow keeps its columns in insertion
 * order and searches them without regard to case.
 */
#include "core/database/DatabaseRow.h"

#include "core/database/Sqlite.h"

#include <sqlite3.h>

#include <cmath>
#include <algorithm>
#include <limits>

namespace DbValue {
namespace {
// SQLite reads text as a number by its longest numeric prefix.
double numericPrefix(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    const int n = static_cast<int>(t.size());
    if (end < n && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-')))
        ++end;
    // Tells a real number from a lone sign or point: "12.5abc" gives 12.5 and ".5" gives 0.5, but
    // "-" and "." give 0.
    bool digits = false;
    while (end < n && t[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (end < n && t[end] == QLatin1Char('.')) {
        ++end;
        while (end < n && t[end].isDigit()) {
            ++end;
            digits = true;
        }
    }
    // An exponent counts only if a digit follows it. "3e2x" reads as 300, while "3e" and "3e+"
    // leave end before the "e" and read as 3.
    if (digits && end < n && (t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E'))) {
        int e = end + 1;
        if (e < n && (t[e] == QLatin1Char('+') || t[e] == QLatin1Char('-')))
            ++e;
        if (e < n && t[e].isDigit()) {
            while (e < n && t[e].isDigit())
                ++e;
            end = e;
        }
    }
    if (!digits)
        return 0.0;
    return t.left(end).toDouble();
}

// Casting a double outside the qint64 range is undefined in C++, so NaN and values beyond the
// limits are handled before the cast.
qint64 clampToInt64(double d) {
    if (std::isnan(d))
        return 0;
    // This is 2^63, one above the largest qint64. That maximum has no exact double, so the test
    // has to be >= and not >.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(d);
}
} // namespace

qint64 toInt64(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return clampToInt64(v.toDouble());
    case QMetaType::QByteArray:
        return clampToInt64(numericPrefix(QString::fromUtf8(v.toByteArray())));
    default: {
        const QString text = v.toString().trimmed();
        bool ok = false;
        // Whole integers are parsed directly because a double is exact only up to 2^53:
        // "9007199254740993" would come back ending in 992. Text such as "12abc" fails here and
        // falls back to its numeric prefix, 12.
        const qint64 exact = text.toLongLong(&ok);
        return ok ? exact : clampToInt64(numericPrefix(text));
    }
    }
}

double toDouble(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0.0;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::Long:
        return static_cast<double>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QByteArray:
        return numericPrefix(QString::fromUtf8(v.toByteArray()));
    default:
        return numericPrefix(v.toString());
    }
}

QString toText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // SQLite's own text of a real: up to 15 significant digits, ".0" kept.
        {
            const double d = v.toDouble();
            // 3.0 prints as "3" and gets ".0" added below, which keeps it distinct from the
            // integer 3. A result such as "1e+20" already shows that it is a real and stays as it
            // is.
            QString s = QString::number(d, 'g', 15);
            if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1String("inf")) &&
                !s.contains(QLatin1String("nan")))
                s += QStringLiteral(".0");
            return s;
        }
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Numbers and NULL are read in place; text and blobs take the QVariant reads
// above, so both ways give the same value.
qint64 toInt64(const Statement& row, int column) {
    if (column < 0)
        return 0;
    switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(row.handle(), column);
    case SQLITE_FLOAT:
        return clampToInt64(sqlite3_column_double(row.handle(), column));
    case SQLITE_NULL:
        return 0;
    default:
        return toInt64(row.value(column));
    }
}

double toDouble(const Statement& row, int column) {
    if (column < 0)
        return 0.0;
    switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(row.handle(), column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(row.handle(), column);
    case SQLITE_NULL:
        return 0.0;
    default:
        return toDouble(row.value(column));
    }
}

QString toText(const Statement& row, int column) {
    if (column < 0)
        return {};
    switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_TEXT:
        return row.text(column);
    case SQLITE_NULL:
        return {};
    default:
        return toText(row.value(column));
    }
}

// Gives the same answer as toText(row, column) == word, but compares bytes in place where it can,
// without building a QString.
bool textIs(const Statement& row, int column, const QString& word) {
    // A negative index reads as empty text, so it matches an empty word.
    if (column < 0)
        return word.isEmpty();
    const int type = sqlite3_column_type(row.handle(), column);
    const bool ascii = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Numbers and NULL have no stored text to compare, and a non-ASCII word differs from its UTF-8
    // bytes, so these take the converting route. An integer 5 then matches "5", while a real 5.0
    // matches "5.0".
    if ((type != SQLITE_TEXT && type != SQLITE_BLOB) || !ascii)
        return toText(row, column) == word;
    // An ASCII word is its own UTF-8, and a text equal to it can only be
    // made of the same bytes.
    const auto* bytes =
        static_cast<const unsigned char*>(type == SQLITE_TEXT ? sqlite3_column_text(row.handle(), column)
                                                              : sqlite3_column_blob(row.handle(), column));
    // Asked for after the text or blob call, so that the size belongs to the representation just
    // fetched.
    const int size = sqlite3_column_bytes(row.handle(), column);
    // Also covers an empty blob, whose pointer may be null: with size 0 the loop below reads
    // nothing.
    if (size != word.size())
        return false;
    for (int i = 0; i < size; ++i)
        if (bytes[i] != word[i].unicode())
            return false;
    return true;
}

} // namespace DbValue

int DatabaseRow::indexOf(const QString& name) const {
    // Folding case keeps a name's length, so only names of the same length
    // need the (slower) case-blind comparison.
    for (int i = 0; i < mColumns.size(); ++i)
        if (mColumns[i].first.size() == name.size() &&
            mColumns[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Replacing a value keeps the column's position and the spelling it was first added with: setting
// "name" after "Name" changes the value under "Name".
void DatabaseRow::setColumn(const QString& name, const QVariant& value) {
    const int i = indexOf(name);
    if (i >= 0)
        mColumns[i].second = value;
    else
        mColumns.append({name, value});
}

bool DatabaseRow::hasColumn(const QString& name) const { return indexOf(name) >= 0; }

// An absent column gives an invalid QVariant, which the conversions above read as NULL; hasColumn
// tells an absent column from one stored without a value.
QVariant DatabaseRow::column(const QString& name) const {
    const int i = indexOf(name);
    return i >= 0 ? mColumns[i].second : QVariant();
}
