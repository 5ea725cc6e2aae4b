#include "preferences/AutoBackupTestFolderExists.h"

#include "controls/IDialogs.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/autobackup/ProcessAutoSave.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "preferences/PreferencesWindows.h"

#include <QApplication>
#include <QFileInfo>

namespace ModuleGlobal {

namespace {

std::function<void()>& opener() {
    static std::function<void()> current;
    return current;
}

} // namespace

void setPreferencesWindowOpener(std::function<void()> open) {
    opener() = std::move(open);
}

void AutoBackupTestFolderExists() {
    XmlWritePrefs* prefs = mPreferences;
    if (!prefs || !prefs->pAutoBackupIsRunning || prefs->pAutoBackupIntervalSeconds <= 0 ||
        prefs->pAutoBackupLocation.compare(QLatin1String("Custom Location"), Qt::CaseInsensitive) != 0)
        return;
    if (!AutoBackupFolderItem.isEmpty() && QFileInfo::exists(AutoBackupFolderItem))
        return;

    if (IAutoBackupHost* host = AutoBackup::host())
        host->autoSaveTimerOff();

    MessageDialogRequest request;
    request.activeWindow = QApplication::activeWindow();
    request.message = QStringLiteral("Auto-Backup has been disabled.");
    request.explanation =
        QStringLiteral("The custom backup location no longer exists. Please check Auto-Backup Preferences.");
    request.actionButton.caption = QStringLiteral("Fix Now...");
    request.alternateActionButton.visible = false;
    request.cancelButton.caption = QStringLiteral("Cancel");
    request.cancelButton.visible = true;
    if (Dialogs::get().messageDialog(request) != QLatin1String("ActionButton")) {
        // Switched off for real, so that the preferences window shows what
        // runs; the interval stays what the user chose.
        if (mPreferences)
            mPreferences->pAutoBackupIsRunning = false;
        return;
    }

    if (opener())
        opener()();
    else
        openPreferencesWindow();
    // Set up again from what the window left (the folder, the switch and
    // the interval as it showed them), through the usual rules, so that
    // timed backups start only while they are switched on and the project
    // has a file.
    ProcessAutoSave(false);
}

} // namespace ModuleGlobal
