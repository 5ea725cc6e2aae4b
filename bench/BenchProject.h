/*
 * Writes marker types, then tracks, then markers through ModuleDatabase, inside one transaction.
 * The markers' track and type lookups are computed from the loop counter, not read back from the
 * added rows, so they count on both tables numbering their new rows from 1. Nothing is random, so
 * equal arguments give equal values.
 */
#pragma once

// The large project the benchmarks work on, filled into the working
// database: `tracks` tracks, seven marker types, `markers` markers spread
// evenly over the tracks, each track with a waveform picture.
#include "core/database/ModuleDatabase.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"

#include <QByteArray>
#include <QString>

// `tracks` must be at least 1 when `markers` is above 0, as the marker loop divides by it.
inline void fillBenchProject(int tracks, int markers) {
    using namespace ModuleGlobal;
    Transaction tx(*ModuleDatabase::myDB());
    const char* styles[] = {"Goto", "Go", "Temp", "Goto", "Goto", "Go", "Goto"};
    for (int t = 0; t < 7; ++t) {
        DatabaseRow type;
        type.setIntegerColumn("SORTING_NUMBER", t + 1);
        type.setTextColumn("MARKER_TYPE_NAME", QStringLiteral("Type %1").arg(t + 1));
        type.setTextColumn("MARKER_TYPE_COLOR", QString::fromLatin1(kMarkerPalette[t].name));
        type.setIntegerColumn("MARKER_TYPE_EXPORT_EXEC_ID", t + 1);
        type.setTextColumn("MARKER_TYPE_EXPORT_PLAYBACK_STYLE", QString::fromLatin1(styles[t]));
        ModuleDatabase::dbaAddRow("MARKER_TYPES", type);
    }
    // A waveform picture's worth of bytes that do not compress away.
    QByteArray picture(78000, '\0');
    quint32 state = 1;
    for (char& byte : picture) {
        // Unsigned arithmetic wraps at 32 bits; the top byte is kept because the low bits of such
        // a generator repeat soon. From state 1 the first step gives 1103527590, so byte 65.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    for (int t = 0; t < tracks; ++t) {
        DatabaseRow track;
        track.setIntegerColumn("SORTING_NUMBER", t + 1);
        track.setTextColumn("TRACK_NAME", QStringLiteral("Song %1").arg(t + 1));
        track.setDoubleColumn("TRACK_OFFSET", t * 600.0);
        track.setIntegerColumn("TRACK_FRAME_RATE", 25);
        track.setIntegerColumn("TRACK_EXPORT_PAGE", t + 1);
        track.setIntegerColumn("TRACK_EXPORT_EXEC_ID", 1);
        track.setTextColumn("TRACK_FILEPATH_PRIMARY", QStringLiteral("/shows/media/song %1.mp3").arg(t + 1));
        track.setBlobColumn("TRACK_IMAGE_PRIMARY", picture);
        ModuleDatabase::dbaAddRow("TRACK_LIST", track);
    }
    for (int m = 0; m < markers; ++m) {
        DatabaseRow marker;
        // With 10 tracks, marker 23 goes to track 4 as type 3, and the whole-number division puts
        // it at 2 * 0.2 = 0.4.
        marker.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", m % tracks + 1);
        marker.setIntegerColumn("MARKER_TYPE_INDEX_LOOKUP", m % 7 + 1);
        marker.setDoubleColumn("POSITION", (m / tracks) * 0.2);
        marker.setTextColumn("NOTE", QStringLiteral("Cue %1 'x'").arg(m));
        marker.setDoubleColumn("FADE", 0.5);
        marker.setTextColumn("M_SELECTED", QStringLiteral("False"));
        ModuleDatabase::dbaAddRow("MARKERS", marker);
    }
    tx.commit();
}
