#pragma once

#include <QWidget>

// The elapsed time left and the remaining time right of the progress bar,
// with the track's name.
class UITrackProgressLabels : public QWidget {
    Q_OBJECT
public:
    explicit UITrackProgressLabels(QWidget* parent = nullptr);

    QString TrackLabel;
    double mDurationSeconds = 0.0;
    double mPositionSeconds = 0.0;

    // Stores both and repaints.
    void UpdateMe(double durationSeconds, double positionSeconds);

protected:
    void paintEvent(QPaintEvent* event) override;
};
