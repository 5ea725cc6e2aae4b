/*
 * Measures each drag from the press position, so deltas are running totals.
 */
#include "controls/ResizeCanvas.h"

ResizeCanvas::ResizeCanvas(QWidget* parent) : ResizeHandleCanvas(parent) {}

int ResizeCanvas::deltaTo(int x) const {
    return x - mInitialPositionX;
}
