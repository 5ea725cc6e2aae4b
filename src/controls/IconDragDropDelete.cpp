/*
 * Shows a rounded "Remove" panel and emits Pressed when the mouse is released inside it. A press
 * sets mHighlight, leaving or releasing clears it, and each change asks for a repaint.
 */
#include "controls/IconDragDropDelete.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

IconDragDropDelete::IconDragDropDelete(QWidget* parent) : KitCanvas(parent) {}

bool IconDragDropDelete::mouseDown(int, int) {
    mHighlight = true;
    update();
    return true;
}

void IconDragDropDelete::mouseExit() {
    mHighlight = false;
    update();
}

void IconDragDropDelete::mouseUp(int x, int y) {
    // Only the release position counts, not mHighlight, so a press that leaves and comes back is
    // still a click.
    if (isStrictlyInside(x, y))
        emit Pressed();
    mHighlight = false;
    update();
}

void IconDragDropDelete::paint(QPainter& p) {
    KitPaint::fillRoundRect(p, QRectF(0, 0, width(), height()), 10, 10,
                            kitColor(ModuleGlobal::uiColour6_ButtonDelete, mHighlight ? 60.0 : 30.0));
    const QFont font = KitFont::system(12);
    const QString caption = QStringLiteral("Remove");
    KitPaint::text(p, font, width() / 2.0 - KitPaint::textWidth(font, caption) / 2.0,
                   KitPaint::baselineCentred(font, height()), caption, kitColor(ModuleGlobal::cTextColor));
}
