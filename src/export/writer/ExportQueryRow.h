#pragma once

#include <QString>
#include <QVariant>
#include <array>

class RowSet;

// One row of the export query, read by column name into typed fields. NULL
// reads as 0, 0.0 or the empty text. The two keys that later statements
// match on keep their stored value, so that they bind exactly as stored.
struct ExportQueryRow {
    QVariant trackListId;
    QVariant sortingNumber;
    QString trackName;
    double trackOffset = 0.0;
    double trackFrameRate = 0.0;
    qint64 trackExportPage = 0;
    qint64 trackExportExecId = 0;
    qint64 markerTypesId = 0;
    QString markerTypeName;
    qint64 markerTypeExportExecId = 0;
    QString playbackStyle;
    qint64 markerTypeExportFix = 0;
    qint64 markersId = 0;
    double position = 0.0;
    QString note;
    double fade = 0.0;
};

// Reads the current row of a row set of the export query. The column
// positions are looked up once; a column the row set lacks is an error
// (ExportFailure), as every reader relies on all of them.
class ExportQueryReader {
public:
    explicit ExportQueryReader(const RowSet& rows);
    ExportQueryRow current() const;

private:
    enum Column {
        TrackListId,
        SortingNumber,
        TrackName,
        TrackOffset,
        TrackFrameRate,
        TrackExportPage,
        TrackExportExecId,
        MarkerTypesId,
        MarkerTypeName,
        MarkerTypeExportExecId,
        PlaybackStyle,
        MarkerTypeExportFix,
        MarkersId,
        Position,
        Note,
        Fade,
        ColumnCount
    };
    const RowSet& mRows;
    std::array<int, ColumnCount> mIndex{};
};
