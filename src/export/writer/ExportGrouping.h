#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// What the track grouping makes of the numbers stored with the tracks and
// marker types. The export window shows these and the writer exports them,
// so the two always agree.
namespace ExportGrouping {

// The one page (or executor) that the single groupings give every track:
// the first track from the top (SORTING_NUMBER order) that has a number,
// or 1 when none has. 0 and NULL count as no number. Each track keeps its
// own number in TRACK_LIST for the groupings that number tracks apart.
qint64 sharedNumber(const QList<qint64>& topToBottom);

struct SharedTrackNumbers {
    qint64 page = 1;
    qint64 executor = 1;
};
// Both shared numbers, read from TRACK_LIST (ticked or not); nullopt when
// the tracks cannot be read (the database access has reported it).
std::optional<SharedTrackNumbers> sharedTrackNumbers();

// Whether a marker type's Fix flag counts: only a "Temp" type while every
// track has a page of its own. Elsewhere the stored flag is kept but ignored.
bool fixApplies(const QString& playbackStyle, qint64 pTrackExport);

} // namespace ExportGrouping
