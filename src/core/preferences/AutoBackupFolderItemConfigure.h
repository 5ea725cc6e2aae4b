#pragma once

namespace ModuleGlobal {

// Sets ModuleGlobal::AutoBackupFolderItem from the backup location of
// mPreferences and the project file: "Custom Location" gives the folder at
// the stored shell path (the Desktop when it is empty), "Overwrite Original
// File" the project file, "'Backups' Subfolder" the folder "Backups" beside
// the project file (created when missing). Without a project file, and for
// any other location, the target stays as it was.
void AutoBackupFolderItemConfigure();

} // namespace ModuleGlobal
