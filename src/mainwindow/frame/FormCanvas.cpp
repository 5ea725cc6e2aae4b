/*
 * Passes each paint event on as Paint, with a painter that exists only until the connected drawing
 * code returns.
 */
#include "mainwindow/frame/FormCanvas.h"

#include <QPainter>

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void FormCanvas::setTransparentForMouse(bool on) {
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

void FormCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    emit Paint(p);
}
