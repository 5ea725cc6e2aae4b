/*
 * Handles presses for the drawn buttons: a press sets the pressed look before Pressed goes out, so
 * handlers may clear it, and only a claimed press brings the release that resets it.
 */
#include "controls/IconPressButton.h"

#include "controls/KitColor.h"

IconPressButton::IconPressButton(bool claimsPress, QWidget* parent)
    : KitCanvas(parent), m_claimsPress(claimsPress) {}

ModuleGlobal::Color IconPressButton::symbolColor() const {
    return mHighlight ? kPressedGrey : ModuleGlobal::cTextColor;
}

bool IconPressButton::mouseDown(int, int) {
    mHighlight = true;
    update();
    emit Pressed();
    return m_claimsPress;
}

void IconPressButton::mouseUp(int, int) {
    mHighlight = false;
    update();
}
