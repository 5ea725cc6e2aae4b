/*
 * Draws a right-pointing triangle whose tip, at x = 21, runs into the bar from 19 to 22, joining
 * them.
 */
#include "controls/IconTransportSkipToEnd.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

IconTransportSkipToEnd::IconTransportSkipToEnd(QWidget* parent) : IconPressButton(false, parent) {}

void IconTransportSkipToEnd::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillPolygon(p, {{21, 16}, {8, 5}, {8, 26}}, c);
    KitPaint::fillRect(p, QRectF(19, 5, 3, 21), c);
}
