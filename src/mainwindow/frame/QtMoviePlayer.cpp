#include "mainwindow/frame/QtMoviePlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>
#include <cmath>

namespace {
// How long a seek may take to show its frame before the next one goes
// anyway (and then waits in the player for the first to land).
constexpr int kSeekGiveUpMs = 1000;
// A frame this far from a seek's target was decoded before the seek.
constexpr double kSeekFrameToleranceSec = 0.5;
} // namespace

QtMoviePlayer::QtMoviePlayer(bool showsVideo, QObject* parent)
    : MoviePlayer(parent), m_audio(new QAudioOutput(this)) {
    m_player.setAudioOutput(m_audio);
    if (showsVideo) {
        auto* video = new QVideoWidget;
        video->setFocusPolicy(Qt::NoFocus);
        m_player.setVideoOutput(video);
        m_view = video;
        connect(video->videoSink(), &QVideoSink::videoFrameChanged, this, &QtMoviePlayer::onFrame);
    } else {
        m_view = new QWidget;
        m_view->setFocusPolicy(Qt::NoFocus);
    }
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMoviePlayer::onStatus);
    m_seekGiveUp.setSingleShot(true);
    m_seekGiveUp.setInterval(kSeekGiveUpMs);
    connect(&m_seekGiveUp, &QTimer::timeout, this, &QtMoviePlayer::seekLanded);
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
    m_seekUnderWay = -1.0;
    m_seekGiveUp.stop();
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
    m_seekUnderWay = -1.0;
    m_seekGiveUp.stop();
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
    if (m_seekUnderWay >= 0.0) {
        // Asking again for the place the player is going to adds nothing.
        m_pendingSeek = s == m_seekUnderWay ? -1.0 : s;
        return;
    }
    if (!m_loaded || m_pendingSeek >= 0.0) {
        m_pendingSeek = s;
        return;
    }
    seekNow(s);
}

void QtMoviePlayer::seekNow(double seconds) {
    m_pendingSeek = -1.0;
    const qint64 ms = std::llround(seconds * 1000.0);
    // The player ignores a seek to where it stands: no frame would come.
    if (ms == m_player.position())
        return;
    m_player.setPosition(ms);
    // Only a shown video reports its frames; other seeks land at once.
    if (m_player.videoOutput() && m_player.hasVideo()) {
        m_seekUnderWay = seconds;
        m_seekGiveUp.start();
    }
}

void QtMoviePlayer::onFrame(const QVideoFrame& frame) {
    if (m_seekUnderWay < 0.0)
        return;
    const qint64 startUs = frame.startTime();
    if (startUs >= 0 && std::fabs(startUs / 1e6 - m_seekUnderWay) > kSeekFrameToleranceSec)
        return;
    seekLanded();
}

void QtMoviePlayer::seekLanded() {
    m_seekUnderWay = -1.0;
    m_seekGiveUp.stop();
    // Not from inside the frame's delivery: a seek made there breaks the
    // stream (the player reports an internal data stream error).
    if (m_pendingSeek >= 0.0 && m_loaded)
        QTimer::singleShot(0, this, &QtMoviePlayer::applyPendingSeek);
}

void QtMoviePlayer::applyPendingSeek() {
    if (m_pendingSeek < 0.0 || m_seekUnderWay >= 0.0)
        return;
    seekNow(m_pendingSeek);
}

void QtMoviePlayer::Play() {
    if (!hasMovie())
        return;
    if (!m_loaded) {
        m_player.play();
        return;
    }
    if (atEnd()) {
        // Qt's play() would start again from 0. Play from the place asked
        // for, or, when that is the end, report the end once more.
        const double from = m_pendingSeek >= 0.0 ? m_pendingSeek : m_player.position() / 1000.0;
        if (std::llround(from * 1000.0) >= m_player.position()) {
            m_pendingSeek = -1.0;
            QTimer::singleShot(0, this, [this] {
                if (atEnd())
                    emit Stopped();
            });
            return;
        }
        m_pendingSeek = from;
    }
    // Playback starts from the place last asked for, even if that means
    // waiting for a seek under way to land first.
    if (m_pendingSeek >= 0.0)
        seekNow(m_pendingSeek);
    m_player.play();
}

void QtMoviePlayer::Stop() {
    // Stopped at the end of the media already; Qt's pause() would rewind.
    if (atEnd())
        return;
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
