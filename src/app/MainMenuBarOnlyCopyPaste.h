#pragma once

#include "app/MenuBar.h"

// The menu bar of the track editor and the marker-type windows: File and
// Edit with the plain text commands.
class MainMenuBarOnlyCopyPaste : public MenuBar {
    Q_OBJECT
public:
    // The one bar of this kind, built on the first request.
    static MainMenuBarOnlyCopyPaste& instance();

private:
    template <class Bar> friend Bar& menuBarSingleInstance(Bar*& slot);
    MainMenuBarOnlyCopyPaste();
    void FileMenu();
    void EditMenu();
};
