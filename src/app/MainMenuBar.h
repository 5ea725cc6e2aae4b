#pragma once

#include "app/MenuBar.h"

// The main window's menu bar: File, Edit with the marker clipboard, Tools, a
// hidden "Debug" menu and Help.
class MainMenuBar : public MenuBar {
    Q_OBJECT
public:
    // The one bar of this kind, built on the first request.
    static MainMenuBar& instance();

private:
    template <class Bar> friend Bar& menuBarSingleInstance(Bar*& slot);
    MainMenuBar();
    void FileMenu();
    void EditMenu();
    void ToolsMenu();
    void ViewMenu();
    void HelpMenu();
};
