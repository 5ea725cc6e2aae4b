#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

// The rounded, coloured caption button of the application's own windows and
// dialogs. It reports a click only when the mouse button is released over
// it, so a press can be abandoned by dragging off the button.
class IconGenericButton : public KitCanvas {
    Q_OBJECT
public:
    explicit IconGenericButton(QWidget* parent = nullptr);

    ModuleGlobal::Color ButtonColor = 0x324E6B;
    // Corner arc width and height, in pixels.
    int ButtonRadius = 20;
    // Fill transparency used in every state instead of the built-in one; -1 is none.
    double ButtonTransparancyOverRide = -1.0;
    QString Caption = QStringLiteral("Button");
    // Caption size in pixels; 0 keeps the default size.
    int FontSize = 0;
    bool mHighlight = false;
    bool statusIsHidden = false;

    // The fill transparency of a caption button or cycle button: the normal
    // button is drawn opaque and the pressed one at 50 only when the desktop
    // is dark and the dark appearance is forced as well; otherwise the other
    // way round.
    static double fillTransparency(bool pressed, bool systemDark, bool forceDarkAlways);
    // The transparency this button fills with now.
    double currentFillTransparency() const;

signals:
    void Pressed();

protected:
    bool mouseDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void mouseUp(int x, int y) override;
    void paint(QPainter& p) override;
};
