#pragma once

// The work the main window's timers start but that belongs to the modules
// above it (Window1::hooks()). Start-up installs what exists:
// - the backup pass: the main window's own default pass (one backup copy
//   when something changed) stays until the auto-backup module brings its
//   pass with the pruning of old copies;
// - the backup-folder test: noBackupFolderTest until the auto-backup module
//   brings its test with the "Auto-Backup has been disabled." message;
// - the marker sync pass: noMarkerSync until the marker sync lands;
// - the update check: updateCheckWithoutService while no update service is
//   configured: the automatic check is skipped and a check from the menu
//   says so.
namespace MainWindowHooks {

void install();
// Puts every hook back to the main window's defaults.
void uninstall();

void noBackupFolderTest();
bool noMarkerSync();
void updateCheckWithoutService(bool automatic);

} // namespace MainWindowHooks
