#pragma once

#include "core/global/ModuleGlobal.h"

#include <QColor>

// A palette colour (0xRRGGBB) as a QColor. Transparency is a percentage as the
// drawing code states it: 0 opaque, 100 invisible.
inline QColor kitColor(ModuleGlobal::Color rgb, double transparency = 0.0) {
    QColor c(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
             static_cast<int>(rgb & 0xFF));
    if (transparency < 0.0)
        transparency = 0.0;
    if (transparency > 100.0)
        transparency = 100.0;
    c.setAlphaF(static_cast<float>((100.0 - transparency) / 100.0));
    return c;
}

// The grey of a pressed symbol.
constexpr ModuleGlobal::Color kPressedGrey = 0x808080;
// The outline grey of the dialogs' panels.
constexpr ModuleGlobal::Color kOutlineGrey = 0xAAAAAA;
// The kit's default button colour.
constexpr ModuleGlobal::Color kDefaultButtonColor = 0x324E6B;
