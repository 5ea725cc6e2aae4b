#pragma once

#include "controls/IconTransportFrameStep.h"

// Steps back by the chosen step size (30 x 30); sends 4, 6 or 8.
class IconTransportFrameBwd : public IconTransportFrameStep {
    Q_OBJECT
public:
    explicit IconTransportFrameBwd(QWidget* parent = nullptr);
};
