#include "export/writer/ExportQueryRow.h"

#include "core/database/RowSet.h"
#include "core/database/Sqlite.h"
#include "export/writer/ExportFailure.h"

ExportQueryReader::ExportQueryReader(const RowSet& rows) : mRows(&rows) {
    findColumns([&](const QString& name) { return rows.columnIndex(name); });
}

ExportQueryReader::ExportQueryReader(const Statement& statement) : mStatement(&statement) {
    findColumns([&](const QString& name) {
        for (int i = 0; i < statement.columnCount(); ++i)
            if (statement.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    });
}

QVariant ExportQueryReader::at(int index) const {
    return mRows ? mRows->columnAt(index) : mStatement->value(index);
}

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

ExportQueryRow ExportQueryReader::current() const {
    const auto v = [this](Column c) { return at(mIndex[c]); };
    ExportQueryRow r;
    r.trackListId = v(TrackListId);
    r.sortingNumber = v(SortingNumber);
    r.trackName = DbValue::toText(v(TrackName));
    r.trackOffset = DbValue::toDouble(v(TrackOffset));
    r.trackFrameRate = DbValue::toDouble(v(TrackFrameRate));
    r.trackExportPage = DbValue::toInt64(v(TrackExportPage));
    r.trackExportExecId = DbValue::toInt64(v(TrackExportExecId));
    r.markerTypesId = DbValue::toInt64(v(MarkerTypesId));
    r.markerTypeName = DbValue::toText(v(MarkerTypeName));
    r.markerTypeExportExecId = DbValue::toInt64(v(MarkerTypeExportExecId));
    r.playbackStyle = DbValue::toText(v(PlaybackStyle));
    r.markerTypeExportFix = DbValue::toInt64(v(MarkerTypeExportFix));
    r.markersId = DbValue::toInt64(v(MarkersId));
    r.position = DbValue::toDouble(v(Position));
    r.note = DbValue::toText(v(Note));
    r.fade = DbValue::toDouble(v(Fade));
    return r;
}
