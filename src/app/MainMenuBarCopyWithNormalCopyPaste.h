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

private:
    template <class Bar> friend Bar& menuBarSingleInstance(Bar*& slot);
    MainMenuBarCopyWithNormalCopyPaste();
    void FileMenu();
    void EditMenu();
    void ToolsMenu();
    void ViewMenu();
    void HelpMenu();
};
