/*
 * Paints three 3-pixel squares, set 7 pixels apart, and the word "Edit" from x = 24, all in the
 * symbolColor() of the moment.
 */
#include "controls/IconEdit.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconEdit::IconEdit(QWidget* parent) : IconPressButton(true, parent) {}

void IconEdit::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillRect(p, QRectF(0, 8, 3, 3), c);
    KitPaint::fillRect(p, QRectF(7, 8, 3, 3), c);
    KitPaint::fillRect(p, QRectF(14, 8, 3, 3), c);
    const QFont font = KitFont::system(16);
    KitPaint::text(p, font, 24, KitPaint::baselineCentred(font, height()), QStringLiteral("Edit"), c);
}
