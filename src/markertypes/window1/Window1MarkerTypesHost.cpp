/*
 * Forwards the calls of the marker-type windows to the main window's bar, marker list, timeline
 * and tracks. Each method asks Window1::existing() anew and keeps no pointer, so the main window
 * may come and go between calls.
 */
#include "markertypes/window1/Window1MarkerTypesHost.h"

#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/tracks/Window1Tracks.h"

#include <QScrollBar>

void Window1MarkerTypesHost::DrawLozenges() {
    if (Window1* w = Window1::existing())
        w->form().lbMarkerTypes1->DrawLozenges();
}

void Window1MarkerTypesHost::UpdateMarkersToListbox() {
    if (Window1* w = Window1::existing())
        w->markers().UpdateMarkersToListbox();
}

int Window1MarkerTypesHost::markerListScrollPosition() const {
    Window1* w = Window1::existing();
    return w ? w->markerListScrollPosition() : 0;
}

void Window1MarkerTypesHost::setMarkerListScrollPosition(int position) {
    // The scroll bar limits the value to its current range, so a position past the end of a
    // shortened list lands on the last one.
    if (Window1* w = Window1::existing())
        w->form().ListboxMarkers->verticalScrollBar()->setValue(position);
}

int Window1MarkerTypesHost::timelineHeight() const {
    Window1* w = Window1::existing();
    return w ? w->form().canvasTimeline1->height() : 0;
}

void Window1MarkerTypesHost::AutoArrangeTimelineHeight() {
    if (Window1* w = Window1::existing())
        w->tracks().AutoArrangeTimelineHeight();
}

qint64 Window1MarkerTypesHost::loadedTrackId() const {
    Window1* w = Window1::existing();
    // The ID is read only when a window exists and holds a track, since && binds tighter than the
    // conditional.
    return w && w->hasLoadedTrack() ? w->loadedTrackId() : 0;
}

void Window1MarkerTypesHost::LoadTrackIntoWindow1(qint64 trackId, double startSeconds) {
    if (Window1* w = Window1::existing())
        w->tracks().LoadTrackIntoWindow1(trackId, startSeconds);
}

void Window1MarkerTypesHost::setMarkerSettingsOpen(bool open) {
    // The flag lives in the main window's state, so a call made without a window is dropped and
    // not applied later.
    if (Window1* w = Window1::existing())
        w->state().mWindowMarkerSettingsIsOpen = open;
}
