#include "mainwindow/timeline/TimelineScrollbar.h"

#include "controls/KitColor.h"

#include <QPainter>

TimelineScrollbar::TimelineScrollbar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TimelineScrollbar::AutoResize(int width) {
    resize(width, height());
    ResizeLastWidth = width;
    show();
}

void TimelineScrollbar::ScrollToPosition(double positionSeconds, double totalSeconds) {
    if (totalSeconds <= 0.0 || width() <= 0)
        return;
    XSmoothScrollTarget = static_cast<qint64>(positionSeconds / totalSeconds * width());
    update();
}

void TimelineScrollbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int handleWidth = XWidth > 0 ? static_cast<int>(XWidth) : width();
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(ModuleGlobal::cTextColor, 70));
    p.drawRoundedRect(QRectF(ScrollStartPixelX, 2, handleWidth, height() - 4), 3, 3);
}
