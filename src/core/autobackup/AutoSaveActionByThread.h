#pragma once

#include <QRegularExpression>
#include <QString>
#include <functional>

namespace ModuleGlobal {

// How one backup pass ended.
enum class AutoSaveOutcome {
    // No changes since the last pass, or no project file: nothing written.
    NothingToSave,
    // The backup file was written (and the target pruned, unless the list
    // of kept backups could not be read).
    BackedUp,
    // The backup file could not be written (already reported): the dirty
    // flag stays set and nothing is pruned.
    Failed,
};

// One backup pass of the auto-backup. When AutoBackupChangesToSave is set
// and the project has a file, it writes a backup copy with writeBackup,
// records this project's backup files of the target folder in AUTO_SAVE,
// keeps the newest pAutoBackupNumber of them, deletes the others and
// clears the flag. Only regular files whose names are this project's
// backup names are ever deleted; symbolic links, subfolders, other files
// and the open project file are never touched.
AutoSaveOutcome AutoSavePass(const std::function<bool()>& writeBackup);

// The pass as the main window's backup timer runs it, with
// ModuleDatabase::dbaBackupToFile(true). True when it ran through, also
// with nothing to do; false when the backup could not be written.
bool AutoSaveActionByThread();

// The names of one project's backup files: the project name, "_", the
// stamp "yyyy-MM-ddTHHtmmtss" and "_backup.vdlop", letter for letter.
QRegularExpression AutoBackupNamePattern(const QString& projectName);

// The number of backups kept: pAutoBackupNumber, with a value below 1
// (which would delete every backup, the new one included) read as the
// default.
qint64 AutoBackupNumberToKeep();

} // namespace ModuleGlobal
