#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// The checks the export window makes before it starts an export, as pure
// functions over the lists' rows. They look at every row of a list, not only
// the rows on screen, so a clash scrolled out of view still stops the export.
namespace ExportValidation {

// One row of a list as far as a number column goes: its tick and the number
// as shown (an empty text for none).
struct NumberRow {
    bool ticked = false;
    QString text;
};

// For each row: true when the row is ticked and another ticked row shows the
// same number. Numbers compare by value, as they are stored and exported
// ("07" is 7); an empty cell equals only another empty cell, so two missing
// numbers clash.
QVector<bool> doubledNumbers(const QList<NumberRow>& rows);

// The marker-type list: executor numbers clash only while every marker type
// gets its own sequence (pVardeloExport is ExecPerVardelo).
QVector<bool> markerTypeExecFlags(const QList<NumberRow>& rows, qint64 pVardeloExport);

struct TrackRow {
    bool ticked = false;
    QString page;
    QString exec;
};
struct TrackFlags {
    bool page = false;
    bool exec = false;
    bool operator==(const TrackFlags& o) const { return page == o.page && exec == o.exec; }
};

// The track list, by track grouping (pTrackExport): one page per track flags
// doubled pages; one executor per track flags a (page, executor) pair that
// another ticked row shows too (page and executor both marked); the
// single-page and single-executor groupings flag nothing.
QVector<TrackFlags> trackFlags(const QList<TrackRow>& rows, qint64 pTrackExport);

bool anyFlag(const QVector<bool>& flags);
bool anyFlag(const QVector<TrackFlags>& flags);

// Whether the timecode choice can fire the playback styles of the marker
// types enabled for export. Without a timecode object (trigger times only)
// the cues fire by their own trigger times, which a "Temp" playback never
// gets, so it needs at least one "Goto" type and no "Temp" type.
bool timecodeChoiceFitsStyles(qint64 pTimecodeExport, const QStringList& enabledStyles);

// The messages of a refused export.
inline constexpr auto kDuplicatesMessage =
    "Please fix missing Page and Exec IDs, or duplicates indicated in Red.";
inline constexpr auto kTimecodeNeededMessage =
    "A Timecode Pool Object is needed to trigger Temp and Go Executors. Export aborted.";

} // namespace ExportValidation
