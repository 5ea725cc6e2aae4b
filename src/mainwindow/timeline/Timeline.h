#pragma once

#include <QList>
#include <QWidget>

class QPainter;

// The timeline canvas of the main window (canvasTimeline1): the waveform,
// the ruler, the playhead, the markers and the marker-type lanes. It takes
// the keyboard focus and paints opaquely; its drawing and mouse handling are
// the window's handlers of its events. It holds the view (zoom and scroll)
// and the record of the mouse gesture in progress.
class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget* parent = nullptr);

    // 1 shows the whole primary media across the width.
    double ZoomLevel = 1.0;
    // Pixels of the zoomed clip left of the canvas's left edge.
    qint64 XPositionScrollOffset = 0;
    // Mouse x minus the grabbed marker's x at the press.
    qint64 XPointerOffset = 0;
    // True while a side panel moves: only the background and the lanes are
    // drawn then.
    bool TimeLineIsResizing = false;
    // The lane's marker type at every press (-1 outside the lanes).
    QList<qint64> ShiftClickHistory;
    // Index in mMarkersToDraw of the marker grabbed at the press; -1: none.
    qint64 MouseDownMarkerArrayIndex = 0;
    qint64 MouseDownMarkerDBIndex = 0;
    qint64 MouseDownPixelX = 0;
    double MouseDownPositionSeconds = 0.0;
    // Moment of the press in nanoseconds of the window's monotonic clock.
    qint64 MouseDownTime = 0;
    // Time under the mouse at the previous drag step.
    double mLastMoviePosition = 0.0;
    // The two ends of a Shift range selection.
    qint64 MarkerIndexShift_KeyRangeSTART = 0;
    qint64 MarkerIndexShift_KeyRangeEnd = 0;
    // The time kept under the pointer while Alt+wheel zooms, and the x at
    // which it was taken.
    double mZoomPeristantPosition = 0.0;
    qint64 mZoomPeristantX = 0;

    // The largest scroll offset: the clip's end meets the right edge.
    qint64 MaximumScrollXPos() const;
    static qint64 MaximumScrollXPos(int width, double zoom);

    // The bounds of the paint event being handled; an empty rectangle
    // outside paint events (a paint into a picture of its own).
    QRect mPaintingRect;

    // Whether the last press was taken by the window's handler: only then do
    // drag and release events follow it.
    bool mPressAccepted = false;

signals:
    void Paint(QPainter& p);
    // The handler sets mPressAccepted.
    void MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    void MouseMove(int x, int y);
    void MouseExit();
    // Deltas in scroll steps: positive to the right (or down), as a
    // trackpad reports them.
    void MouseWheel(int x, int y, int deltaX, int deltaY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
