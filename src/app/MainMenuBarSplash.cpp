#include "app/MainMenuBarSplash.h"

#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MenuBarSingletons.h"

namespace {
MainMenuBarSplash* gInstance = nullptr;
} // namespace

MainMenuBarSplash& MainMenuBarSplash::instance() {
    return menuBarSingleInstance(gInstance);
}

MainMenuBarSplash::MainMenuBarSplash() : MenuBar(QStringLiteral("MainMenuBarSplash")) {
    FileMenu();
}

void MainMenuBarSplash::FileMenu() {
    // Only New Project, Open, Open Recent and Quit act here; the others are
    // what only the main window does.
    const QList<MenuItemSpec> projectItems = {
        entry("FileNewProject", "New Project..."),
        entry("FileOpenProject", "Open...", "Cmd+Shift+O"),
        entry("FileOpenRecent", "Open Recent..."),
    };
    buildMenu(MainMenuBarCopyWithNormalCopyPaste::secondaryFileMenu(false, projectItems, true));
}
