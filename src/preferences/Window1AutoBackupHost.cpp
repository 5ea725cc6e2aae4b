/*
 * Lets the auto-backup drive the main window's timer and report a requested backup in a message
 * dialog, whose second button opens the backup's folder.
 */
#include "preferences/Window1AutoBackupHost.h"

#include "controls/IDialogs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Null without a main window; both timer methods then do nothing.
ModeTimer* autoSaveTimer() {
    Window1* w = Window1::existing();
    return w ? w->form().TimerAutoSave : nullptr;
}

} // namespace

void Window1AutoBackupHost::autoSaveTimerOff() {
    if (ModeTimer* timer = autoSaveTimer())
        timer->setRunMode(ModeTimer::Off);
}

void Window1AutoBackupHost::autoSaveTimerRepeat(int periodMs) {
    if (ModeTimer* timer = autoSaveTimer()) {
        // The period is set before the timer runs, so it starts with the new interval.
        timer->setPeriod(periodMs);
        timer->setRunMode(ModeTimer::Multiple);
    }
}

// An existing folder "/shows/Backups" is returned itself; "/shows/tour.db" gives "/shows", as does
// a path that does not exist there.
QString Window1AutoBackupHost::folderToOpen(const QString& targetPath) {
    const QFileInfo target(targetPath);
    return target.isDir() ? target.absoluteFilePath() : target.absolutePath();
}

void Window1AutoBackupHost::confirmForcedBackup(const QString& targetPath) {
    MessageDialogRequest request;
    request.activeWindow = QApplication::activeWindow();
    request.message = QStringLiteral("Backup file saved to");
    request.explanation = QDir::toNativeSeparators(targetPath);
    request.actionButton.caption = QStringLiteral("Ok");
    request.alternateActionButton.caption = QStringLiteral("Open Folder");
    request.alternateActionButton.visible = true;
    request.cancelButton.visible = false;
    if (Dialogs::get().messageDialog(request) != QLatin1String("AlternateActionButton"))
        return;
    const QString folder = folderToOpen(targetPath);
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void installWindow1AutoBackupHost() {
    // Static because setHost receives only the address, which must stay valid after this function
    // returns.
    static Window1AutoBackupHost host;
    AutoBackup::setHost(&host);
}
