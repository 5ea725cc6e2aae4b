#pragma once

#include "controls/KitCanvas.h"

class QPainter;

// A button with behaviour but no drawing: it tracks a press, keeps a
// highlight flag and reports the press and the release; the owner draws it
// on Paint and follows the pointer during a press on MouseDrag.
class IconSimpleBackgroundButton : public KitCanvas {
    Q_OBJECT
public:
    explicit IconSimpleBackgroundButton(QWidget* parent = nullptr);

    bool mHighlight = false;

signals:
    void PressedDown();
    // inside: the release lies strictly inside the button.
    void PressedUp(bool inside);
    void MouseDrag(int x, int y);
    // Emitted from the paint event; connect directly and draw with the painter.
    void Paint(QPainter& painter);

protected:
    bool mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;
    void paint(QPainter& p) override;
};
