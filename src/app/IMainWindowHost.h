#pragma once

class QString;
class QWidget;

// What the application object needs of the main window. There is one main
// window; the host creates it when it is shown while none exists.
class IMainWindowHost {
public:
    virtual ~IMainWindowHost() = default;
    // Shows the main window, creating it when none exists. Its open handling
    // closes the start window, sets ModuleGlobal::Window1IsOpen, applies the
    // frame remembered by the application object and fills the window from
    // the working database.
    virtual void showMainWindow() = 0;
    // Closes the main window and runs its close handling, which remembers
    // its frame and may ask the save question. False when the close was
    // cancelled and the window stays.
    // True at once when no main window is open.
    virtual bool closeMainWindow() = 0;
    virtual bool isMainWindowOpen() const = 0;
    // Sets the title from the version, the project file and the loaded track.
    virtual void SetWindow1Title() = 0;
    // The unsaved-changes mark of the window.
    virtual void setUnsavedChangesMark(bool unsaved) = 0;
    // The main window as a parent for dialogs; nullptr when none is open.
    virtual QWidget* mainWindowWidget() const = 0;
    // Carries out an item of the main window's own menu (its handler, as if
    // chosen in its bar). False when no main window is open or its handler
    // did not handle the item.
    virtual bool handleMainWindowMenuItem(const QString& itemName) = 0;
};
