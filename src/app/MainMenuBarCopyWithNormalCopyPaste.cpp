/*
 * Builds the dialogs' menu bar and supplies menu specs that other bars reuse. The static functions
 * only return specs and touch no bar, so the editors' and the start window's bars can call them
 * without creating this one; each caller passes the result to its own buildMenu. FileMenu shows
 * the full path: dialogProjectItems goes into secondaryFileMenu, whose spec goes to buildMenu.
 */
#include "app/MainMenuBarCopyWithNormalCopyPaste.h"

#include "app/MenuBarSingletons.h"

namespace {
using K = MenuItemKind;
MainMenuBarCopyWithNormalCopyPaste* gInstance = nullptr;
} // namespace

MainMenuBarCopyWithNormalCopyPaste& MainMenuBarCopyWithNormalCopyPaste::instance() {
    return menuBarSingleInstance(gInstance);
}

MainMenuBarCopyWithNormalCopyPaste::MainMenuBarCopyWithNormalCopyPaste()
    : MenuBar(QStringLiteral("MainMenuBarCopyWithNormalCopyPaste")) {
    FileMenu();
    EditMenu();
    ToolsMenu();
    ViewMenu();
    HelpMenu();
}

// New Track stays on and Quit is off, the reverse of what the editors' bar passes.
void MainMenuBarCopyWithNormalCopyPaste::FileMenu() {
    buildMenu(secondaryFileMenu(true, dialogProjectItems(), false));
}

MenuSpec MainMenuBarCopyWithNormalCopyPaste::secondaryFileMenu(bool newTrackEnabled,
                                                               const QList<MenuItemSpec>& projectItems,
                                                               bool quitEnabled) {
    // The list is joined in order: two fixed items, then the caller's, then nine fixed ones,
    // separators included. With the two of dialogProjectItems that makes 13, with the start
    // window's three it makes 14.
    QList<MenuItemSpec> items = {
        entry("FileNewTrack", "New Track...", "Cmd+N", K::Ordinary, true, newTrackEnabled),
        separator("UntitledSeparator2"),
    };
    items << projectItems;
    items << QList<MenuItemSpec>{
        separator("UntitledSeparator3"),
        entry("FileSave", "Save", "Cmd+S", K::Ordinary, true, false),
        entry("FileSaveAs", "Save As...", "Cmd+Shift+s", K::Ordinary, true, false),
        separator("UntitledSeparator0"),
        entry("FileExportMA2Timecodes", "Export MA2 Timecodes...", "Cmd+Shift+E", K::Ordinary, true, false),
        separator("UntitledSeparator"),
        entry("FilePreferences", "Preferences...", "Cmd+,", K::ApplicationMenuItem, true, false),
        separator("UntitledSeparator5"),
        entry("FileQuit", "&Quit", "Cmd+Q", K::QuitItem, true, quitEnabled),
    };
    return {QStringLiteral("FileMenu"), QStringLiteral("&File"), true, items};
}

// The start window does not use these: it passes its own entries, which are not turned off and
// include Open Recent.
QList<MenuItemSpec> MainMenuBarCopyWithNormalCopyPaste::dialogProjectItems() {
    return {
        entry("FileNewProject", "New Project...", "", K::Ordinary, true, false),
        entry("FileOpenProject", "Open Project...", "Cmd+Shift+O", K::Ordinary, true, false),
    };
}

MenuSpec MainMenuBarCopyWithNormalCopyPaste::plainTextEditMenu() {
    return {QStringLiteral("EditMenu"),
            QStringLiteral("&Edit"),
            true,
            {
                entry("EditUndo", "&Undo", "Cmd+Z"),
                entry("EditRedo", "Redo", "Cmd+Shift+Z"),
                separator("EditSeparator1"),
                entry("EditCut", "Cu&t", "Cmd+X"),
                entry("EditCopy", "&Copy", "Cmd+C"),
                entry("EditPaste", "&Paste", "Cmd+V"),
                entry("EditClear", "&Delete"),
                separator("EditSeparator2"),
                entry("EditSelectAll", "Select &All", "Cmd+A"),
            }};
}

void MainMenuBarCopyWithNormalCopyPaste::EditMenu() {
    buildMenu(plainTextEditMenu());
}

// The empty list leaves the menu without entries while its name and title stay.
void MainMenuBarCopyWithNormalCopyPaste::ToolsMenu() {
    buildMenu({QStringLiteral("ToolsMenu"), QStringLiteral("Tools"), true, {}});
}

// The LTC entries sit here rather than under Tools as in the main window's bar, with the same
// names but shorter captions; the false after the title hides them along with the menu.
void MainMenuBarCopyWithNormalCopyPaste::ViewMenu() {
    buildMenu({QStringLiteral("ViewMenu"),
               QStringLiteral("Debug"),
               false,
               {
                   entry("ViewOffsets", "Show Offset"),
                   separator("UntitledSeparator1"),
                   entry("ViewDebug", "---DEBUG---"),
                   entry("ViewLTCisLeft", "LTC Is Left"),
                   entry("ViewLTCIsRight", "LTC Is Right"),
                   separator("UntitledSeparator4"),
               }});
}

// The last false turns About off here; the main window's bar leaves that flag at its default.
void MainMenuBarCopyWithNormalCopyPaste::HelpMenu() {
    buildMenu({QStringLiteral("HelpMenu"),
               QStringLiteral("Help"),
               true,
               {
                   entry("HelpAbout", "About", "", K::ApplicationMenuItem, true, false),
               }});
}
