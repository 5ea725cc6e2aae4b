/*
 * Paints one rounded rectangle over the widget's full size; the widget's own background stays
 * translucent, so the parent shows through around the corners.
 */
#include "export/window/NumberFieldBox.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"

#include <QPainter>

NumberFieldBox::NumberFieldBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void NumberFieldBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    KitPaint::fillRoundRect(p, QRectF(0, 0, width(), height()), 10, 10,
                            kitColor(ModuleGlobal::cTextColor, 90));
}
