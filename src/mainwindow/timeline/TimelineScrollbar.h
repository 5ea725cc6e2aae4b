#pragma once

#include <QWidget>

// The overview scroll and zoom bar under the timeline (canvasTimelineScrollbar).
// Its handle stands for the visible part of the timeline; every change of the
// handle is reported as MouseWasDragged (zoom, scroll fraction).
class TimelineScrollbar : public QWidget {
    Q_OBJECT
public:
    explicit TimelineScrollbar(QWidget* parent = nullptr);

    bool mDraggingHandleLeft = false;
    bool mDraggingHandleRight = false;
    bool mDraggingHandleScroll = false;
    qint64 ResizeLastWidth = 0;
    double ScrollbarZoomLevelPercentPersistantForResizeHandling = 0.0;
    qint64 ScrollStartPixelX = 0;
    double ScrollStartPixelXPercentForResizeHandling = 0.0;
    qint64 XSmoothScrollTarget = 0;
    qint64 XWidth = 0;

    // Fits the bar to a width and shows it.
    void AutoResize(int width);
    // Brings the handle to a position of the media.
    void ScrollToPosition(double positionSeconds, double totalSeconds);

signals:
    void MouseWasDragged(double zoom, double scrollFraction);

protected:
    void paintEvent(QPaintEvent* event) override;
};
