#include "mainwindow/timeline/UITrackProgressBar.h"

#include "controls/KitColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

UITrackProgressBar::UITrackProgressBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void UITrackProgressBar::UpdateMe(double durationSeconds, double positionSeconds) {
    mDurationSeconds = durationSeconds;
    mPositionSeconds = positionSeconds;
    update();
}

void UITrackProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(ModuleGlobal::cTextColor, 80));
    p.drawRoundedRect(QRectF(0, mid - 2, width(), 4), 2, 2);
    const double fraction =
        mDurationSeconds > 0.0 ? std::clamp(mPositionSeconds / mDurationSeconds, 0.0, 1.0) : 0.0;
    p.setBrush(kitColor(ModuleGlobal::cTextColor));
    p.drawRoundedRect(QRectF(0, mid - 2, width() * fraction, 4), 2, 2);
}

void UITrackProgressBar::mousePressEvent(QMouseEvent* event) {
    dragTo(event->position().x());
}

void UITrackProgressBar::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->position().x());
}

void UITrackProgressBar::dragTo(double x) {
    if (mDurationSeconds <= 0.0 || width() <= 0)
        return;
    emit BarWasDragged(std::clamp(x / width(), 0.0, 1.0) * mDurationSeconds);
}
