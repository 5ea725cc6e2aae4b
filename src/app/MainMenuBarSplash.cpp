#include "app/MainMenuBarSplash.h"

#include "app/MenuBarSingletons.h"

namespace {
using K = MenuItemKind;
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
    buildMenu({QStringLiteral("FileMenu"),
               QStringLiteral("&File"),
               true,
               {
                   entry("FileNewTrack", "New Track...", "Cmd+N", K::Ordinary, true, false),
                   separator("UntitledSeparator2"),
                   entry("FileNewProject", "New Project..."),
                   entry("FileOpenProject", "Open...", "Cmd+Shift+O"),
                   entry("FileOpenRecent", "Open Recent..."),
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
