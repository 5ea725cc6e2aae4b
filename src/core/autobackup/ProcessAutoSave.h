#pragma once

#include <QtGlobal>

namespace ModuleGlobal {

// Sets the auto-backup up from the preferences. Not forced: stops the main
// window's backup timer and, when timed backups are on, the project has a
// file, a backup target is found and the interval is at least 1 second,
// starts it again repeating at the interval. Forced ("Test Backup File
// Now"): with a project file and a target, runs one backup pass at once and
// confirms it when a backup file was written; the timer stays off.
void ProcessAutoSave(bool force);

// The timer period for an interval in seconds, in milliseconds (bounded to
// what a timer can hold).
int AutoSaveTimerPeriod(qint64 intervalSeconds);

} // namespace ModuleGlobal
