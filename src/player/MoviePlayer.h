#pragma once

#include <QObject>
#include <QString>

class PlayerClock;
class QWidget;

// One media player of the main window, the only way the window's code
// reaches playback. Times are seconds. Stop() halts playback and keeps the
// position (a Qt player's stop() would rewind). A player that holds a movie
// reports the end of its media with Stopped.
class MoviePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The video surface the form places; a plain widget for an audio player.
    virtual QWidget* view() const = 0;

    // Opens a media file. knownDurationSec answers duration() until the
    // player has read the file's own. False when the file cannot be played.
    virtual bool open(const QString& file, double knownDurationSec = 0.0) = 0;
    // Afterwards the player holds no movie.
    virtual void close() = 0;
    virtual bool hasMovie() const = 0;
    virtual QString file() const = 0;
    // 0 without a movie.
    virtual double duration() const = 0;
    virtual double position() const = 0;
    // Any time; one asked for before the file has loaded waits for it.
    virtual void setPosition(double seconds) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool isPlaying() const = 0;
    // 0 to 255.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    // Everything asked of the player has reached it: its file has loaded
    // and no seek, pause or rate waits or is under way. Players started
    // together from settled players run in step.
    virtual bool isSettled() const { return true; }
    // The player stands at the place (seconds of its own media), its
    // picture shown, ready to play from it at once; one that has nothing to
    // show there (no file, a file it never could open) is ready too. One
    // that gave up on a file that had played opens it anew when made ready
    // (or played), and is ready once it stands there; should that fail, it
    // says so again (failed). Whoever
    // starts the window's clock waits for its primary player to be ready,
    // so that the clock, the picture and the sound start together.
    virtual bool isReadyAt(double place) const {
        Q_UNUSED(place);
        return true;
    }
    // Stands at a place to start from it (see isReadyAt): as
    // setPosition(), made so that the player can start there at once.
    virtual void prepareToPlayAt(double seconds) { setPosition(seconds); }

    // The player runs on its window's clock (PlayerClock): whoever starts
    // the window's players starts the clock and has each player join it
    // with playOnClock() rather than Play(), and stops the clock and each
    // player to pause.
    // Plays in step with the running clock, its own place being the clock's
    // place plus offset; a film that begins after the clock's place waits
    // for it on the same clock.
    virtual void playOnClock(PlayerClock& clock, double offset) {
        Q_UNUSED(clock);
        Q_UNUSED(offset);
    }
    // The audio stream heard, by its place among the file's audio streams
    // (MediaTools::MediaProbe::audioTrack); -1 leaves the file's default.
    virtual void setAudioStream(int audioTrack) { Q_UNUSED(audioTrack); }

signals:
    // The media has played to its end.
    void Stopped();
    // Something asked of the player, or reported by it, may have moved its
    // position or changed its movie or duration. Whoever polls the player
    // can rest until then.
    void changed();
    // The player could not go on with its file, not even by opening it
    // again; message says so for the user.
    void failed(const QString& message);
    // A stream of the file opened (its picture or a sound) is in a format
    // this machine cannot decode: the file plays without it; message says
    // so for the user, naming the file, the stream and its format. Once a
    // file opened.
    void cannotDecode(const QString& message);
    // The file ends sooner than it was known to last (cut short, or
    // replaced by a shorter one): it plays up to where its frames end,
    // which duration() tells from then on, and reports Stopped there as at
    // any end; message says so for the user, naming the file and where it
    // ends. Once a file opened.
    void endsSooner(const QString& message);
    // Part of the file is missing (bytes lost from its middle): its
    // pictures there cannot be shown, and it plays on past them, in step;
    // message says so for the user, naming the file and where. Once for
    // each such place of a file opened.
    void damaged(const QString& message);
    // The player opened its file again after an error in the stream and
    // has loaded it; it stands at the place of the error, and whoever keeps
    // players in step places it again.
    void recovered();
};

// Which of the window's four players a factory makes.
enum class MoviePlayerRole { Primary, Secondary, Tertiary, PrimaryLeft };
