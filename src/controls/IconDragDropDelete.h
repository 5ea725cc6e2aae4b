#pragma once

#include "controls/KitCanvas.h"

// The red "Remove" button of a media slot; it reports a click at a release
// over it.
class IconDragDropDelete : public KitCanvas {
    Q_OBJECT
public:
    explicit IconDragDropDelete(QWidget* parent = nullptr);

    // Declared for owners; unused by the button.
    QString droppedFile;
    bool mHighlight = false;
    bool statusIsHidden = false;

signals:
    void Pressed();

protected:
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;
    void mouseExit() override;
    void paint(QPainter& p) override;
};
