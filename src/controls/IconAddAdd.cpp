/*
 * Paints a plus from two bars crossing at (6, 6) and starts the caption at x = 15, clear of it,
 * all in the symbolColor() of the moment.
 */
#include "controls/IconAddAdd.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconAddAdd::IconAddAdd(QWidget* parent) : IconPressButton(true, parent) {}

void IconAddAdd::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillRect(p, QRectF(5, 0, 2, 12), c);
    KitPaint::fillRect(p, QRectF(0, 5, 12, 2), c);
    const QFont font = KitFont::named(12);
    KitPaint::text(p, font, 15, KitPaint::baselineCentred(font, height()), Caption, c);
}
