#pragma once

#include "core/autobackup/IAutoBackupHost.h"

#include <functional>

// The auto-backup's host in the application: the main window's backup timer
// (Window1.TimerAutoSave) and the confirmation of a backup made on request,
// "Backup file saved to" with "Ok" and "Open Folder", in the application's
// own message dialog (Dialogs::get()).
class Window1AutoBackupHost : public IAutoBackupHost {
public:
    void autoSaveTimerOff() override;
    void autoSaveTimerRepeat(int periodMs) override;
    void confirmForcedBackup(const QString& targetPath) override;

    // The folder "Open Folder" shows: the target itself, or the folder that
    // holds it when the target is the project file.
    static QString folderToOpen(const QString& targetPath);

    // Opens a folder in the desktop's file manager (replaced by tests).
    std::function<void(const QString& folder)> openFolder;
};

// Installs the application's Window1AutoBackupHost as AutoBackup::host().
void installWindow1AutoBackupHost();
