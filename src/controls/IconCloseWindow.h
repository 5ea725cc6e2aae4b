#pragma once

#include "controls/IconPressButton.h"

// The close mark of the entry popup (14 x 14). It has no pressed look.
class IconCloseWindow : public IconPressButton {
    Q_OBJECT
public:
    explicit IconCloseWindow(QWidget* parent = nullptr);

protected:
    void paint(QPainter& p) override;
};
