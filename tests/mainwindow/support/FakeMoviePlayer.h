#pragma once

#include "mainwindow/frame/MoviePlayer.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// A player with a virtual clock: nothing plays until advance() moves the
// position by rate x seconds while playing. It records its calls.
// It runs on a window's clock as a real player does: once it has joined
// (playOnClock) its position is the clock's place plus its offset, within
// its media, until it is stopped or sent elsewhere.
class FakeMoviePlayer : public MoviePlayer {
    Q_OBJECT
public:
    explicit FakeMoviePlayer(QObject* parent = nullptr);
    ~FakeMoviePlayer() override;

    QWidget* view() const override { return m_view; }
    bool open(const QString& file, double knownDurationSec = 0.0) override;
    void close() override;
    bool hasMovie() const override { return !m_file.isEmpty(); }
    QString file() const override { return m_file; }
    double duration() const override { return hasMovie() ? mDuration : 0.0; }
    double position() const override;
    void setPosition(double seconds) override;
    void Play() override;
    void Stop() override;
    bool isPlaying() const override { return mPlaying; }
    void setVolume(int volume) override;
    int volume() const override { return mVolume; }
    void setRate(double rate) override;
    double rate() const override { return mRate; }
    bool isSettled() const override { return settled; }
    void playOnClock(PlayerClock& clock, double offset) override;
    // Joined to a clock, and the offset it joined with.
    const PlayerClock* joinedClock() const { return mClock; }
    double joinedOffset() const { return mClockOffset; }

    // Moves the clock; at the end of the media it stops and says so. For a
    // player on a window's clock, the window's clock moves on by that much
    // (as time passing for every player on it), and the player looks for
    // its end.
    void advance(double seconds);

    // Test controls and records.
    bool openSucceeds = true;
    // A slow media open, as of a large file on a busy disk: open() holds the
    // GUI thread this long.
    int openTakesMs = 0;
    double mDuration = 0.0;
    double mPosition = 0.0;
    // The last position asked for, before clamping to the media.
    double requestedPosition = 0.0;
    // Every position asked for, in order, exactly as given.
    QList<double> requestedPositions;
    bool mPlaying = false;
    int mVolume = 255;
    double mRate = 1.0;
    // False: a seek or pause of the player is still under way.
    bool settled = true;
    QStringList calls;

private:
    QPointer<QWidget> m_view;
    PlayerClock* mClock = nullptr;
    double mClockOffset = 0.0;
    QString m_file;
};
