/*
 * Passes preference changes on to the main window, looking it up afresh on each call. While no
 * window exists, these calls do nothing. An implementation installed with set replaces the real
 * one in get, but not in window1.
 */
#include "preferences/IPreferencesMainWindow.h"

#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QHeaderView>

void Window1PreferencesMainWindow::setMarkerRowHeight(qint64 pixels) {
    Window1* w = Window1::existing();
    if (!w || !w->form().ListboxMarkers)
        return;
    w->form().ListboxMarkers->verticalHeader()->setDefaultSectionSize(static_cast<int>(pixels));
}

void Window1PreferencesMainWindow::UpdatePrefixPreference() {
    if (Window1::existing() && updateTrackPrefixes)
        updateTrackPrefixes();
}

void Window1PreferencesMainWindow::UpdateMarkersToListbox() {
    if (Window1* w = Window1::existing())
        w->markers().UpdateMarkersToListbox();
}

void Window1PreferencesMainWindow::forceClockRedraw() {
    if (Window1* w = Window1::existing()) {
        // Moves the remembered position off its stored value, say from 12.0 to 11.9, before the
        // feeds are woken, so that they don't find it unchanged.
        w->state().mLastPositionInSeconds -= 0.1;
        w->transport().wakePlayheadFeeds();
    }
}

void Window1PreferencesMainWindow::repaintStepButtons() {
    Window1* w = Window1::existing();
    if (!w)
        return;
    // Each button is checked by itself, so one that is absent doesn't keep the other from
    // repainting.
    if (w->form().IconTransportFrameBwd1)
        w->form().IconTransportFrameBwd1->update();
    if (w->form().IconTransportFrameFwd1)
        w->form().IconTransportFrameFwd1->update();
}

namespace PreferencesMainWindow {

namespace {
IPreferencesMainWindow* gInstalled = nullptr;
} // namespace

void set(IPreferencesMainWindow* mainWindow) {
    gInstalled = mainWindow;
}

// Gives the concrete type, even while another implementation is installed.
Window1PreferencesMainWindow& window1() {
    static Window1PreferencesMainWindow real;
    return real;
}

IPreferencesMainWindow& get() {
    return gInstalled ? *gInstalled : window1();
}

} // namespace PreferencesMainWindow
