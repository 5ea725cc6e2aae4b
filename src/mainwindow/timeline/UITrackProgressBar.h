#pragma once

#include <QWidget>

// The playback progress bar with its drag handle; a drag reports the time
// under the mouse as BarWasDragged.
class UITrackProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UITrackProgressBar(QWidget* parent = nullptr);

    double mDurationSeconds = 0.0;
    double mPositionSeconds = 0.0;

    // Stores both and repaints.
    void UpdateMe(double durationSeconds, double positionSeconds);

signals:
    void BarWasDragged(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void dragTo(double x);
};
