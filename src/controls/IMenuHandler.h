#pragma once

#include <QString>

// The items of the menu bar in use, as a window's enable step sees them:
// reached by their names only, so that a window needs nothing of the bar.
class IMenuItemStates {
public:
    virtual ~IMenuItemStates() = default;
    // Sets the enabled state of the item of that name; a name the bar does
    // not hold is ignored.
    virtual void setItemEnabled(const QString& itemName, bool enabled) = 0;
};

// A control, window or the application object that answers menu items by
// their names. A handler returns true when it has carried out the item.
// The menu router finds a handler by a cast to this interface, so the
// windows of every library implement this one class.
class IMenuHandler {
public:
    virtual ~IMenuHandler() = default;
    // Whether this object has a handler for the item (the auto-enable rule).
    virtual bool hasMenuHandler(const QString& itemName) const = 0;
    // Carries out the item; true when handled.
    virtual bool handleMenuItem(const QString& itemName) = 0;
    // The window's own enable step, run after the auto-enable rule while the
    // window is in front. Only the main window has one.
    virtual void enableMenuItems(IMenuItemStates& items) { (void)items; }
};
