/*
 * Turns the current row of the export query into an ExportQueryRow, from a RowSet or from a
 * stepping Statement. Each constructor hands findColumns its own name lookup, which fills the
 * index table that current() reads by. The reader holds a bare pointer to its source and never
 * moves it: the source must outlive the reader, and the caller steps it between calls of
 * current(). Typed reads of a statement go directly to SQLite where the storage class fits, and
 * otherwise through at() and DbValue.
 */
#include "export/writer/ExportQueryRow.h"

#include "core/database/RowSet.h"
#include "core/database/Sqlite.h"
#include "export/writer/ExportFailure.h"

#include <cstring>
#include <sqlite3.h>

ExportQueryReader::ExportQueryReader(const RowSet& rows) : mRows(&rows) {
    findColumns([&](const QString& name) { return rows.columnIndex(name); });
}

ExportQueryReader::ExportQueryReader(const Statement& statement) : mStatement(&statement) {
    findColumns([&](const QString& name) {
        for (int i = 0; i < statement.columnCount(); ++i)
            if (statement.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        // Not found: findColumns turns a negative index into the ExportFailure.
        return -1;
    });
}

QVariant ExportQueryReader::at(int index) const {
    return mRows ? mRows->columnAt(index) : mStatement->value(index);
}

// Position alone ties a name to its enum value, so a new column goes to the same place in both;
// two swapped names would compile and fill the wrong fields.
void ExportQueryReader::findColumns(const std::function<int(const QString&)>& indexOf) {
    // The result names of the export query, in the order of the enum.
    static const char* const names[ColumnCount] = {
        "TRACK_LIST_ID",
        "SORTING_NUMBER",
        "TRACK_NAME",
        "TRACK_OFFSET",
        "TRACK_FRAME_RATE",
        "TRACK_EXPORT_PAGE",
        "TRACK_EXPORT_EXEC_ID",
        "MARKER_TYPES_ID",
        "MARKER_TYPE_NAME",
        "MARKER_TYPE_EXPORT_EXEC_ID",
        "MARKER_TYPE_EXPORT_PLAYBACK_STYLE",
        "MARKER_TYPE_EXPORT_FIX",
        "MARKERS_ID",
        "POSITION",
        "NOTE",
        "FADE",
    };
    for (int c = 0; c < ColumnCount; ++c) {
        mIndex[c] = indexOf(QLatin1String(names[c]));
        if (mIndex[c] < 0)
            throw ExportFailure(QStringLiteral("the export query has no column ") + QLatin1String(names[c]) +
                                QLatin1Char('.'));
    }
}

qint64 ExportQueryReader::int64At(int index) const {
    if (mStatement && sqlite3_column_type(mStatement->handle(), index) == SQLITE_INTEGER)
        return sqlite3_column_int64(mStatement->handle(), index);
    return DbValue::toInt64(at(index));
}

double ExportQueryReader::doubleAt(int index) const {
    if (mStatement) {
        sqlite3_stmt* h = mStatement->handle();
        switch (sqlite3_column_type(h, index)) {
        case SQLITE_FLOAT:
            return sqlite3_column_double(h, index);
        // SQLite can hold a whole number as INTEGER, so a stored 12 becomes 12.0 here without a
        // QVariant in between.
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_column_int64(h, index));
        default:
            break;
        }
    }
    return DbValue::toDouble(at(index));
}

QString ExportQueryReader::textAt(int index) const {
    if (mStatement && sqlite3_column_type(mStatement->handle(), index) == SQLITE_TEXT)
        return mStatement->text(index);
    return DbValue::toText(at(index));
}

QString ExportQueryReader::sharedTextAt(int index, std::vector<RecentText>& recent) const {
    if (!mStatement || sqlite3_column_type(mStatement->handle(), index) != SQLITE_TEXT)
        return textAt(index);
    sqlite3_stmt* h = mStatement->handle();
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(h, index));
    // Asked after sqlite3_column_text, so that the size is that of the UTF-8 text just returned.
    const int size = sqlite3_column_bytes(h, index);
    if (!data)
        return textAt(index);
    // A view into SQLite's own memory, valid only until the statement steps on or the column is
    // converted; a new entry therefore takes a copy of the bytes.
    const QByteArrayView bytes(data, size);
    // Newest first: a name usually repeats on the rows that follow it.
    for (auto known = recent.rbegin(); known != recent.rend(); ++known)
        if (known->utf8.size() == bytes.size() && std::memcmp(known->utf8.constData(), data, size_t(size)) == 0)
            return known->text;
    // A few dozen names at most in a real project; past that, the oldest goes.
    constexpr size_t kKept = 64;
    // The 65th distinct text drops the entry at the front, the one added first. Rows already given
    // that text keep it, as QString shares its data by reference count.
    if (recent.size() == kKept)
        recent.erase(recent.begin());
    recent.push_back({bytes.toByteArray(), QString::fromUtf8(bytes)});
    return recent.back().text;
}

// Each kind of name has a list of its own, so many different track names cannot push out the few
// playback styles.
ExportQueryRow ExportQueryReader::current() const {
    ExportQueryRow r;
    r.trackListId = at(mIndex[TrackListId]);
    r.sortingNumber = at(mIndex[SortingNumber]);
    r.trackName = sharedTextAt(mIndex[TrackName], mRecentTrackNames);
    r.trackOffset = doubleAt(mIndex[TrackOffset]);
    r.trackFrameRate = doubleAt(mIndex[TrackFrameRate]);
    r.trackExportPage = int64At(mIndex[TrackExportPage]);
    r.trackExportExecId = int64At(mIndex[TrackExportExecId]);
    r.markerTypesId = int64At(mIndex[MarkerTypesId]);
    r.markerTypeName = sharedTextAt(mIndex[MarkerTypeName], mRecentTypeNames);
    r.markerTypeExportExecId = int64At(mIndex[MarkerTypeExportExecId]);
    r.playbackStyle = sharedTextAt(mIndex[PlaybackStyle], mRecentStyles);
    r.markerTypeExportFix = int64At(mIndex[MarkerTypeExportFix]);
    r.markersId = int64At(mIndex[MarkersId]);
    r.position = doubleAt(mIndex[Position]);
    r.note = textAt(mIndex[Note]);
    r.fade = doubleAt(mIndex[Fade]);
    return r;
}
