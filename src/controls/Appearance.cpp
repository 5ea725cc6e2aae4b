/*
 * Gives the application its dark look and remembers whether the desktop itself was dark.
 * applyApplicationAppearance has to run at start, before anything else replaces the platform
 * palette, because it measures that palette. ForceDarkMode later gives the same palette to single
 * windows.
 */
#include "controls/Appearance.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "core/global/ModuleGlobal.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace {
// Reads as false until applyApplicationAppearance or setSystemIsInDarkMode has run.
bool gSystemIsDark = false;
} // namespace

bool systemIsInDarkMode() {
    return gSystemIsDark;
}

void setSystemIsInDarkMode(bool dark) {
    gSystemIsDark = dark;
}

QPalette darkApplicationPalette() {
    using namespace ModuleGlobal;
    const QColor text = kitColor(cTextColor);
    const QColor dimmed = kitColor(kPressedGrey);
    QPalette pal;
    // Setting a role without naming a group sets it for active, inactive and disabled widgets
    // alike. The disabled colours further down must therefore come after these lines, or they
    // would be overwritten.
    pal.setColor(QPalette::Window, kitColor(uiColour2_DarkWindowBackground));
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, kitColor(uiColour12_DarkSurroundBackground));
    pal.setColor(QPalette::AlternateBase, kitColor(uiColour11_DarkToolbarBackground));
    pal.setColor(QPalette::ToolTipBase, kitColor(uiColour11_DarkToolbarBackground));
    pal.setColor(QPalette::ToolTipText, text);
    pal.setColor(QPalette::PlaceholderText, dimmed);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, kitColor(uiColour5_ButtonCancel));
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::BrightText, kitColor(Color3_Red));
    // The bevel greys fall step by step from Light to a black Shadow.
    pal.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
    pal.setColor(QPalette::Midlight, QColor(0x3A, 0x3A, 0x3A));
    pal.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    pal.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    pal.setColor(QPalette::Shadow, QColor(0, 0, 0));
    pal.setColor(QPalette::Highlight, kitColor(uiColour4_ButtonSave));
    pal.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    pal.setColor(QPalette::Link, kitColor(Color7_Cyan));
    pal.setColor(QPalette::LinkVisited, kitColor(Color4_Pink));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Disabled, role, dimmed);
    }
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x30, 0x30, 0x30));
    return pal;
}

void applyApplicationAppearance(QApplication& app) {
    // The desktop's scheme, read before our palette replaces it.
    const QPalette platform = app.palette();
    // Lightness runs from 0 to 255: a window grey of 48 counts as dark, one of 240 as light.
    setSystemIsInDarkMode(platform.color(QPalette::Window).lightness() < 128);
    if (systemIsInDarkMode())
        ModuleGlobal::ForceDarkModeAlways = false;
    // A null result leaves the current style in place; otherwise the application takes ownership
    // of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(darkApplicationPalette());
    QApplication::setFont(KitFont::system());
}

namespace ModuleGlobal {
// A null window is ignored. Child widgets inherit the palette for the roles they have not set
// themselves.
void ForceDarkMode(QWidget* window) {
    // Every window gets the same dark palette, whatever the desktop's own
    // scheme: the desktop's dark schemes differ from ours.
    if (window != nullptr)
        window->setPalette(darkApplicationPalette());
}
} // namespace ModuleGlobal
