#pragma once

#include "app/MenuBar.h"

// The menu bar of the entry popup, the message dialog and the preferences
// window: File, Edit with the plain text commands, an empty Tools menu, a
// hidden "Debug" menu and Help.
class MainMenuBarCopyWithNormalCopyPaste : public MenuBar {
    Q_OBJECT
public:
    // The one bar of this kind, built on the first request.
    static MainMenuBarCopyWithNormalCopyPaste& instance();
    // The Edit menu with the plain text commands, shared with the editors' bar.
    static MenuSpec plainTextEditMenu();
    // The File menu of every bar but the main window's: New Track, the
    // project items given, then Save, Save As, Export and Preferences, all
    // off, and Quit. The enabling of New Track and Quit is the bar's own.
    static MenuSpec secondaryFileMenu(bool newTrackEnabled, const QList<MenuItemSpec>& projectItems,
                                      bool quitEnabled);
    // The project items of the dialogs' and the editors' File menu: New
    // Project and Open Project, both off.
    static QList<MenuItemSpec> dialogProjectItems();

private:
    template <class Bar> friend Bar& menuBarSingleInstance(Bar*& slot);
    MainMenuBarCopyWithNormalCopyPaste();
    void FileMenu();
    void EditMenu();
    void ToolsMenu();
    void ViewMenu();
    void HelpMenu();
};
