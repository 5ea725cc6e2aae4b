#include "app/MainMenuBarOnlyCopyPaste.h"

#include "app/MainMenuBarCopyWithNormalCopyPaste.h"
#include "app/MenuBarSingletons.h"

namespace {
using K = MenuItemKind;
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
    buildMenu({QStringLiteral("FileMenu"),
               QStringLiteral("&File"),
               true,
               {
                   entry("FileNewTrack", "New Track...", "Cmd+N", K::Ordinary, true, false),
                   separator("UntitledSeparator2"),
                   entry("FileNewProject", "New Project...", "", K::Ordinary, true, false),
                   entry("FileOpenProject", "Open Project...", "Cmd+Shift+O", K::Ordinary, true, false),
                   separator("UntitledSeparator3"),
                   entry("FileSave", "Save", "Cmd+S", K::Ordinary, true, false),
                   entry("FileSaveAs", "Save As...", "Cmd+Shift+s", K::Ordinary, true, false),
                   separator("UntitledSeparator0"),
                   entry("FileExportMA2Timecodes", "Export MA2 Timecodes...", "Cmd+Shift+E", K::Ordinary,
                         true, false),
                   separator("UntitledSeparator"),
                   entry("FilePreferences", "Preferences...", "Cmd+,", K::ApplicationMenuItem, true, false),
                   separator("UntitledSeparator5"),
                   entry("FileQuit", "&Quit", "Cmd+Q", K::QuitItem),
               }});
}

void MainMenuBarOnlyCopyPaste::EditMenu() {
    buildMenu(MainMenuBarCopyWithNormalCopyPaste::plainTextEditMenu());
}
