#pragma once

#include "controls/IconPressButton.h"

// "Edit" under the track list (58 x 18): three dots and the text.
class IconEdit : public IconPressButton {
    Q_OBJECT
public:
    explicit IconEdit(QWidget* parent = nullptr);
    bool statusIsHidden = false;

protected:
    void paint(QPainter& p) override;
};
