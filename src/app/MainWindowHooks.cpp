#include "app/MainWindowHooks.h"

#include "app/MainMenuBarOnlyCopyPaste.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/global/ModuleGlobal.h"
#include "export/window/OpenExportWindow.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "markertypes/window1/MarkerTypesWindow1.h"
#include "preferences/IPreferencesMainWindow.h"
#include "preferences/PreferencesWindows.h"
#include "trackeditor/TrackEditor.h"

#include <QMainWindow>

namespace MainWindowHooks {

void install() {
    Window1Hooks& hooks = Window1::hooks();
    hooks.checkForUpdates = updateCheckWithoutService;
    hooks.openExportWindow = openExportWindow;
    hooks.openPreferencesWindow = openPreferencesWindow;
    hooks.openKeyboardShortcutsDialog = openKeyboardShortcutsDialog;
    // The settings window places itself at the bar's settings button.
    hooks.openMarkerTypeSettings = [](int, int) { MarkerTypesWindow1::openSettingsWindow(); };
    // The sync pass and the backup pass with its folder test.
    MarkerTypesWindow1::install();
    installAutoBackup();
    // The preferences window rewrites the track list's numbers at once.
    PreferencesMainWindow::window1().updateTrackPrefixes = [] {
        if (Window1* window = Window1::existing())
            window->form().lbSources->UpdatePrefixPreference();
    };

    TrackEditor::install();
    TrackEditor::setMenuBarInstaller([](QMainWindow* w) { MainMenuBarOnlyCopyPaste::instance().installOn(w); });
}

void uninstall() {
    TrackEditor::setMenuBarInstaller({});
    TrackEditor::uninstall();
    PreferencesMainWindow::window1().updateTrackPrefixes = nullptr;
    AutoBackup::setHost(nullptr);
    MarkerTypesWindow1::uninstall();
    Window1::resetHooks();
}

void updateCheckWithoutService(bool automatic) {
    if (!automatic)
        ModuleGlobal::MessageBoxPro(QStringLiteral("No update service is configured."));
}

} // namespace MainWindowHooks
