/*
 * Turns Qt's paint, mouse and wheel events into signals in canvas pixels and works out how far the
 * view can scroll. A left press clears mPressAccepted before MouseDown goes out, and drags and the
 * release are passed on only if a handler set it again.
 */
#include "mainwindow/timeline/Timeline.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

Timeline::Timeline(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so the Paint handlers must cover the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

qint64 Timeline::MaximumScrollXPos() const {
    return MaximumScrollXPos(width(), ZoomLevel);
}

qint64 Timeline::MaximumScrollXPos(int width, double zoom) {
    // Width 800 at zoom 2.5 gives 2000 - 800 = 1200; a zoom below 1 gives a negative result.
    const double largest = width * zoom - width;
    if (!std::isfinite(largest))
        return 0;
    return static_cast<qint64>(std::trunc(largest));
}

void Timeline::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    mPaintingRect = event->rect();
    // The painter lives on this stack frame, so handlers must be connected directly, not queued.
    emit Paint(p);
    mPaintingRect = QRect();
}

void Timeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    mPressAccepted = false;
    emit MouseDown(pos.x(), pos.y());
}

void Timeline::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        if (mPressAccepted)
            emit MouseDrag(pos.x(), pos.y());
    } else {
        emit MouseMove(pos.x(), pos.y());
    }
}

void Timeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !mPressAccepted)
        return;
    mPressAccepted = false;
    const QPoint pos = event->position().toPoint();
    emit MouseUp(pos.x(), pos.y());
}

void Timeline::leaveEvent(QEvent*) {
    emit MouseExit();
}

void Timeline::wheelEvent(QWheelEvent* event) {
    // Qt counts towards the top and the left as positive, in eighths of a
    // degree (15 degrees a notch) or in pixels from a trackpad; the handler
    // takes scroll steps towards the right and the bottom as positive.
    QPoint delta = event->pixelDelta();
    // A notched wheel usually has no pixel delta: one notch up is 120 / 8 = 15, emitted as -15.
    if (delta.isNull())
        delta = event->angleDelta() / 8;
    const QPoint pos = event->position().toPoint();
    emit MouseWheel(pos.x(), pos.y(), -delta.x(), -delta.y());
    event->accept();
}
