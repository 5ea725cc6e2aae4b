#pragma once

#include "app/MenuBar.h"

// The start window's menu bar: one File menu.
class MainMenuBarSplash : public MenuBar {
    Q_OBJECT
public:
    // The one bar of this kind, built on the first request.
    static MainMenuBarSplash& instance();

private:
    template <class Bar> friend Bar& menuBarSingleInstance(Bar*& slot);
    MainMenuBarSplash();
    void FileMenu();
};
