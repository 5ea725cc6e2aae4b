/*
 * Opens the two dialogs through their single instances with the main window as parent, and
 * connects the auto-backup functions to the main window's hooks and host.
 */
#include "preferences/PreferencesWindows.h"

#include "core/autobackup/AutoSaveActionByThread.h"
#include "mainwindow/frame/Window1.h"
#include "preferences/AutoBackupTestFolderExists.h"
#include "preferences/Window1AutoBackupHost.h"
#include "preferences/Window3.h"
#include "preferences/WindowPreferences.h"

namespace {

// Calling exec() again on a visible dialog would start another nested event loop for it, so it is
// raised instead.
template <typename Dialog> void showModal(Dialog* dialog) {
    if (dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    dialog->exec();
}

} // namespace

void openPreferencesWindow() {
    showModal(WindowPreferences::instance(Window1::existing()));
}

void openKeyboardShortcutsDialog() {
    showModal(Window3::instance(Window1::existing()));
}

void installAutoBackup() {
    Window1::hooks().AutoSaveActionByThread = ModuleGlobal::AutoSaveActionByThread;
    Window1::hooks().AutoBackupTestFolderExists = ModuleGlobal::AutoBackupTestFolderExists;
    installWindow1AutoBackupHost();
}
