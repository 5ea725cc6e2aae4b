/*
 * Passes each paint event to the stored routine with an antialiased painter and the current size;
 * without a routine nothing is drawn.
 */
#include "preferences/PreferencesCanvas.h"

#include <QPainter>

PreferencesCanvas::PreferencesCanvas(QWidget* parent, PaintRoutine paint)
    : QWidget(parent), Paint(std::move(paint)) {}

void PreferencesCanvas::paintEvent(QPaintEvent*) {
    if (!Paint)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    Paint(p, size());
}
