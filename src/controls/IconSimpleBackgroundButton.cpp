/*
 * Turns presses, drags and paints into signals for an owner that draws the button. Directly
 * connected PressedDown handlers run before mHighlight is set and PressedUp handlers before it is
 * cleared.
 */
#include "controls/IconSimpleBackgroundButton.h"

#include <QPainter>

IconSimpleBackgroundButton::IconSimpleBackgroundButton(QWidget* parent) : KitCanvas(parent) {}

bool IconSimpleBackgroundButton::mouseDown(int, int) {
    emit PressedDown();
    update();
    mHighlight = true;
    return true;
}

void IconSimpleBackgroundButton::mouseDrag(int x, int y) {
    emit MouseDrag(x, y);
}

void IconSimpleBackgroundButton::mouseUp(int x, int y) {
    emit PressedUp(isStrictlyInside(x, y));
    mHighlight = false;
    update();
}

void IconSimpleBackgroundButton::paint(QPainter& p) {
    emit Paint(p);
}
