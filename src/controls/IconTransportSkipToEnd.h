#pragma once

#include "controls/IconPressButton.h"

// Go to the end (30 x 30): a triangle pointing right and a bar.
class IconTransportSkipToEnd : public IconPressButton {
    Q_OBJECT
public:
    explicit IconTransportSkipToEnd(QWidget* parent = nullptr);

protected:
    void paint(QPainter& p) override;
};
