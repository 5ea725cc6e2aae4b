#pragma once

#include "controls/IconPressButton.h"
#include "core/global/Enumerations.h"

#include <functional>

// Common part of the two step buttons: a double arrow over a circle with the
// step size of the set that mValue names written inside. The owner chooses the
// set (plain, Shift, Ctrl) by setting mValue and sends mValue to the transport
// on Pressed. While the Alt key is held (as altKeyDown() tells) the button
// draws in ButtonColor, the colour of the selected marker.
class IconTransportFrameStep : public IconPressButton {
    Q_OBJECT
public:
    ModuleGlobal::Color ButtonColor = 0x324E6B;
    qint64 mValue = 0;
    // The main window's Alt-key flag; unset means never held.
    std::function<bool()> altKeyDown;

    // "10f" for ten frames, "1s" for one second: the step size of the set that
    // mValue names, read from the preferences; empty for a value this button
    // does not send.
    QString skipTimeString() const;

protected:
    IconTransportFrameStep(bool forward, QWidget* parent);
    void paint(QPainter& p) override;

private:
    bool m_forward;
};
