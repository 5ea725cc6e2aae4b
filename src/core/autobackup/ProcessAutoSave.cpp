/*
 * Decides from the preferences and the project state whether to stop the timer, restart it or run
 * one backup at once. The timer is stopped before the target is looked up, so a missing target
 * leaves no old timer running. A forced call ends after its pass and does not reach the restart.
 */
#include "core/autobackup/ProcessAutoSave.h"

#include "core/autobackup/AutoSaveActionByThread.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/AutoBackupFolderItemConfigure.h"
#include "core/preferences/XmlWritePrefs.h"

#include <limits>

namespace ModuleGlobal {

namespace {

void timerOff() {
    if (IAutoBackupHost* host = AutoBackup::host())
        host->autoSaveTimerOff();
}

} // namespace

int AutoSaveTimerPeriod(qint64 intervalSeconds) {
    // The longest interval in whole seconds whose milliseconds fit an int: 2147483. An interval of
    // 3000000 seconds therefore gives 2147483000 ms instead of overflowing.
    constexpr qint64 maxSeconds = std::numeric_limits<int>::max() / 1000;
    if (intervalSeconds > maxSeconds)
        return static_cast<int>(maxSeconds * 1000);
    return static_cast<int>(intervalSeconds * 1000);
}

void ProcessAutoSave(bool force) {
    if (!mPreferences)
        return;
    // A forced call goes on even when timed backups are switched off.
    if (!mPreferences->pAutoBackupIsRunning && !force) {
        timerOff();
        log(QStringLiteral("autosave timer intitialised to OFF"));
        return;
    }
    if (globalDbFile.isEmpty()) {
        log(QStringLiteral("Global DB File is NIL"));
        return;
    }
    timerOff();
    // Runs before the test below, which reads the AutoBackupFolderItem this call is there to set
    // up.
    AutoBackupFolderItemConfigure();
    if (AutoBackupFolderItem.isEmpty()) {
        log(QStringLiteral("AUTO BACKUP HAS FAILED TO START ") + QString(67, QLatin1Char('!')));
        return;
    }
    if (force) {
        // Confirmed only when a file was really written: a failure has been
        // reported by the copy itself and must not be followed by "saved".
        const AutoSaveOutcome outcome = AutoSavePass([] { return ModuleDatabase::dbaBackupToFile(true); });
        if (outcome == AutoSaveOutcome::BackedUp)
            if (IAutoBackupHost* host = AutoBackup::host())
                host->confirmForcedBackup(AutoBackupFolderItem);
        return;
    }
    // AutoSaveTimerPeriod has no lower bound, so zero and negative intervals are stopped here.
    if (mPreferences->pAutoBackupIntervalSeconds < 1) {
        log(QStringLiteral("autosave timer intitialised to OFF"));
        return;
    }
    const int period = AutoSaveTimerPeriod(mPreferences->pAutoBackupIntervalSeconds);
    if (IAutoBackupHost* host = AutoBackup::host())
        host->autoSaveTimerRepeat(period);
    log(QStringLiteral("autosave timer intitialised at period ") + QString::number(period));
}

} // namespace ModuleGlobal
