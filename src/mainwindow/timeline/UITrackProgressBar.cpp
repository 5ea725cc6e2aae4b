#include "mainwindow/timeline/UITrackProgressBar.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// How far the drag handle reaches either side of the elapsed part's end,
// with a pixel to spare.
constexpr int kHandleReach = 4;
} // namespace

UITrackProgressBar::UITrackProgressBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void UITrackProgressBar::UpdateMe(double durationSeconds, double positionSeconds) {
    // Fed fifty times a second, playing or not: only a bar that looks
    // different is drawn again (the bar is transparent, so each drawing
    // also draws everything behind it).
    const int drawnBefore = elapsedPixels();
    mDurationSeconds = durationSeconds;
    mPositionSeconds = positionSeconds;
    const int drawnNow = elapsedPixels();
    if (drawnNow == drawnBefore)
        return;
    // Only the columns between the two ends change, and the handle's at
    // either end (with its outline).
    const int from = std::min(drawnBefore, drawnNow) - kHandleReach;
    const int to = std::max(drawnBefore, drawnNow) + kHandleReach;
    update(QRect(from, 0, to - from + 1, height()));
}

int UITrackProgressBar::elapsedPixels() const {
    return static_cast<int>(std::lround(width() * std::clamp(cPercentageElasped(), 0.0, 1.0)));
}

double UITrackProgressBar::cPercentageElasped() const {
    const double fraction = mPositionSeconds / mDurationSeconds;
    return std::isfinite(fraction) ? fraction : 0.0;
}

double UITrackProgressBar::cSecondsPerPixel() const {
    if (width() <= 0)
        return 0.0;
    return mDurationSeconds / width();
}

void UITrackProgressBar::MouseEnter() {
    mDrawDragHandle = true;
    update();
}

void UITrackProgressBar::MouseExit() {
    // During a press the handle stays.
    if (mMouseIsDown)
        return;
    mDrawDragHandle = false;
    update();
}

void UITrackProgressBar::MouseDown(int, int) {
    mMouseIsDown = true;
    // A new drag: its first motion raises the time under the mouse wherever
    // it ends, on the last drag's pixel too (the place may have moved off
    // it since, by a skip, a step or play).
    mDragged = false;
}

void UITrackProgressBar::MouseDrag(int x, int) {
    // A motion of this drag that ends where its last one did asks for
    // nothing new. Compared with the x stored after limiting, so drags
    // beyond an edge raise the edge's time again.
    if (mDragged && x == mLastPositionX)
        return;
    ModuleGlobal::log(QStringLiteral("MouseDrag - X:") + QString::number(x));
    const qint64 clamped = std::clamp<qint64>(x, 0, width());
    mLastPositionX = clamped;
    mDragged = true;
    emit BarWasDragged(static_cast<double>(clamped) * cSecondsPerPixel());
}

void UITrackProgressBar::MouseUp(int, int) {
    // The handle stays drawn until the mouse next leaves the bar.
    mMouseIsDown = false;
}

void UITrackProgressBar::LostFocus() {
    mMouseIsDown = false;
    update();
}

void UITrackProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double W = width();
    const int y = height() / 2 - 2;
    const double elapsed = elapsedPixels();
    KitPaint::fillRect(p, QRectF(0, y, W, 5), kitColor(ModuleGlobal::cTextColor, 80));
    KitPaint::fillRect(p, QRectF(0, y, elapsed, 5), kitColor(ModuleGlobal::cTextColor));
    if (mDrawDragHandle) {
        const QRectF handle(elapsed - 2, y - 5, 5, 10);
        KitPaint::fillRect(p, handle, kitColor(ModuleGlobal::cTextColor));
        p.setPen(QPen(kitColor(kPressedGrey), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(handle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void UITrackProgressBar::enterEvent(QEnterEvent*) {
    MouseEnter();
}

void UITrackProgressBar::leaveEvent(QEvent*) {
    MouseExit();
}

void UITrackProgressBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    MouseDown(pos.x(), pos.y());
}

void UITrackProgressBar::mouseMoveEvent(QMouseEvent* event) {
    if (!mMouseIsDown || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    MouseDrag(pos.x(), pos.y());
}

void UITrackProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    MouseUp(pos.x(), pos.y());
}

void UITrackProgressBar::focusOutEvent(QFocusEvent*) {
    LostFocus();
}
