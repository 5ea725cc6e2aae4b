#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

class RowSet;
class Statement;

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

// Reads the current row of a row set of the export query, or of the
// statement itself as it steps. The column positions are looked up once; a
// column the result lacks is an error (ExportFailure), as every reader relies
// on all of them.
class ExportQueryReader {
public:
    explicit ExportQueryReader(const RowSet& rows);
    explicit ExportQueryReader(const Statement& statement);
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
    void findColumns(const std::function<int(const QString&)>& indexOf);
    QVariant at(int index) const;
    // The typed reads: straight from the statement for the storage classes
    // the columns hold, through DbValue for any other.
    qint64 int64At(int index) const;
    double doubleAt(int index) const;
    QString textAt(int index) const;
    // A name of a track, a marker type or a playback style repeats on most
    // rows: the texts of a statement's names seen last, shared instead of
    // decoded again.
    struct RecentText {
        QByteArray utf8;
        QString text;
    };
    QString sharedTextAt(int index, std::vector<RecentText>& recent) const;
    const RowSet* mRows = nullptr;
    const Statement* mStatement = nullptr;
    std::array<int, ColumnCount> mIndex{};
    mutable std::vector<RecentText> mRecentTrackNames;
    mutable std::vector<RecentText> mRecentTypeNames;
    mutable std::vector<RecentText> mRecentStyles;
};
