/*
 * Drives one QTimer from a stored mode and period: restart() stops it, derives type and interval
 * anew, and starts it unless the mode is Off.
 */
#include "mainwindow/frame/ModeTimer.h"

#include <algorithm>

ModeTimer::ModeTimer(int periodMs, RunMode mode, QObject* parent)
    : QObject(parent), m_period(std::max(0, periodMs)), m_mode(mode) {
    connect(&m_timer, &QTimer::timeout, this, &ModeTimer::fire);
    restart();
}

void ModeTimer::setPeriod(int periodMs) {
    m_period = std::max(0, periodMs);
    if (m_timer.isActive())
        restart();
}

void ModeTimer::setPrecise(bool precise) {
    m_precise = precise;
    if (m_timer.isActive())
        restart();
    else
        applyTimerType();
}

void ModeTimer::setResting(bool resting) {
    // A repeated call must not restart the count, or frequent calls could keep the timer from
    // firing.
    if (resting == m_resting)
        return;
    m_resting = resting;
    if (m_timer.isActive())
        restart();
}

int ModeTimer::activePeriod() const {
    // At rest a 20 ms Multiple timer waits 500 ms, a 2000 ms one keeps 2000; Single ignores
    // resting.
    return m_resting && m_mode == Multiple ? std::max(m_period, kRestingPeriodMs) : m_period;
}

void ModeTimer::applyTimerType() {
    const int period = activePeriod();
    m_timer.setTimerType(m_precise || period <= 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void ModeTimer::setRunMode(RunMode mode) {
    m_mode = mode;
    restart();
}

void ModeTimer::restart() {
    m_timer.stop();
    if (m_mode == Off)
        return;
    // The short timers drive animations and the clock; coarse timing would
    // let them drift by several milliseconds a tick.
    applyTimerType();
    m_timer.setSingleShot(m_mode == Single);
    m_timer.start(activePeriod());
}

void ModeTimer::fire() {
    if (m_mode == Off)
        return;
    if (m_mode == Single) {
        // Off is set before Action goes out, so a mode the handler sets is not overwritten here.
        m_mode = Off;
        m_timer.stop();
    }
    emit Action();
}
