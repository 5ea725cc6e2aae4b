/*
 * Draws the symbol that DrawPlaySymbol selects, in the colour of the press state. Painting only
 * reads the flag, so a press by itself does not change the symbol.
 */
#include "controls/IconTransportPlayPause.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

IconTransportPlayPause::IconTransportPlayPause(QWidget* parent) : IconPressButton(false, parent) {}

void IconTransportPlayPause::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    if (DrawPlaySymbol) {
        KitPaint::fillPolygon(p, {{5, 2}, {5, 28}, {27, 15}}, c);
    } else {
        KitPaint::fillRect(p, QRectF(6, 2, 7, 26), c);
        KitPaint::fillRect(p, QRectF(18, 2, 7, 26), c);
    }
}
