#include "mainwindow/timeline/Timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

Timeline::Timeline(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void Timeline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    emit Paint(p);
}

void Timeline::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseDown(pos.x(), pos.y());
}

void Timeline::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton)
        emit MouseDrag(pos.x(), pos.y());
    else
        emit MouseMove(pos.x(), pos.y());
}

void Timeline::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseUp(pos.x(), pos.y());
}

void Timeline::wheelEvent(QWheelEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseWheel(pos.x(), pos.y(), event->angleDelta().x(), event->angleDelta().y());
    event->accept();
}
