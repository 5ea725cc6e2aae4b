/*
 * Translates Qt's paint and mouse events into the simpler virtual calls that controls override.
 * mousePressEvent() stores the answer of mouseDown() in m_pressClaimed, and the move and release
 * handlers consult it before passing anything on.
 */
#include "controls/KitCanvas.h"

#include <QMouseEvent>
#include <QPainter>

KitCanvas::KitCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // The control does not promise to cover its whole area, so Qt paints what lies behind it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool KitCanvas::isStrictlyInside(int x, int y) const {
    return x > 0 && x < width() && y > 0 && y < height();
}

bool KitCanvas::mouseDown(int, int) {
    return false;
}
void KitCanvas::mouseDrag(int, int) {}
void KitCanvas::mouseUp(int, int) {}
void KitCanvas::mouseEnter() {}
void KitCanvas::mouseExit() {}
void KitCanvas::paint(QPainter&) {}

void KitCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paint(p);
}

void KitCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget, so other buttons can be handled there.
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    m_pressClaimed = mouseDown(at.x(), at.y());
    // Accepted even when unclaimed, which keeps the press from reaching the parent as well.
    event->accept();
}

void KitCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressClaimed || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    mouseDrag(at.x(), at.y());
    event->accept();
}

void KitCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!m_pressClaimed) {
        event->accept();
        return;
    }
    // Cleared before the call, so events that arrive while mouseUp() is still running find no
    // claimed press.
    m_pressClaimed = false;
    const QPoint at = event->position().toPoint();
    mouseUp(at.x(), at.y());
    event->accept();
}

void KitCanvas::enterEvent(QEnterEvent*) {
    mouseEnter();
}

void KitCanvas::leaveEvent(QEvent*) {
    mouseExit();
}
