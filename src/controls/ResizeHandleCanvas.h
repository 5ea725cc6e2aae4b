#pragma once

#include "controls/KitCanvas.h"

// An invisible vertical handle between two panels. It shows the east-west
// splitter cursor while the mouse is over it, reports a horizontal drag to its
// owner as a pixel delta, and tells the owner when the mouse enters, leaves
// and goes down. The owner moves the panels, draws the handle's look on a
// canvas of its own, and ends a press on MouseUp: it clears mMouseIsDown and,
// for a release outside the handle, sets the standard pointer and clears
// mMouseIsHover.
class ResizeHandleCanvas : public KitCanvas {
    Q_OBJECT
public:
    // Kept by the owner (the track panel's width at mouse-down).
    int anchorValue = 0;
    bool mMouseIsDown = false;
    bool mMouseIsHover = false;

signals:
    void DragDelta(int delta);
    void MouseHasEntered();
    void MouseHasLeft();
    void MouseIsDownAnchor();
    // The release of a press on the handle, in the handle's coordinates.
    void MouseUp(int x, int y);

protected:
    explicit ResizeHandleCanvas(QWidget* parent);
    // The delta a drag to x reports; mLastPositionX still holds the previous x.
    virtual int deltaTo(int x) const = 0;

    bool mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;
    void mouseEnter() override;
    void mouseExit() override;

    int mInitialPositionX = 0;
    int mLastPositionX = 0;
};
