#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

// An oval button with one arrow character; it reports the click at once, on
// mouse-down (the scroll buttons of the marker-type bar).
class IconGenericButtonLeftRight : public KitCanvas {
    Q_OBJECT
public:
    explicit IconGenericButtonLeftRight(QWidget* parent = nullptr);

    // Declared for owners; the drawing does not use it.
    ModuleGlobal::Color ButtonColor = 0x324E6B;
    QString Caption = QStringLiteral(">");
    bool mHighlight = false;
    bool statusIsHidden = false;

signals:
    void Pressed();

protected:
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;
    void paint(QPainter& p) override;
};
