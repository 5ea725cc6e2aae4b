/*
 * Draws an oval with a centred caption and emits Pressed as soon as the mouse goes down. The
 * release only removes the highlight, wherever it happens.
 */
#include "controls/IconGenericButtonLeftRight.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconGenericButtonLeftRight::IconGenericButtonLeftRight(QWidget* parent) : KitCanvas(parent) {}

bool IconGenericButtonLeftRight::mouseDown(int, int) {
    mHighlight = true;
    // update() just queues the repaint, so a directly connected slot runs before the pressed look
    // appears.
    update();
    emit Pressed();
    return true;
}

void IconGenericButtonLeftRight::mouseUp(int, int) {
    mHighlight = false;
    update();
}

void IconGenericButtonLeftRight::paint(QPainter& p) {
    KitPaint::fillOval(p, QRectF(0, 0, width(), height()),
                       kitColor(ModuleGlobal::cTextColor, mHighlight ? 80.0 : 95.0));
    const QFont font = KitFont::system(16, true);
    const double w = KitPaint::textWidth(font, Caption);
    KitPaint::text(p, font, width() / 2.0 - w / 2.0, KitPaint::baselineCentred(font, height()), Caption,
                   kitColor(ModuleGlobal::cTextColor, 50.0));
}
