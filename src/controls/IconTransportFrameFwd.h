#pragma once

#include "controls/IconTransportFrameStep.h"

// Steps forward by the chosen step size (30 x 30); sends 5, 7 or 9.
class IconTransportFrameFwd : public IconTransportFrameStep {
    Q_OBJECT
public:
    explicit IconTransportFrameFwd(QWidget* parent = nullptr);
};
