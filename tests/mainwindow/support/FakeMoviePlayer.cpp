/*
 * Stands in for a media player without decoding anything: time moves only through advance() or a
 * joined clock. While playing on a clock, position() is worked out from it; otherwise mPosition
 * counts. Play() and Stop() therefore save the current place before they drop the clock.
 */
#include "mainwindow/support/FakeMoviePlayer.h"

#include "player/PlayerClock.h"

#include <QThread>

#include <algorithm>

FakeMoviePlayer::FakeMoviePlayer(QObject* parent) : MoviePlayer(parent), m_view(new QWidget) {
    m_view->setAutoFillBackground(true);
    m_view->setPalette(QPalette(Qt::darkGray));
}

FakeMoviePlayer::~FakeMoviePlayer() {
    // A view with a parent belongs to that parent. If the parent has already deleted it, the
    // QPointer is null.
    if (m_view && !m_view->parent())
        delete m_view;
}

bool FakeMoviePlayer::open(const QString& file, double knownDurationSec) {
    calls << QStringLiteral("open(%1)").arg(file);
    if (openTakesMs > 0)
        QThread::msleep(static_cast<unsigned long>(openTakesMs));
    // A failed open leaves the previous movie and its state as they were.
    if (!openSucceeds)
        return false;
    m_file = file;
    mDuration = knownDurationSec;
    mPosition = 0.0;
    mPlaying = false;
    mClock = nullptr;
    emit changed();
    return true;
}

void FakeMoviePlayer::close() {
    calls << QStringLiteral("close");
    m_file.clear();
    mPlaying = false;
    mClock = nullptr;
    mPosition = 0.0;
    emit changed();
}

double FakeMoviePlayer::position() const {
    // With the clock at 5, an offset of 2 and a duration of 6, the result is 6.
    if (mClock && mPlaying)
        return std::clamp(mClock->now() + mClockOffset, 0.0, std::max(0.0, mDuration));
    return mPosition;
}

void FakeMoviePlayer::playOnClock(PlayerClock& clock, double offset) {
    calls << QStringLiteral("playOnClock(%1)").arg(offset);
    if (!hasMovie())
        return;
    mClock = &clock;
    mClockOffset = offset;
    mPlaying = true;
    emit changed();
}

void FakeMoviePlayer::setPosition(double seconds) {
    calls << QStringLiteral("setPosition(%1)").arg(seconds);
    // A place asked for takes it off the clock.
    mClock = nullptr;
    requestedPosition = seconds;
    requestedPositions << seconds;
    mPosition = std::clamp(seconds, 0.0, std::max(0.0, mDuration));
    emit changed();
}

void FakeMoviePlayer::Play() {
    calls << QStringLiteral("Play");
    // Played by itself, it leaves the clock.
    mPosition = position();
    mClock = nullptr;
    if (hasMovie())
        mPlaying = true;
    emit changed();
}

void FakeMoviePlayer::Stop() {
    calls << QStringLiteral("Stop");
    // Read before the clock and the playing flag are cleared; afterwards position() would return
    // the old mPosition.
    mPosition = position();
    mClock = nullptr;
    mPlaying = false;
    emit changed();
}

void FakeMoviePlayer::setVolume(int volume) {
    calls << QStringLiteral("setVolume(%1)").arg(volume);
    mVolume = volume;
}

void FakeMoviePlayer::setRate(double rate) {
    calls << QStringLiteral("setRate(%1)").arg(rate);
    mRate = rate;
}

void FakeMoviePlayer::advance(double seconds) {
    if (!mPlaying || !hasMovie())
        return;
    if (mClock) {
        // At clock rate 2, advance(1.5) moves the clock by 3 seconds.
        if (seconds != 0.0 && mClock->isRunning())
            mClock->jump(mClock->now() + seconds * mClock->rate());
        mPosition = position();
    } else
        mPosition += seconds * mRate;
    emit changed();
    if (mPosition >= mDuration) {
        // The state is settled before Stopped is emitted, so its handlers see a player at rest.
        mPosition = mDuration;
        mPlaying = false;
        mClock = nullptr;
        emit Stopped();
    }
}
