#pragma once

#include <QFont>
#include <QString>

// The fonts of the controls. Sizes are pixel sizes: a size the drawing code
// gives in points is one logical pixel each, as on the desktop the layouts
// were measured on.
namespace KitFont {

// Size of the user-interface font when a control leaves the size unset.
constexpr int kDefaultPixelSize = 13;

// The installed family for a wanted one: the wanted family when installed,
// else Lato, else DejaVu Sans (else whatever the desktop substitutes).
QString resolveFamily(const QString& wanted);

// ModuleGlobal::cFontName, resolved.
QString family();

// The named font (ModuleGlobal::cFontName) at a pixel size; 0 means the
// default size.
QFont named(int pixelSize, bool bold = false);

// The user-interface font ("the system font") at a pixel size; 0 means the
// default size.
QFont system(int pixelSize = 0, bool bold = false);

} // namespace KitFont
