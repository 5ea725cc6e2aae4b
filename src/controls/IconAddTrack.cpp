/*
 * Paints a plus from two bars crossing at (9, 9) and starts the fixed text at x = 22, clear of it,
 * all in the symbolColor() of the moment.
 */
#include "controls/IconAddTrack.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconAddTrack::IconAddTrack(QWidget* parent) : IconPressButton(true, parent) {}

void IconAddTrack::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillRect(p, QRectF(8, 0, 2, 18), c);
    KitPaint::fillRect(p, QRectF(0, 8, 18, 2), c);
    const QFont font = KitFont::system(16);
    KitPaint::text(p, font, 22, KitPaint::baselineCentred(font, height()), QStringLiteral("New Track"), c);
}
