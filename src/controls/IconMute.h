#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

// A small pill with a short caption whose state latches: every mouse-down
// flips mHighlight, and the on state is drawn filled. Owners use it as a
// switch, or as a momentary button by flipping mHighlight back on PressedUp.
class IconMute : public KitCanvas {
    Q_OBJECT
public:
    explicit IconMute(QWidget* parent = nullptr);

    QString ButtonCaption = QStringLiteral("MUTE");
    bool buttonOutline = true;
    ModuleGlobal::Color HighlightFill = 0x000000;
    // The latched state: true is on.
    bool mHighlight = false;
    bool statusIsHidden = false;

    // The pill's width: the caption measured at the default size, plus 6.
    double pillWidth() const;

signals:
    // During mouse-down, after the state has flipped.
    void Pressed();
    // During mouse-up, wherever the release is.
    void PressedUp();

protected:
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;
    void paint(QPainter& p) override;
};
