#pragma once

#include <QPalette>

class QApplication;
class QWidget;

namespace ModuleGlobal {
// Gives a window the application's dark appearance: the one dark palette.
void ForceDarkMode(QWidget* window);
} // namespace ModuleGlobal

// The Fusion style, the dark palette and the application font for the whole
// application. Notes first whether the desktop itself is dark and clears
// ModuleGlobal::ForceDarkModeAlways when it is.
void applyApplicationAppearance(QApplication& app);

// The dark palette every window uses.
QPalette darkApplicationPalette();

// Whether the desktop's own colour scheme is dark, as noted at start.
bool systemIsInDarkMode();
// Sets what systemIsInDarkMode() answers (start-up and tests).
void setSystemIsInDarkMode(bool dark);
