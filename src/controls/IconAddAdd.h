#pragma once

#include "controls/IconPressButton.h"

// A plus and a caption (95 x 16), e.g. " New Type".
class IconAddAdd : public IconPressButton {
    Q_OBJECT
public:
    explicit IconAddAdd(QWidget* parent = nullptr);
    QString Caption = QStringLiteral("Add");
    bool statusIsHidden = false;

protected:
    void paint(QPainter& p) override;
};
