/*
 * Connects the marker-type windows to the main window through one host object and two function
 * hooks, which install() sets and uninstall() sets back to null. openSettingsWindow() derives a
 * screen position from the marker-type bar.
 */
#include "markertypes/window1/MarkerTypesWindow1.h"

#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/sync/SyncMarkersNow.h"
#include "markertypes/sync/XmlMarkerImport.h"
#include "markertypes/window1/Window1MarkerTypesHost.h"

namespace MarkerTypesWindow1 {

namespace {
Window1MarkerTypesHost& host() {
    // Built on the first call and kept until the program ends, so the pointer given to
    // MarkerTypesMainWindow::set outlives install().
    static Window1MarkerTypesHost h;
    return h;
}
} // namespace

void install() {
    MarkerTypesMainWindow::set(&host());
    Window1::hooks().SyncMarkersNow = &ModuleGlobal::SyncMarkersChangedMarkers;
    Window1::hooks().importMarkersFile = &XmlMarkerImport::importFile;
}

void uninstall() {
    MarkerTypesMainWindow::set(nullptr);
    Window1::hooks().SyncMarkersNow = nullptr;
    Window1::hooks().importMarkersFile = nullptr;
}

void openSettingsWindow() {
    Window1* main = Window1::existing();
    if (!main) {
        WindowSettings01MarkerTypes::openAt(nullptr, QPoint(100, 100));
        return;
    }
    const lbMarkerTypes* bar = main->form().lbMarkerTypes1;
    // Screen coordinates: with the window's left at 200 and the button's centre at 640.7, the cast
    // drops the fraction and left is 200 + 640 + 10 = 850.
    const int left =
        main->mapToGlobal(QPoint(0, 0)).x() + static_cast<int>(bar->XPosOfCentreOfSettingsButton) + 10;
    const int top = bar->mapToGlobal(QPoint(0, 0)).y();
    WindowSettings01MarkerTypes::openAt(main, QPoint(left, top));
}

} // namespace MarkerTypesWindow1
