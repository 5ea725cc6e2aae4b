#pragma once

#include "mainwindow/frame/MoviePlayer.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

class QAudioOutput;
class QVideoFrame;

// The real player: a QMediaPlayer with an audio output and, for a player
// that shows video, a QVideoWidget. Loading is asynchronous, so a seek asked
// for before the file has loaded is kept and applied once it has, and the
// caller's known duration stands in until the file's own is known.
//
// On GStreamer a seek in a video returns at once and lands when the frame
// at the new place has been decoded, which from a distant keyframe can take
// a second; a further seek blocks the calling thread until the one under
// way has landed. So one seek at a time goes to the player: seeks asked for
// meanwhile are merged into the last, which goes once the frame of the one
// under way has arrived, and the position reads the asked-for place.
//
// At the end of the media Qt's player rewinds to 0 on play() and on
// pause(), and ignores a seek to where it stands; this player keeps its
// place there and plays from where it is asked to.
class QtMoviePlayer : public MoviePlayer {
    Q_OBJECT
public:
    QtMoviePlayer(bool showsVideo, QObject* parent = nullptr);
    ~QtMoviePlayer() override;

    QWidget* view() const override;
    bool open(const QString& file, double knownDurationSec = 0.0) override;
    void close() override;
    bool hasMovie() const override;
    QString file() const override { return m_file; }
    double duration() const override;
    double position() const override;
    void setPosition(double seconds) override;
    void Play() override;
    void Stop() override;
    bool isPlaying() const override;
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }
    void setRate(double rate) override;
    double rate() const override { return m_rate; }

    // The file has loaded (its own duration is known).
    bool isLoaded() const { return m_loaded; }
    // The Qt player underneath, for tests and benchmarks to watch.
    const QMediaPlayer& mediaPlayer() const { return m_player; }

private:
    void onStatus(QMediaPlayer::MediaStatus status);
    void applyPendingSeek();
    void seekNow(double seconds);
    void onFrame(const QVideoFrame& frame);
    void seekLanded();
    bool atEnd() const { return m_player.mediaStatus() == QMediaPlayer::EndOfMedia; }

    QMediaPlayer m_player;
    QAudioOutput* m_audio;
    QPointer<QWidget> m_view;
    QString m_file;
    double m_knownDuration = 0.0;
    // Asked for and not yet given to the player (before the load, or while
    // another seek is under way); -1 for none.
    double m_pendingSeek = -1.0;
    // Given to the player, its frame not yet seen; -1 for none.
    double m_seekUnderWay = -1.0;
    // Gives up waiting for the frame of a seek (one past the video's end
    // has none).
    QTimer m_seekGiveUp;
    bool m_loaded = false;
    bool m_invalid = false;
    int m_volume = 255;
    double m_rate = 1.0;
};
