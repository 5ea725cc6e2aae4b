#include "app/Window1Host.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/preferences/AutoBackupFolderItemConfigure.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"

#include <algorithm>
#include <limits>

void Window1Host::showMainWindow() {
    // A new window runs its open handling while it is made: it closes the
    // start window, applies the remembered frame and fills itself from the
    // working database.
    Window1* window = Window1::instance();
    window->show();
    window->raise();
    window->activateWindow();
}

bool Window1Host::closeMainWindow() {
    Window1* window = Window1::existing();
    return !window || window->closeMainWindow();
}

bool Window1Host::isMainWindowOpen() const {
    const Window1* window = Window1::existing();
    return window && window->isVisible();
}

void Window1Host::SetWindow1Title() {
    if (Window1* window = Window1::existing())
        window->SetWindow1Title();
}

void Window1Host::setUnsavedChangesMark(bool unsaved) {
    if (Window1* window = Window1::existing())
        window->setWindowModified(unsaved);
}

void Window1Host::rearmAutoBackup() {
    if (Window1* window = Window1::existing())
        armAutoBackupTimer(*window->form().TimerAutoSave);
}

QWidget* Window1Host::mainWindowWidget() const {
    return Window1::existing();
}

void Window1Host::armAutoBackupTimer(ModeTimer& timer) {
    const XmlWritePrefs* prefs = ModuleGlobal::mPreferences;
    if (!prefs || !prefs->pAutoBackupIsRunning) {
        timer.setRunMode(ModeTimer::Off);
        ModuleGlobal::log(QStringLiteral("autosave timer intitialised to OFF"));
        return;
    }
    if (ModuleGlobal::globalDbFile.isEmpty()) {
        ModuleGlobal::log(QStringLiteral("Global DB File is NIL"));
        return;
    }
    timer.setRunMode(ModeTimer::Off);
    ModuleGlobal::AutoBackupFolderItemConfigure();
    if (ModuleGlobal::AutoBackupFolderItem.isEmpty()) {
        ModuleGlobal::log(QStringLiteral("AUTO BACKUP HAS FAILED TO START ") + QString(67, QLatin1Char('!')));
        return;
    }
    if (prefs->pAutoBackupIntervalSeconds < 1) {
        ModuleGlobal::log(QStringLiteral("autosave timer intitialised to OFF"));
        return;
    }
    // An interval too long for the timer waits as long as the timer can.
    const qint64 longest = std::numeric_limits<int>::max() / 1000;
    const int period = static_cast<int>(std::min(prefs->pAutoBackupIntervalSeconds, longest) * 1000);
    timer.setPeriod(period);
    timer.setRunMode(ModeTimer::Multiple);
    ModuleGlobal::log(QStringLiteral("autosave timer intitialised at period ") + QString::number(period));
}
