#pragma once

#include <functional>

// The work that the main window's timers start but that the modules above
// the main window carry out: the backup pass and the backup-folder test of
// the auto-backup, the marker sync pass, and the update check. Those
// modules install their functions at start-up; until then the defaults
// apply.
struct Window1Hooks {
    // One backup pass; true when it ran through. The default makes one
    // backup copy (ModuleDatabase::dbaBackupToFile) when there are changes
    // since the last pass and prunes nothing.
    std::function<bool()> AutoSaveActionByThread;
    // The test of the custom backup folder, with its message. Default: none.
    std::function<void()> AutoBackupTestFolderExists;
    // One marker sync pass; true when it ran through and the marker list
    // should be rebuilt. Default: no sync, false.
    std::function<bool()> SyncMarkersNow;
    // Sends the update check; automatic tells which kind. Default: none.
    std::function<void(bool automatic)> checkForUpdates;
};
