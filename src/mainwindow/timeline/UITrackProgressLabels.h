#pragma once

#include <QWidget>

#include <utility>

// The texts around the progress bar: the elapsed time left of it, the time
// still to play right of it, and the track's name centred above.
class UITrackProgressLabels : public QWidget {
    Q_OBJECT
public:
    explicit UITrackProgressLabels(QWidget* parent = nullptr);

    QString TrackLabel;
    // The media's length and the playback position, in seconds.
    double mDurationSeconds = 0.0;
    double mPositionSeconds = 0.0;

    // Stores both; the labels are redrawn when a text they show changed.
    void UpdateMe(double durationSeconds, double positionSeconds);

    // Whole seconds (halves up) as "m.ss", or "h:m.ss" from one hour on:
    // 125.4 gives "2.05", 3725 gives "1:2.05".
    static QString secondsToHHMMSS(double seconds);
    // The two texts as drawn: "0.00" both while the duration is 0.
    QString cTimeElapsed() const;
    QString cTimeRemaining() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The whole seconds the two texts show.
    std::pair<qint64, qint64> shownSeconds() const;
    // The name drawn last, so that a new name is drawn at the next feed.
    QString mDrawnLabel;
};
