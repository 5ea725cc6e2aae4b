#pragma once

#include "controls/IconPressButton.h"

// Go to the start (30 x 30): a bar and a triangle pointing left.
class IconTransportSkipToStart : public IconPressButton {
    Q_OBJECT
public:
    explicit IconTransportSkipToStart(QWidget* parent = nullptr);

protected:
    void paint(QPainter& p) override;
};
