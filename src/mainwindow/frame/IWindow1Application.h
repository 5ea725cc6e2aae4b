#pragma once

#include <QRect>
#include <QString>

class QMainWindow;

// What the main window needs of the application object: saving, opening,
// the start window, the frame remembered between two main windows, and the
// flag that a save question was already answered on the way to another
// project. The application installs its implementation with
// Window1::setApplication; tests install a fake.
class IWindow1Application {
public:
    virtual ~IWindow1Application() = default;

    // Saves the project: quick writes the project's own file, otherwise a
    // save dialog asks for the target first. True only when a file was
    // written; false when the dialog was cancelled or the save failed (the
    // failure is reported by the save itself).
    virtual bool fileSaveAs(bool quick) = 0;
    // Opens a project file, asking for one in an open dialog when file is
    // empty (with its own save question). False when the open stopped.
    virtual bool fileOpenMenu(const QString& file) = 0;
    // Starts a new project (with its own save question). False when it
    // stopped.
    virtual bool fileNewMenu() = 0;

    virtual void showStartWindow() = 0;
    virtual void closeStartWindow() = 0;

    // The main window's frame kept in memory while the application runs; a
    // null rectangle while none is kept.
    virtual QRect RecallWindow1Dimentions() const = 0;
    virtual void StoreWindow1Dimentions(const QRect& frame) = 0;

    // Set when the save question was already answered on the way to
    // another project: the close that follows asks nothing.
    virtual bool SaveProtectionHandledByFileOpen() const = 0;
    virtual void setSaveProtectionHandledByFileOpen(bool handled) = 0;

    // Installs the main window's menu bar on the window, before the window's
    // other settings. Without an application the window has none.
    virtual void installMainMenuBar(QMainWindow* window) = 0;
};
