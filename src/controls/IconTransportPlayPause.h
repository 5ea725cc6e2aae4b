#pragma once

#include "controls/IconPressButton.h"

// Play / pause (30 x 30): a triangle, or two bars while DrawPlaySymbol is off.
class IconTransportPlayPause : public IconPressButton {
    Q_OBJECT
public:
    explicit IconTransportPlayPause(QWidget* parent = nullptr);
    // The owner flips it when playback starts or stops.
    bool DrawPlaySymbol = true;

protected:
    void paint(QPainter& p) override;
};
