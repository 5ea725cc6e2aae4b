#pragma once

#include <QString>

// What the auto-backup needs of the windows above the core: the main
// window's backup timer and the confirmation of a backup made on request.
// The application installs its implementation; without one the timer calls
// do nothing and nothing is confirmed.
class IAutoBackupHost {
public:
    virtual ~IAutoBackupHost() = default;
    // Stops the main window's backup timer.
    virtual void autoSaveTimerOff() = 0;
    // Restarts the main window's backup timer, repeating every periodMs,
    // counting from now.
    virtual void autoSaveTimerRepeat(int periodMs) = 0;
    // Tells the user that a backup requested at once was written, with the
    // backup target (the folder, or the project file it overwrote).
    virtual void confirmForcedBackup(const QString& targetPath) = 0;
};

namespace AutoBackup {
// Installs the host (nullptr removes it).
void setHost(IAutoBackupHost* host);
// The installed host, or nullptr.
IAutoBackupHost* host();
} // namespace AutoBackup
