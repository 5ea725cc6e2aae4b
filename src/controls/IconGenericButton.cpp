/*
 * Paints a rounded caption button and emits Pressed when the mouse is released inside it.
 * mouseDown() and mouseDrag() keep mHighlight in step with the pointer, and paint() turns it into
 * a fill through currentFillTransparency(), where an override wins over fillTransparency().
 */
#include "controls/IconGenericButton.h"

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconGenericButton::IconGenericButton(QWidget* parent) : KitCanvas(parent) {}

double IconGenericButton::fillTransparency(bool pressed, bool systemDark, bool forceDarkAlways) {
    double t = 0.0;
    if (systemDark || forceDarkAlways)
        t = pressed ? 50.0 : 0.0;
    // Overwrites the value above unless both flags are set: with only systemDark true, a pressed
    // button gets 50 first and ends at 0.
    if (!systemDark || !forceDarkAlways)
        t = pressed ? 0.0 : 50.0;
    return t;
}

double IconGenericButton::currentFillTransparency() const {
    if (ButtonTransparancyOverRide != -1.0)
        return ButtonTransparancyOverRide;
    return fillTransparency(mHighlight, systemIsInDarkMode(), ModuleGlobal::ForceDarkModeAlways);
}

bool IconGenericButton::mouseDown(int, int) {
    mHighlight = true;
    update();
    return true;
}

void IconGenericButton::mouseDrag(int x, int y) {
    mHighlight = isStrictlyInside(x, y);
    update();
}

void IconGenericButton::mouseUp(int x, int y) {
    // Cleared before the signal, so a slot finds the button already released.
    mHighlight = false;
    if (isStrictlyInside(x, y))
        emit Pressed();
    update();
}

void IconGenericButton::paint(QPainter& p) {
    KitPaint::fillRoundRect(p, QRectF(0, 0, width(), height()), ButtonRadius, ButtonRadius,
                            kitColor(ButtonColor, currentFillTransparency()));
    const QFont font = KitFont::system(FontSize);
    const double w = KitPaint::textWidth(font, Caption);
    KitPaint::text(p, font, width() / 2.0 - w / 2.0, KitPaint::baselineCentred(font, height()), Caption,
                   kitColor(ModuleGlobal::cTextColor));
}
