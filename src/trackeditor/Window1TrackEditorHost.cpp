/*
 * Answers the track editor from the single main window and brings that window up to date after a
 * track is stored. Every call asks Window1::existing() again instead of keeping a pointer, because
 * the main window can go while an editor is open. An added track needs the whole list reloaded,
 * while a saved one has just its own row's cells rewritten; both end by loading the track into the
 * window.
 */
#include "trackeditor/Window1TrackEditorHost.h"

#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QTableWidgetItem>

QRect Window1TrackEditorHost::mainWindowGeometry() const {
    const Window1* w = Window1::existing();
    return w ? w->geometry() : QRect();
}

std::optional<qint64> Window1TrackEditorHost::currentTrackId() const {
    const Window1* w = Window1::existing();
    if (!w)
        return std::nullopt;
    return w->state().mCurrentTrack_DB_IndexID;
}

double Window1TrackEditorHost::playbackPosition() const {
    Window1* w = Window1::existing();
    if (!w || !w->form().MoviePlayerPrimary)
        return 0.0;
    return w->transport().clockPosition();
}

QObject* Window1TrackEditorHost::mainWindowObject() const {
    return Window1::existing();
}

// Scans from the top and returns the first match. Row 0 is a valid result, so callers test for >=
// 0.
int Window1TrackEditorHost::rowOfTrack(const lbSourceList& list, qint64 trackId) {
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.rowTag(row) == trackId)
            return row;
    return -1;
}

void Window1TrackEditorHost::trackAdded(const Track& track) {
    Window1* w = Window1::existing();
    if (!w)
        return;
    lbSourceList* list = w->form().lbSources;
    if (list) {
        // The reload comes before the search, since the new track has no row until then.
        list->LoadListboxFromDB();
        // The new track is found by its ID, not by being the last row, so an
        // empty list after a failed insert can never pick a wrong track.
        const int row = rowOfTrack(*list, track.dbIndexID);
        if (row >= 0)
            list->mRow = row;
    }
    w->state().mCurrentTrack_DB_IndexID = track.dbIndexID;
    ModuleGlobal::log(QStringLiteral("mCurrentTrack_DB_IndexID") + QString::number(track.dbIndexID));
    w->tracks().LoadTrackIntoWindow1(track.dbIndexID, 0.0);
}

void Window1TrackEditorHost::trackSaved(const Track& track, double startSeconds) {
    Window1* w = Window1::existing();
    if (!w)
        return;
    // The edited track's own row, whichever row was clicked last.
    if (lbSourceList* list = w->form().lbSources) {
        const int row = rowOfTrack(*list, track.dbIndexID);
        if (row >= 0) {
            // A table cell without an item gives nullptr, so each is tested. A sorting number of 7
            // is shown as "7.".
            if (QTableWidgetItem* number = list->item(row, 0))
                number->setText(QString::number(track.sortingNumber) + QLatin1Char('.'));
            if (QTableWidgetItem* name = list->item(row, 1))
                name->setText(track.trackName);
            list->mRow = row;
        }
    }
    ModuleGlobal::log(QStringLiteral("Current position = ") + QString::number(startSeconds));
    w->tracks().LoadTrackIntoWindow1(track.dbIndexID, startSeconds);
}
