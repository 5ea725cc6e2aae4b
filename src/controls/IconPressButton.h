#pragma once

#include "controls/KitCanvas.h"
#include "core/global/ModuleGlobal.h"

// A drawn button that raises Pressed the moment the mouse button goes down on
// it and shows a pressed look from then on. A button that claims its presses
// returns to its normal look at the release, wherever that is; one that does
// not claim them stays pressed until its owner clears mHighlight (the
// transport buttons: the owner clears it once it has acted).
class IconPressButton : public KitCanvas {
    Q_OBJECT
public:
    // The pressed look.
    bool mHighlight = false;

    // The colour of the symbol: grey while pressed, else the text colour.
    ModuleGlobal::Color symbolColor() const;

signals:
    void Pressed();

protected:
    IconPressButton(bool claimsPress, QWidget* parent);
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;

private:
    bool m_claimsPress;
};
