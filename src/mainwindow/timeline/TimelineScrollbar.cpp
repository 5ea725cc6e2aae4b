/*
 * Turns mouse drags, wheel steps and requested positions into the start and width of one handle,
 * then reports these as a zoom and a scroll fraction through MouseWasDragged. A move without the
 * button picks the zone under the mouse; the drag steps that follow move that part and latch it
 * until release. Drags and wheel steps end in reportMove, while the timer's glide emits the signal
 * itself. Open or AutoResize must give the handle a width before there is anything to move.
 */
#include "mainwindow/timeline/TimelineScrollbar.h"

#include "controls/KitColor.h"
#include "controls/KitPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using ModuleGlobal::log;

TimelineScrollbar::TimelineScrollbar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is held, and MouseMove could not pick a
    // zone before the press.
    setMouseTracking(true);
    TimerSmoothScroll.setInterval(1);
    connect(&TimerSmoothScroll, &QTimer::timeout, this, &TimelineScrollbar::TimerRun);
}

// ---- computed values ----

double TimelineScrollbar::ScrollbarZoomLevelPercent() const {
    // Guards the division while the handle has no width yet. Otherwise a strip of 500 with a
    // handle of 200 gives a zoom of 2.5.
    if (XWidth <= 0)
        return 1.0;
    return static_cast<double>(width()) / static_cast<double>(XWidth);
}

double TimelineScrollbar::ScrollStartPixelXPercent() const {
    // The free space is what the handle's start can travel: with a strip of 500 and a handle of
    // 200 it is 300, so a start of 75 gives 0.25. A handle that leaves no free space counts as
    // scrolled to 0.
    const qint64 free = width() - XWidth;
    if (XWidth == width() || free <= 0)
        return 0.0;
    return static_cast<double>(ScrollStartPixelX) / static_cast<double>(free);
}

qint64 TimelineScrollbar::XDrawCirclePosLeft() const {
    return ScrollStartPixelX + 2;
}

// Both dots are height() / 2 wide. With a start of 100, a width of 200 and a height of 16, the
// left one begins at 102 and the right one at 286. MouseMove derives its zones from the same two
// values, so a change here also moves where the mouse takes hold.
qint64 TimelineScrollbar::XDrawCirclePosRight() const {
    return ScrollStartPixelX + XWidth - height() + 2;
}

// ---- operations ----

void TimelineScrollbar::Open() {
    XWidth = width();
}

void TimelineScrollbar::reportMove() {
    update();
    // Both values are taken before the signal goes out, so the log shows what was sent even if a
    // receiver changes the bar.
    const double zoom = ScrollbarZoomLevelPercent();
    const double fraction = ScrollStartPixelXPercent();
    emit MouseWasDragged(zoom, fraction);
    log(QStringLiteral("ScrollbarZoomLevelPercent = ") + QString::number(zoom));
    log(QStringLiteral("ScrollStartPixelXPercent = ") + QString::number(fraction));
}

void TimelineScrollbar::GrabScrollAndMousewheel(qint64 step, bool toRight, bool fromWheel) {
    const qint64 W = width();
    if (fromWheel) {
        // The wheel never pushes the handle against an end: such a step is
        // dropped whole.
        if (toRight && ScrollStartPixelX + step > W - XWidth)
            return;
        if (!toRight && ScrollStartPixelX - step < 0)
            return;
    }
    // Hovering starts the move and the drag flag carries it on, because MouseExit clears the
    // highlights when the mouse leaves the bar in mid-drag.
    if (mHighlightScrollHandle || mDraggingHandleScroll) {
        mDraggingHandleScroll = true;
        if (toRight)
            ScrollStartPixelX = ScrollStartPixelX + step > W - XWidth ? W - XWidth : ScrollStartPixelX + step;
        else
            ScrollStartPixelX = std::max<qint64>(0, ScrollStartPixelX - step);
    }
    // A handle outside the strip becomes the whole strip again.
    if (ScrollStartPixelX + XWidth > W || ScrollStartPixelX < 0) {
        ScrollStartPixelX = 0;
        XWidth = W;
    }
    if (fromWheel)
        reportMove();
}

void TimelineScrollbar::GrabZoomlAndMousewheel(qint64 step, bool toRight, bool fromWheel) {
    const qint64 W = width();
    // The right end changes the width alone. With a strip of 500, a start of 100 and a width of
    // 390, a step of 20 to the right is cut so that the width stops at 400.
    if (mHighlightRightHandle || mDraggingHandleRight) {
        mDraggingHandleRight = true;
        if (toRight)
            XWidth = XWidth + step > W - ScrollStartPixelX ? W - ScrollStartPixelX : XWidth + step;
        else
            XWidth = XWidth - step < kMinimumHandleWidth ? kMinimumHandleWidth : XWidth - step;
    }
    if (mHighlightLeftHandle || mDraggingHandleLeft) {
        mDraggingHandleLeft = true;
        if (toRight) {
            if (XWidth - step < kMinimumHandleWidth) {
                XWidth = kMinimumHandleWidth;
            } else {
                // Start and width change by the same amount in opposite directions, which keeps
                // the right edge still: start 100 and width 200 with a step of 30 become 130 and
                // 170, still ending at 300.
                XWidth -= step;
                ScrollStartPixelX += step;
            }
        } else {
            if (ScrollStartPixelX - step < 0) {
                ScrollStartPixelX = 0;
            } else {
                XWidth += step;
                ScrollStartPixelX -= step;
            }
        }
    }
    if (fromWheel)
        reportMove();
}

void TimelineScrollbar::ScrollToPosition(double position, double total) {
    // Written as a negation so that a NaN total is turned away too.
    if (!(total > 0.0))
        return;
    double r = position / total;
    if (!std::isfinite(r))
        return;
    // Rounds outward to the next tenth near the ends: 0.97 becomes 1.0 and 0.03 becomes 0.0.
    // Values in between are kept as they are.
    if (r > 0.95)
        r = std::ceil(10.0 * r) / 10.0;
    if (r < 0.05)
        r = std::floor(10.0 * r) / 10.0;
    // A position outside the track aims at the nearer end.
    r = std::clamp(r, 0.0, 1.0);
    XSmoothScrollTarget = static_cast<qint64>(std::trunc(static_cast<double>(width() - XWidth) * r));
    // Starting a running timer only restarts it, so a new call during a glide simply changes the
    // target.
    TimerSmoothScroll.start();
}

// The glide slows as it nears the target: a gap of 130 shrinks by 20 to 110, again to 90, then by
// 10 down to 50, by 5 down to 25 and by single pixels from there.
qint64 TimelineScrollbar::smoothScrollStep(qint64 gap) {
    const qint64 distance = gap < 0 ? -gap : gap;
    if (distance > 100)
        return 20;
    if (distance > 50)
        return 10;
    if (distance > 25)
        return 5;
    return 1;
}

void TimelineScrollbar::TimerRun() {
    // The glide ends only on exact equality, so no step may be longer than the gap that is left;
    // otherwise the handle would swing around the target and the timer would keep running.
    if (ScrollStartPixelX == XSmoothScrollTarget) {
        TimerSmoothScroll.stop();
        return;
    }
    const qint64 gap = XSmoothScrollTarget - ScrollStartPixelX;
    const qint64 step = std::min(smoothScrollStep(gap), gap < 0 ? -gap : gap);
    ScrollStartPixelX += gap < 0 ? -step : step;
    emit MouseWasDragged(ScrollbarZoomLevelPercent(), ScrollStartPixelXPercent());
    update();
}

void TimelineScrollbar::AutoResize(int newWidth) {
    const int oldWidth = width();
    if (oldWidth <= 0 || XWidth <= 0) {
        // Nothing to scale yet: the handle fills the new strip.
        resize(newWidth, height());
        XWidth = newWidth;
        ScrollStartPixelX = 0;
    } else {
        // Taken from the old width, before resize() changes what width() returns. Halving a strip
        // of 800 turns a handle of 200 at 100 into one of 100 at 50. No MouseWasDragged is emitted
        // here.
        const double ratio = static_cast<double>(newWidth) / static_cast<double>(oldWidth);
        log(QStringLiteral("Resize Percentage Change = ") + QString::number(ratio));
        resize(newWidth, height());
        XWidth = static_cast<qint64>(std::trunc(static_cast<double>(XWidth) * ratio));
        ScrollStartPixelX = static_cast<qint64>(std::trunc(static_cast<double>(ScrollStartPixelX) * ratio));
    }
    update();
    show();
}

// ---- mouse ----

void TimelineScrollbar::MouseDown(int x, int) {
    MouseDownXValue = x;
}

void TimelineScrollbar::MouseDrag(int x, int) {
    const qint64 d = x - MouseDownXValue;
    const bool right = d > 0;
    const qint64 step = right ? d : MouseDownXValue - x;
    log((right ? QStringLiteral("mouse moved right by ") : QStringLiteral("mouse moved left by ")) +
        QString::number(step));
    // Each drag event measures from the one before it, not from the press, so the steps add up to
    // the whole motion.
    MouseDownXValue = x;
    // Usually just one of the two calls moves anything, as the flags choose the part. The scroll
    // call comes second because its check of the strip's bounds then also covers a handle the
    // first call has resized.
    GrabZoomlAndMousewheel(step, right, false);
    GrabScrollAndMousewheel(step, right, false);
    reportMove();
}

void TimelineScrollbar::MouseMove(int x, int) {
    mHighlightLeftHandle = false;
    mHighlightRightHandle = false;
    mHighlightScrollHandle = false;
    // The zones cover the whole strip; the right end is tested first.
    if (x > XDrawCirclePosRight() - 5)
        mHighlightRightHandle = true;
    else if (x < XDrawCirclePosLeft() + height() + 5)
        mHighlightLeftHandle = true;
    else
        mHighlightScrollHandle = true;
    update();
}

void TimelineScrollbar::MouseUp(int, int) {
    mHighlightLeftHandle = false;
    mHighlightRightHandle = false;
    mHighlightScrollHandle = false;
    mDraggingHandleLeft = false;
    mDraggingHandleRight = false;
    mDraggingHandleScroll = false;
}

// The drag flags are left alone, so a drag that runs off the bar keeps its part until MouseUp.
void TimelineScrollbar::MouseExit() {
    mHighlightLeftHandle = false;
    mHighlightRightHandle = false;
    mHighlightScrollHandle = false;
    update();
}

void TimelineScrollbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    MouseDown(pos.x(), pos.y());
}

void TimelineScrollbar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A move event carries no button of its own, so the held buttons are asked: a drag moves the
    // latched part, a plain move only picks the zone.
    if (event->buttons() & Qt::LeftButton)
        MouseDrag(pos.x(), pos.y());
    else
        MouseMove(pos.x(), pos.y());
}

void TimelineScrollbar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    MouseUp(pos.x(), pos.y());
}

void TimelineScrollbar::leaveEvent(QEvent*) {
    MouseExit();
}

// ---- drawing ----

void TimelineScrollbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double H = height();
    // The handle goes first so that the two dots lie on top of it.
    KitPaint::fillRoundRect(p, QRectF(ScrollStartPixelX, 0, XWidth, H), H, H,
                            kitColor(ModuleGlobal::cTextColor, 80));
    const double dot = H / 2.0;
    KitPaint::fillOval(p, QRectF(XDrawCirclePosLeft(), 2, dot, dot), kitColor(ModuleGlobal::cTextColor, 40));
    KitPaint::fillOval(p, QRectF(XDrawCirclePosRight(), 2, dot, dot), kitColor(ModuleGlobal::cTextColor, 40));
}
