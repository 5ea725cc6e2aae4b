/*
 * Measures each drag from the previous position, so deltas are increments.
 */
#include "controls/ResizeCanvasBodgeFix.h"

ResizeCanvasBodgeFix::ResizeCanvasBodgeFix(QWidget* parent) : ResizeHandleCanvas(parent) {}

int ResizeCanvasBodgeFix::deltaTo(int x) const {
    return x - mLastPositionX;
}
