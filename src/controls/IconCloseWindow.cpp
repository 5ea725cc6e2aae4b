/*
 * Draws one cross character in the middle of the widget, in the plain text colour and not
 * symbolColor(), so a press changes nothing in the picture.
 */
#include "controls/IconCloseWindow.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconCloseWindow::IconCloseWindow(QWidget* parent) : IconPressButton(false, parent) {}

void IconCloseWindow::paint(QPainter& p) {
    // Built at the first paint and shared by all instances.
    static const QString mark(QChar(0x2573));
    const QFont regular = KitFont::system();
    const int y = KitPaint::baselineCentred(regular, height());
    const double w = KitPaint::textWidth(regular, mark);
    const double x = width() / 2.0 - w / 2.0;
    // The bold mark is centred on the width of the regular one.
    KitPaint::text(p, KitFont::system(0, true), x, y, mark, kitColor(ModuleGlobal::cTextColor));
}
