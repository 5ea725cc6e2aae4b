#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

#include <QStringList>

// A rounded button that shows one of its options and steps to the next on
// every click, from the last back to the first, telling its owner the text it
// now shows. Chevrons at its right end mark it as a button that cycles.
class IconGenericCycleButton : public KitCanvas {
    Q_OBJECT
public:
    explicit IconGenericCycleButton(QWidget* parent = nullptr);

    ModuleGlobal::Color ButtonColor = 0x343638;
    // 0x000000 stands for the text colour.
    ModuleGlobal::Color LabelColor = 0x000000;
    bool mHighlight = false;
    int OptionIndex = 0;
    QStringList Options;
    bool statusIsHidden = false;

    // Replaces the options and the index; requests no repaint.
    void InitCycleButton(const QStringList& options, int index);
    // Shows the first option equal to text, ignoring letter case; false and no
    // change when there is none.
    bool SetToOption(const QString& text);
    // The option shown; empty when the index lies outside the options.
    QString currentOption() const;

signals:
    void Pressed(const QString& option);

protected:
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;
    void paint(QPainter& p) override;
};
