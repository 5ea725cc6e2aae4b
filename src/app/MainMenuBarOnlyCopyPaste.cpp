#include "app/MainMenuBarOnlyCopyPaste.h"

#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MenuBarSingletons.h"

namespace {
MainMenuBarOnlyCopyPaste* gInstance = nullptr;
} // namespace

MainMenuBarOnlyCopyPaste& MainMenuBarOnlyCopyPaste::instance() {
    return menuBarSingleInstance(gInstance);
}

MainMenuBarOnlyCopyPaste::MainMenuBarOnlyCopyPaste() : MenuBar(QStringLiteral("MainMenuBarOnlyCopyPaste")) {
    FileMenu();
    EditMenu();
}

void MainMenuBarOnlyCopyPaste::FileMenu() {
    // As the dialogs' File menu, but New Track is off and Quit is on.
    buildMenu(MainMenuBarCopyWithNormalCopyPaste::secondaryFileMenu(
        false, MainMenuBarCopyWithNormalCopyPaste::dialogProjectItems(), true));
}

void MainMenuBarOnlyCopyPaste::EditMenu() {
    buildMenu(MainMenuBarCopyWithNormalCopyPaste::plainTextEditMenu());
}
