#pragma once

#include "controls/ResizeHandleCanvas.h"

// A splitter handle that reports the step since the previous drag event.
class ResizeCanvasBodgeFix : public ResizeHandleCanvas {
    Q_OBJECT
public:
    explicit ResizeCanvasBodgeFix(QWidget* parent = nullptr);

protected:
    int deltaTo(int x) const override;
};
