/*
 * Turns a press, its drags and its release into signals, with the subclass's deltaTo deciding what
 * a drag reports. A press sets both reference positions to the same x.
 */
#include "controls/ResizeHandleCanvas.h"

#include "controls/ApplicationCursor.h"
#include "core/global/ModuleGlobal.h"

ResizeHandleCanvas::ResizeHandleCanvas(QWidget* parent) : KitCanvas(parent) {}

bool ResizeHandleCanvas::mouseDown(int x, int) {
    mMouseIsDown = true;
    mLastPositionX = x;
    mInitialPositionX = x;
    emit MouseIsDownAnchor();
    return true;
}

void ResizeHandleCanvas::mouseDrag(int x, int) {
    if (x == mLastPositionX)
        return;
    ModuleGlobal::log(QStringLiteral("MouseDrag - X:") + QString::number(x));
    // Taken before mLastPositionX moves on; a subclass that measures from it would otherwise
    // report 0.
    const int delta = deltaTo(x);
    mLastPositionX = x;
    emit DragDelta(delta);
}

void ResizeHandleCanvas::mouseUp(int x, int y) {
    emit MouseUp(x, y);
}

void ResizeHandleCanvas::mouseEnter() {
    ApplicationCursor::setSplitter();
    mMouseIsHover = true;
    emit MouseHasEntered();
}

void ResizeHandleCanvas::mouseExit() {
    // A drag that goes on outside the handle keeps the cursor and the look.
    if (mMouseIsDown)
        return;
    ApplicationCursor::setStandardPointer();
    mMouseIsHover = false;
    update();
    emit MouseHasLeft();
}
