#pragma once

#include <QString>

// What the main window starts but the modules above it carry out, installed
// at start-up (Window1::hooks() and the services those modules read):
// - the backup pass with its pruning, the custom-folder test with its
//   "Auto-Backup has been disabled." message, and the main window's backup
//   timer as the auto-backup's host (preferences);
// - the marker sync pass and the marker-type settings window behind the
//   marker-type bar's settings button (marker types);
// - the File menu's export window, preferences window and keyboard-shortcuts
//   dialog;
// - the track editor that New Track and a track's edit open, with the
//   copy-and-paste menu bar;
// - the update check: the request to the configured update service, or
//   updateCheckWithoutService while none is configured: the automatic check
//   is skipped and a check from the menu says so;
// - the missing-media scan at a track load and the search for a moved file.
namespace MainWindowHooks {

void install();
// The bars of the dialogs and editor windows (part of install()).
void installSecondaryMenuBars();
// Takes all of it away again: the main window's defaults, no auto-backup
// host, no track editor.
void uninstall();

// The update check against the service at that base address (the build's
// VARDELOS_UPDATE_SERVICE_URL at install()); an empty address installs
// updateCheckWithoutService.
void installUpdateCheck(const QString& serviceAddress);
void updateCheckWithoutService(bool automatic);

} // namespace MainWindowHooks
