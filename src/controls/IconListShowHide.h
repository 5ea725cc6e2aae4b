#pragma once

#include "controls/IconPressButton.h"

// Shows or hides the main window's track panel (18 x 16): three bars.
class IconListShowHide : public IconPressButton {
    Q_OBJECT
public:
    explicit IconListShowHide(QWidget* parent = nullptr);
    // Kept by the owner: whether the panel it toggles is hidden.
    bool statusIsHidden = false;

protected:
    void paint(QPainter& p) override;
};
