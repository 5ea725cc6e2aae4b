#pragma once

#include "controls/IconPressButton.h"

// "New Track" under the track list (124 x 18): a plus and the text.
class IconAddTrack : public IconPressButton {
    Q_OBJECT
public:
    explicit IconAddTrack(QWidget* parent = nullptr);
    bool statusIsHidden = false;

protected:
    void paint(QPainter& p) override;
};
