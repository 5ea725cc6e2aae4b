#include "mainwindow/frame/QtMoviePlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>
#include <cmath>

QtMoviePlayer::QtMoviePlayer(bool showsVideo, QObject* parent)
    : MoviePlayer(parent), m_audio(new QAudioOutput(this)) {
    m_player.setAudioOutput(m_audio);
    if (showsVideo) {
        auto* video = new QVideoWidget;
        video->setFocusPolicy(Qt::NoFocus);
        m_player.setVideoOutput(video);
        m_view = video;
    } else {
        m_view = new QWidget;
        m_view->setFocusPolicy(Qt::NoFocus);
    }
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMoviePlayer::onStatus);
}

QtMoviePlayer::~QtMoviePlayer() {
    // The view belongs to the form once placed; an unplaced one is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QWidget* QtMoviePlayer::view() const {
    return m_view;
}

bool QtMoviePlayer::open(const QString& file, double knownDurationSec) {
    const QFileInfo info(file);
    if (!info.isAbsolute() || !info.isFile())
        return false;
    m_file = info.absoluteFilePath();
    m_knownDuration = knownDurationSec;
    m_pendingSeek = -1.0;
    m_loaded = false;
    m_invalid = false;
    m_player.setSource(QUrl::fromLocalFile(m_file));
    return true;
}

void QtMoviePlayer::close() {
    m_player.pause();
    m_player.setSource(QUrl());
    m_file.clear();
    m_knownDuration = 0.0;
    m_pendingSeek = -1.0;
    m_loaded = false;
}

bool QtMoviePlayer::hasMovie() const {
    return !m_file.isEmpty() && !m_invalid;
}

double QtMoviePlayer::duration() const {
    if (!hasMovie())
        return 0.0;
    const qint64 ms = m_player.duration();
    return ms > 0 ? ms / 1000.0 : m_knownDuration;
}

double QtMoviePlayer::position() const {
    if (m_pendingSeek >= 0.0)
        return m_pendingSeek;
    return m_player.position() / 1000.0;
}

void QtMoviePlayer::setPosition(double seconds) {
    const double s = std::max(0.0, seconds);
    if (!m_loaded || m_pendingSeek >= 0.0) {
        m_pendingSeek = s;
        return;
    }
    m_player.setPosition(std::llround(s * 1000.0));
}

void QtMoviePlayer::applyPendingSeek() {
    if (m_pendingSeek < 0.0)
        return;
    m_player.setPosition(std::llround(m_pendingSeek * 1000.0));
    m_pendingSeek = -1.0;
}

void QtMoviePlayer::Play() {
    if (!hasMovie())
        return;
    if (m_loaded)
        applyPendingSeek();
    m_player.play();
}

void QtMoviePlayer::Stop() {
    m_player.pause();
}

bool QtMoviePlayer::isPlaying() const {
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

void QtMoviePlayer::setVolume(int volume) {
    m_volume = std::clamp(volume, 0, 255);
    m_audio->setVolume(static_cast<float>(m_volume / 255.0));
}

void QtMoviePlayer::setRate(double rate) {
    m_rate = rate;
    m_player.setPlaybackRate(rate);
}

void QtMoviePlayer::onStatus(QMediaPlayer::MediaStatus status) {
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!m_loaded) {
            m_loaded = true;
            // A seek made while the player reports the load is lost; it is
            // made once the report has been handled.
            if (m_pendingSeek >= 0.0)
                QTimer::singleShot(0, this, &QtMoviePlayer::applyPendingSeek);
        }
        break;
    case QMediaPlayer::InvalidMedia:
        m_invalid = true;
        break;
    case QMediaPlayer::EndOfMedia:
        emit Stopped();
        break;
    default:
        break;
    }
}
