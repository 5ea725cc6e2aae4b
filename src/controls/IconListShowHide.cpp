/*
 * Paints three left-aligned bars, 16, 12 and 15 pixels long and 7 apart; statusIsHidden does not
 * alter the drawing.
 */
#include "controls/IconListShowHide.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

IconListShowHide::IconListShowHide(QWidget* parent) : IconPressButton(false, parent) {}

void IconListShowHide::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillRect(p, QRectF(0, 0, 16, 2), c);
    KitPaint::fillRect(p, QRectF(0, 7, 12, 2), c);
    KitPaint::fillRect(p, QRectF(0, 14, 15, 2), c);
}
