#pragma once

#include <QString>

class MenuBar;

// A control, window or the application object that answers menu items by
// their names. A handler returns true when it has carried out the item.
class IMenuHandler {
public:
    virtual ~IMenuHandler() = default;
    // Whether this object has a handler for the item (the auto-enable rule).
    virtual bool hasMenuHandler(const QString& itemName) const = 0;
    // Carries out the item; true when handled.
    virtual bool handleMenuItem(const QString& itemName) = 0;
    // The window's own enable step, run after the auto-enable rule while the
    // window is in front. Only the main window has one.
    virtual void enableMenuItems(MenuBar& bar) { (void)bar; }
};
