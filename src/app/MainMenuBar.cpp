/*
 * Describes the main window's menus as data and builds them when the single bar is constructed.
 * The constructor runs one builder per menu; each puts a name, a title, a shown flag and a list of
 * entries into a spec and hands it to buildMenu. The entries hold no handler, only a name, a
 * caption and, where needed, a shortcut, a kind and flags.
 */
#include "app/MainMenuBar.h"

#include "app/MenuBarSingletons.h"

namespace {
using K = MenuItemKind;
// menuBarSingleInstance takes this pointer by reference, so it can keep the bar here between
// requests.
MainMenuBar* gInstance = nullptr;
} // namespace

MainMenuBar& MainMenuBar::instance() {
    return menuBarSingleInstance(gInstance);
}

MainMenuBar::MainMenuBar() : MenuBar(QStringLiteral("MainMenuBar")) {
    FileMenu();
    EditMenu();
    ToolsMenu();
    ViewMenu();
    HelpMenu();
}

// Unlike secondaryFileMenu, this passes no enabled flag, so every entry keeps the default of
// entry(). The recent projects entry is named FileRecentProjects here but FileOpenRecent in the
// start window's bar; code that goes by names has to know both.
void MainMenuBar::FileMenu() {
    buildMenu({QStringLiteral("FileMenu"),
               QStringLiteral("&File"),
               true,
               {
                   entry("FileNewTrack", "New Track...", "Cmd+N"),
                   separator("UntitledSeparator2"),
                   entry("FileNewProject", "New Project"),
                   entry("FileOpenProject", "Open...", "Cmd+Shift+O"),
                   entry("FileRecentProjects", "Open Recent..."),
                   separator("UntitledSeparator3"),
                   entry("FileSave", "Save", "Cmd+S"),
                   entry("FileSaveAs", "Save As...", "Cmd+Shift+s"),
                   separator("UntitledSeparator0"),
                   entry("FileExportMA2Timecodes", "Export MA2 Timecodes...", "Cmd+Shift+E"),
                   separator("UntitledSeparator"),
                   entry("FileCheckForUpdates", "Check For Updates...", "", K::ApplicationMenuItem),
                   entry("FilePreferences", "Preferences...", "Cmd+,", K::ApplicationMenuItem),
                   entry("FileKeyboardShortcuts", "Keyboard Shortcuts...", "", K::ApplicationMenuItem),
                   separator("UntitledSeparator6"),
                   separator("UntitledSeparator5"),
                   entry("FileQuit", "&Quit", "Cmd+Q", K::QuitItem),
               }});
}

// Cut, Copy and Paste have names of their own here, such as EditCutMarker, while plainTextEditMenu
// uses EditCut with the same Cmd+X. That keeps the marker commands apart from the text commands;
// the other entries are named alike in both menus.
void MainMenuBar::EditMenu() {
    buildMenu({QStringLiteral("EditMenu"),
               QStringLiteral("&Edit"),
               true,
               {
                   entry("EditUndo", "&Undo", "Cmd+Z"),
                   entry("EditRedo", "Redo", "Cmd+Shift+Z"),
                   separator("EditSeparator1"),
                   entry("EditCutMarker", "Cut", "Cmd+X"),
                   entry("EditCopyMarker", "Copy", "Cmd+C"),
                   entry("EditPasteMarker", "Paste", "Cmd+V"),
                   entry("EditClear", "&Delete"),
                   separator("EditSeparator2"),
                   entry("EditSelectAll", "Select &All", "Cmd+A"),
               }});
}

// Only ToolsTogglePauseForLabel passes the last flag as false, so it starts disabled. The two LTC
// entries have View names although they sit under Tools, and "is" is spelled differently in each
// (ViewLTCisLeft, ViewLTCIsRight), which matters wherever a name is compared exactly.
void MainMenuBar::ToolsMenu() {
    buildMenu({QStringLiteral("ToolsMenu"),
               QStringLiteral("Tools"),
               true,
               {
                   separator("UntitledSeparator9"),
                   entry("ToolsNewOffsetFromCurrentPosition", "New Offset From Current Position..."),
                   separator("UntitledSeparator8"),
                   entry("ToolsToggleFadeTimeDisplay", "Toggle Fade Time Display", "Cmd+T"),
                   entry("ToolsToggleMultiTrackView", "Toggle Expand Multi Track", "Cmd+E"),
                   separator("UntitledSeparator7"),
                   entry("ToolsLabelVardelOsAtCreation", "Toggle Label Vardelos At Creation", "Cmd+Option+L"),
                   entry("ToolsTogglePauseForLabel", "Toggle Pause While Labelling", "Cmd+Option+P",
                         K::Ordinary, true, false),
                   separator("UntitledSeparator10"),
                   entry("ViewLTCisLeft", "LTC Is Left - Display Right Channel Waveform"),
                   entry("ViewLTCIsRight", "LTC Is Right - Display Left Channel Waveform"),
               }});
}

// ViewOffsets passes false in the flag before the enabled one, on top of the false that hides the
// whole menu.
void MainMenuBar::ViewMenu() {
    // Nothing ever shows this menu.
    buildMenu({QStringLiteral("ViewMenu"),
               QStringLiteral("Debug"),
               false,
               {
                   entry("ViewOffsets", "Show Offset", "", K::Ordinary, false),
                   separator("UntitledSeparator1"),
                   entry("ViewDebug", "---DEBUG---"),
                   separator("UntitledSeparator4"),
               }});
}

// About has the ApplicationMenuItem kind, as Preferences does, and unlike in the dialogs' bar no
// flag turns it off.
void MainMenuBar::HelpMenu() {
    buildMenu({QStringLiteral("HelpMenu"),
               QStringLiteral("Help"),
               true,
               {
                   entry("HelpAbout", "About", "", K::ApplicationMenuItem),
               }});
}
