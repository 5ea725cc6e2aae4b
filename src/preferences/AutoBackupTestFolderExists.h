#pragma once

#include <functional>

namespace ModuleGlobal {

// The test of the custom backup folder. When timed backups are on and go
// to "Custom Location" and that folder no longer exists, it stops the timer
// and says "Auto-Backup has been disabled.". "Fix Now..." opens the
// preferences window; once it has closed, the auto-backup sets itself up
// again from the preferences as the window left them. "Cancel" switches
// timed backups off (pAutoBackupIsRunning), so the preferences window shows
// them off. In every other case it does nothing.
void AutoBackupTestFolderExists();

// How "Fix Now..." shows the preferences window and waits for it to close
// (default: openPreferencesWindow). Tests install their own.
void setPreferencesWindowOpener(std::function<void()> opener);

} // namespace ModuleGlobal
