#include "app/MainWindowHooks.h"

#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MainMenuBarOnlyCopyPaste.h"
#include "app/MainMenuBarSplash.h"
#include "app/MissingMediaLocatorProgress.h"
#include "app/WindowMissingMedia.h"
#include "controls/SecondaryMenuBar.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/global/ModuleGlobal.h"
#include "export/window/OpenExportWindow.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "markertypes/window1/MarkerTypesWindow1.h"
#include "model/missingmedia/MissingMedia.h"
#include "preferences/IPreferencesMainWindow.h"
#include "preferences/PreferencesWindows.h"
#include "trackeditor/TrackEditor.h"

#include <QMainWindow>

namespace MainWindowHooks {

void install() {
    Window1Hooks& hooks = Window1::hooks();
    installUpdateCheck(QStringLiteral(VARDELOS_UPDATE_SERVICE_URL));
    // The scan for missing media at each track load, and the search for a
    // moved file of the track being loaded.
    hooks.MissingMediaSearch01 = [](QWidget* within) {
        return WindowMissingMedia::MissingMediaSearch01(within);
    };
    hooks.MissingMediaLocator = [](const QString& file, double duration) {
        return MissingMediaLocatorProgress::locate(Window1::existing(), file, duration);
    };
    hooks.openExportWindow = openExportWindow;
    hooks.openPreferencesWindow = openPreferencesWindow;
    hooks.openKeyboardShortcutsDialog = openKeyboardShortcutsDialog;
    // The settings window places itself at the bar's settings button.
    hooks.openMarkerTypeSettings = [](int, int) { MarkerTypesWindow1::openSettingsWindow(); };
    // The sync pass and the backup pass with its folder test.
    MarkerTypesWindow1::install();
    installAutoBackup();
    // The preferences window rewrites the track list's numbers at once.
    PreferencesMainWindow::window1().updateTrackPrefixes = [] {
        if (Window1* window = Window1::existing())
            window->form().lbSources->UpdatePrefixPreference();
    };

    TrackEditor::install();
    installSecondaryMenuBars();
}

void installSecondaryMenuBars() {
    SecondaryMenuBar::setInstaller([](QWidget* window, SecondaryMenuBar::Kind kind) {
        // A window without a bar of its own has no global bar on Linux to
        // stand in for it: it shows the default bar's File menu along its
        // top edge (its form makes room), and the items' shortcuts work
        // wherever its focus is.
        if (kind == SecondaryMenuBar::Kind::ApplicationDefault) {
            MainMenuBarSplash& bar = MainMenuBarSplash::instance();
            bar.installAsActions(window);
            SecondaryMenuBar::showAlongTop(window, bar.createMenuBarWidget(window));
            return;
        }
        MenuBar& bar = kind == SecondaryMenuBar::Kind::OnlyCopyPaste
                           ? static_cast<MenuBar&>(MainMenuBarOnlyCopyPaste::instance())
                           : static_cast<MenuBar&>(MainMenuBarCopyWithNormalCopyPaste::instance());
        // An editor window shows its bar; the fixed-size dialogs have no room
        // for one in their forms and carry its items as their own actions.
        if (auto* main = qobject_cast<QMainWindow*>(window))
            bar.installOn(main);
        else
            bar.installAsActions(window);
    });
}

void uninstall() {
    SecondaryMenuBar::setInstaller({});
    TrackEditor::uninstall();
    PreferencesMainWindow::window1().updateTrackPrefixes = nullptr;
    AutoBackup::setHost(nullptr);
    MarkerTypesWindow1::uninstall();
    Window1::resetHooks();
}

void installUpdateCheck(const QString& serviceAddress) {
    Window1Hooks& hooks = Window1::hooks();
    QString base = serviceAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty()) {
        hooks.checkForUpdates = updateCheckWithoutService;
        return;
    }
    hooks.checkForUpdates = [base](bool) {
        if (Window1* window = Window1::existing())
            window->SendUpdateCheck(base);
    };
}

void updateCheckWithoutService(bool automatic) {
    if (!automatic)
        ModuleGlobal::MessageBoxPro(QStringLiteral("No update service is configured."));
}

} // namespace MainWindowHooks
