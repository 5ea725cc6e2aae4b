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
    if (!prefs || prefs->pAutoBackupIntervalSeconds <= 0 ||
        prefs->pAutoBackupLocation.compare(QLatin1String("Custom Location"), Qt::CaseInsensitive) != 0)
        return;
    if (!AutoBackupFolderItem.isEmpty() && QFileInfo::exists(AutoBackupFolderItem))
        return;

    const qint64 remembered = prefs->pAutoBackupIntervalSeconds;
    prefs->pAutoBackupIntervalSeconds = 0;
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
    if (Dialogs::get().messageDialog(request) != QLatin1String("ActionButton"))
        return;

    if (opener())
        opener()();
    else
        openPreferencesWindow();
    // The preferences may have been replaced (Restore Default) while the window was open.
    if (mPreferences)
        mPreferences->pAutoBackupIntervalSeconds = remembered;
    // Set up again through the usual rules, so that timed backups start only
    // while they are switched on and the project has a file.
    ProcessAutoSave(false);
}

} // namespace ModuleGlobal
