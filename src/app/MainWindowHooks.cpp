#include "app/MainWindowHooks.h"

#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1.h"

namespace MainWindowHooks {

void install() {
    Window1Hooks& hooks = Window1::hooks();
    // hooks.AutoSaveActionByThread keeps the window's default pass.
    hooks.AutoBackupTestFolderExists = noBackupFolderTest;
    hooks.SyncMarkersNow = noMarkerSync;
    hooks.checkForUpdates = updateCheckWithoutService;
}

void uninstall() {
    Window1::resetHooks();
}

void noBackupFolderTest() {}

bool noMarkerSync() {
    return false;
}

void updateCheckWithoutService(bool automatic) {
    if (!automatic)
        ModuleGlobal::MessageBoxPro(QStringLiteral("No update service is configured."));
}

} // namespace MainWindowHooks
