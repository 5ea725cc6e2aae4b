/*
 * Draws a left-pointing triangle whose tip, at x = 10, runs into the bar from 9 to 12, joining
 * them.
 */
#include "controls/IconTransportSkipToStart.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

IconTransportSkipToStart::IconTransportSkipToStart(QWidget* parent) : IconPressButton(false, parent) {}

void IconTransportSkipToStart::paint(QPainter& p) {
    const QColor c = kitColor(symbolColor());
    KitPaint::fillPolygon(p, {{10, 16}, {22, 5}, {22, 26}}, c);
    KitPaint::fillRect(p, QRectF(9, 5, 3, 21), c);
}
