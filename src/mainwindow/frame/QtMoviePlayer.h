#pragma once

#include "mainwindow/frame/MoviePlayer.h"

#include <QMediaPlayer>
#include <QPointer>

class QAudioOutput;
class QVideoWidget;

// The real player: a QMediaPlayer with an audio output and, for a player
// that shows video, a QVideoWidget. Loading is asynchronous, so a seek asked
// for before the file has loaded is kept and applied once it has, and the
// caller's known duration stands in until the file's own is known.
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

private:
    void onStatus(QMediaPlayer::MediaStatus status);
    void applyPendingSeek();

    QMediaPlayer m_player;
    QAudioOutput* m_audio;
    QPointer<QWidget> m_view;
    QString m_file;
    double m_knownDuration = 0.0;
    double m_pendingSeek = -1.0;
    bool m_loaded = false;
    bool m_invalid = false;
    int m_volume = 255;
    double m_rate = 1.0;
};
