#pragma once

#include <QWidget>

// The playback progress bar: a thin track with the elapsed part filled and,
// while the mouse is over it or a press is in progress, a drag handle at the
// playback position. A press does not seek; a drag raises BarWasDragged with
// the time under the mouse, limited to the bar, at its first motion and at
// each to a new x.
class UITrackProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UITrackProgressBar(QWidget* parent = nullptr);

    // The media's length and the playback position, in seconds.
    double mDurationSeconds = 0.0;
    double mPositionSeconds = 0.0;
    // x of the last drag that raised the event (after limiting to the bar),
    // and whether the drag under way has raised it yet.
    qint64 mLastPositionX = 0;
    bool mDragged = false;
    bool mMouseIsDown = false;
    bool mDrawDragHandle = false;

    // Stores both and marks the bar for repaint when its elapsed part now
    // ends at another pixel.
    void UpdateMe(double durationSeconds, double positionSeconds);

    // The played fraction; 0 while the duration is 0 (or gives no number).
    double cPercentageElasped() const;
    double cSecondsPerPixel() const;
    // Where the elapsed part ends as drawn: whole pixels from the left.
    int elapsedPixels() const;

    // The mouse, as the events call them (x, y in the bar's pixels).
    void MouseEnter();
    void MouseExit();
    void MouseDown(int x, int y);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);
    void LostFocus();

signals:
    void BarWasDragged(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
