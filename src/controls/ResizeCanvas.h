#pragma once

#include "controls/ResizeHandleCanvas.h"

// A splitter handle that reports the distance from where the mouse went down.
class ResizeCanvas : public ResizeHandleCanvas {
    Q_OBJECT
public:
    explicit ResizeCanvas(QWidget* parent = nullptr);

protected:
    int deltaTo(int x) const override;
};
