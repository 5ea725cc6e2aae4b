/*
 * Runs the export window as a stack object, blocking until it closes.
 */
#include "export/window/OpenExportWindow.h"

#include "export/window/WindowExportMaster.h"

void openExportWindow(QWidget* parent) {
    WindowExportMaster window(parent);
    window.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    window.exec();
}
