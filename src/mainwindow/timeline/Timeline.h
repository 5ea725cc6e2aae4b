#pragma once

#include <QWidget>

class QPainter;

// The timeline canvas of the main window (canvasTimeline1): the waveform,
// the ruler, the playhead, the markers and the marker-type lanes. It takes
// the keyboard focus and paints opaquely; its drawing and mouse handling are
// the window's handlers of its events.
class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget* parent = nullptr);

    // 1 shows the whole primary media across the width.
    double ZoomLevel = 1.0;
    qint64 XPositionScrollOffset = 0;
    qint64 XPointerOffset = 0;
    qint64 MouseDownMarkerArrayIndex = 0;
    qint64 MouseDownMarkerDBIndex = 0;
    qint64 MouseDownPixelX = 0;
    double MouseDownPositionSeconds = 0.0;
    double mLastMoviePosition = 0.0;
    double mZoomPeristantPosition = 0.0;
    qint64 MarkerIndexShift_KeyRangeSTART = 0;
    qint64 MarkerIndexShift_KeyRangeEnd = 0;
    qint64 mZoomPeristantX = 0;
    bool TimeLineIsResizing = false;

signals:
    void Paint(QPainter& p);
    void MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    void MouseMove(int x, int y);
    void MouseWheel(int x, int y, int deltaX, int deltaY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
