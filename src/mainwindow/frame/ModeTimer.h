#pragma once

#include <QObject>
#include <QTimer>

// A timer of the main window: a period in milliseconds and a run mode. Off
// does not fire; Single fires once and then switches itself off; Multiple
// fires every period until switched off. Code starts, stops and re-times it
// by setting the run mode and the period; setting the run mode restarts the
// count from now.
class ModeTimer : public QObject {
    Q_OBJECT
public:
    enum RunMode { Off = 0, Single = 1, Multiple = 2 };

    explicit ModeTimer(int periodMs = 1000, RunMode mode = Off, QObject* parent = nullptr);

    int Period() const { return m_period; }
    void setPeriod(int periodMs);
    RunMode runMode() const { return m_mode; }
    void setRunMode(RunMode mode);
    // Whether the timer would fire (the run mode is not Off).
    bool isRunning() const { return m_mode != Off; }
    // A precise timer fires to the millisecond whatever its period; the
    // others are coarse above 50 ms (the system may then fire them up to
    // 5 % late, to save wake-ups).
    void setPrecise(bool precise);
    Qt::TimerType timerType() const { return m_timer.timerType(); }

    // A repeating timer that rests keeps its run mode and period but fires
    // only every kRestingPeriodMs (or its own period when that is longer):
    // a poll whose answer cannot change for now need not wake the program
    // fifty times a second. fire() works as ever.
    static constexpr int kRestingPeriodMs = 500;
    void setResting(bool resting);
    bool isResting() const { return m_resting; }

    // One tick as the timer would deliver it: a Single timer switches itself
    // off first. Tests call it to step a timer without waiting.
    void fire();

signals:
    void Action();

private:
    void restart();
    int activePeriod() const;
    void applyTimerType();
    QTimer m_timer;
    int m_period;
    RunMode m_mode;
    bool m_precise = false;
    bool m_resting = false;
};
