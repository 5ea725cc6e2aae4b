#pragma once

#include <functional>

namespace ModuleGlobal {

// The test of the custom backup folder. When timed backups run to
// "Custom Location" and that folder no longer exists, it switches timed
// backups off (the interval becomes 0 in memory), stops the timer and says
// "Auto-Backup has been disabled.". "Fix Now..." opens the preferences
// window; once it has closed, the earlier interval is put back and the
// auto-backup sets itself up again from the preferences. "Cancel" leaves
// timed backups off. In every other case it does nothing.
void AutoBackupTestFolderExists();

// How "Fix Now..." shows the preferences window and waits for it to close
// (default: openPreferencesWindow). Tests install their own.
void setPreferencesWindowOpener(std::function<void()> opener);

} // namespace ModuleGlobal
