#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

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
    // Sends the update check; automatic tells which kind (already stored
    // on the window's connection). The application installs one that sends
    // the request through Window1::SendUpdateCheck when an update service
    // is configured. Default: none.
    std::function<void(bool automatic)> checkForUpdates;
    // Opens an address in the user's web browser (the update dialog's
    // download button). Default: the desktop's browser.
    std::function<bool(const QUrl& address)> openUrl;
    // The scan of every track for missing media at the start of a track
    // load, with the Missing Media Locator window shown modally within the
    // window given while files are missing; true when it ended normally.
    // Default: none (the load goes on without a scan).
    std::function<bool(QWidget* within)> MissingMediaSearch01;
    // The search for one missing file of the track being loaded: a file of
    // the same name and measured duration, or an empty path. Default: none
    // (nothing is found).
    std::function<QString(const QString& missingFile, double measuredDuration)> MissingMediaLocator;
    // Opens the marker-type settings window modally within the main window,
    // its top-left corner at that screen position (the marker-type bar's
    // settings button). Default: none.
    std::function<void(int left, int top)> openMarkerTypeSettings;
    // The windows of the File menu, each modal within the main window and
    // returning once closed: the export window (given the main window as
    // its parent, once there are markers to export), the preferences window
    // and the keyboard-shortcuts dialog. Default: none (the item does nothing).
    std::function<void(QWidget* parent)> openExportWindow;
    std::function<void()> openPreferencesWindow;
    std::function<void()> openKeyboardShortcutsDialog;
    // Adds a marker for every Marker element of a marker sync file whose
    // track and marker type the project has (found by name); an empty text
    // when the file was read, else why not. The file is checked before
    // anything is taken from it. Default: none.
    std::function<QString(const QString& path)> importMarkersFile;
};
