#pragma once

#include <functional>

class QMenuBar;
class QWidget;

// The menu bars of the dialogs and editor windows. The bars themselves
// belong to the application shell, which links above every window library:
// a window names the kind of bar it takes, and the shell's installer gives
// it one. Without an installer (a window tested on its own) it has none.
namespace SecondaryMenuBar {

enum class Kind {
    // File, Edit with the plain text commands, Tools, a hidden Debug menu
    // and Help: the entry popup, the message dialog, the preferences window.
    CopyWithNormalCopyPaste,
    // File and Edit: the track editor and the marker-type windows.
    OnlyCopyPaste,
    // The application's default bar, for a window that has no bar of its
    // own (the export window, the keyboard-shortcuts dialog, the missing-media
    // locator, the debug log): File with New Project, Open, Open Recent and
    // Quit, answered by the application object.
    ApplicationDefault,
};

void setInstaller(std::function<void(QWidget* window, Kind kind)> installer);
// Called by a window when its form is laid out, before its other settings.
void install(QWidget* window, Kind kind);

// For the installer: shows the bar along the top edge of a window that has
// no QMainWindow to hold it, always in the window (never a desktop's global
// bar) and as wide as the window.
void showAlongTop(QWidget* window, QMenuBar* bar);
// The height of the bar shown along the window's top edge; 0 without one.
int barHeight(const QWidget* window);
// For a form laid out at fixed places: moves it down below the bar and
// makes the window that much taller (a fixed size too). Called once the
// form is built; nothing without a bar.
void makeRoomForBar(QWidget* window);

} // namespace SecondaryMenuBar
