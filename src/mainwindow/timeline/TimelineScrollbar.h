#pragma once

#include <QTimer>
#include <QWidget>

// The overview scroll and zoom bar under the timeline (canvasTimelineScrollbar).
// The strip stands for the whole track and its one rounded handle for the
// part in view: the handle's width against the strip is the inverse of the
// zoom, its place along the free space the scroll. Dragging the middle of
// the handle scrolls, dragging an end resizes it; every change is reported
// as MouseWasDragged(zoom, scroll fraction), which the window applies to the
// timeline. Geometry is in the bar's own pixels.
class TimelineScrollbar : public QWidget {
    Q_OBJECT
public:
    explicit TimelineScrollbar(QWidget* parent = nullptr);

    // The narrowest handle the ends can make.
    static constexpr qint64 kMinimumHandleWidth = 40;

    qint64 ScrollStartPixelX = 0;
    qint64 XWidth = 0;
    qint64 XSmoothScrollTarget = 0;
    // Mouse x at the press, then after every drag event.
    qint64 MouseDownXValue = 0;
    // The hover zone the mouse was last in.
    bool mHighlightLeftHandle = false;
    bool mHighlightRightHandle = false;
    bool mHighlightScrollHandle = false;
    // The part being moved, held until the button goes up.
    bool mDraggingHandleLeft = false;
    bool mDraggingHandleRight = false;
    bool mDraggingHandleScroll = false;
    // Drives the glide of ScrollToPosition.
    QTimer TimerSmoothScroll;

    // The zoom the handle stands for: 1 with the handle filling the strip.
    double ScrollbarZoomLevelPercent() const;
    // 0 with the handle at the left end, 1 at the right end.
    double ScrollStartPixelXPercent() const;
    qint64 XDrawCirclePosLeft() const;
    qint64 XDrawCirclePosRight() const;

    // The handle fills the strip.
    void Open();
    // Moves the whole handle by step pixels (within the strip); from the
    // wheel a step that would pass an end is dropped, and the change is
    // reported.
    void GrabScrollAndMousewheel(qint64 step, bool toRight, bool fromWheel);
    // Moves the end (or ends) of the handle that is hovered or dragged by
    // step pixels, keeping it at least kMinimumHandleWidth wide and inside
    // the strip; from the wheel the change is reported.
    void GrabZoomlAndMousewheel(qint64 step, bool toRight, bool fromWheel);
    // Glides the handle so that the scroll fraction becomes position/total
    // (near the ends: the end itself). A call with a total that is not
    // positive, or that gives no number, is ignored.
    void ScrollToPosition(double position, double total);
    // Gives the strip a new width, scales the handle with it and shows it.
    void AutoResize(int newWidth);
    // One glide step.
    void TimerRun();
    // The glide's step for a gap between handle start and target.
    static qint64 smoothScrollStep(qint64 gap);

    // The mouse, as the events call them (x, y in the bar's pixels).
    void MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void MouseExit();

signals:
    void MouseWasDragged(double zoom, double scrollFraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Repaint, event and log lines after a user or wheel move.
    void reportMove();
};
