/*
 * A toggle drawn as a pill around its caption. Each press flips mHighlight and emits Pressed,
 * while the release emits PressedUp and leaves the state alone. The pill takes its width from
 * pillWidth(), not from the widget.
 */
#include "controls/IconMute.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconMute::IconMute(QWidget* parent) : KitCanvas(parent) {}

double IconMute::pillWidth() const {
    return KitPaint::textWidth(KitFont::named(0), ButtonCaption) + 6.0;
}

bool IconMute::mouseDown(int, int) {
    // Flipped before the signal, so slots read the new state.
    mHighlight = !mHighlight;
    update();
    emit Pressed();
    return true;
}

void IconMute::mouseUp(int, int) {
    emit PressedUp();
}

void IconMute::paint(QPainter& p) {
    const double w = pillWidth();
    const QRectF pill(0, 0, w, height());
    double captionTransparency = 0.0;
    if (!mHighlight) {
        captionTransparency = 20.0;
        if (buttonOutline)
            KitPaint::strokeRoundRect(p, pill, 5, 5, kitColor(ModuleGlobal::cTextColor, 20.0));
    } else {
        KitPaint::fillRoundRect(p, pill, 3, 3, kitColor(HighlightFill));
        if (buttonOutline)
            KitPaint::strokeRoundRect(p, pill, 3, 3, kitColor(HighlightFill));
    }
    const QFont font = KitFont::named(10);
    const double tw = KitPaint::textWidth(font, ButtonCaption);
    // Uses 0.8 of the ascent to centre the caption: ascent 10 and height 16 give a baseline at 12.
    const double y = (0.8 * KitPaint::ascent(font) + height()) / 2.0;
    KitPaint::text(p, font, w / 2.0 - tw / 2.0, y, ButtonCaption,
                   kitColor(ModuleGlobal::cTextColor, captionTransparency));
}
