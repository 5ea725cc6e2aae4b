#pragma once

#include "player/MoviePlayer.h"
#include "player/PlayerClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class PictureView;
class PlayerClock;
class QTimer;
struct PlayerShared;
class PlayerCore;

// A player of our own: one GStreamer pipeline (PlayerPipeline), owned by a
// core (PlayerCore) that lives on a thread of the player's own, where every
// call that can wait runs and the pipeline's bus is watched. This side, on
// the GUI thread, only posts what is asked and reads plain values the core
// keeps: the position comes from clock arithmetic, never from a query.
//
// Places are seconds of the film's own time. A paused player stands on the
// frame whose own time span holds its place. Stop() pauses and keeps the
// place; the end of the media reports Stopped once. On an error in the
// stream the core opens the file anew where it was, as it was (playing or
// paused, at the rate), so that a file damaged in one place plays on past
// its damage; a file that cannot be played at all, or whose damage runs to
// its end, reports failed() (played again, or made ready to start, a file
// that has played is opened anew). A file that ends sooner than it was known to last ends where its
// frames end, told by endsSooner(). A stream of the file that cannot be
// decoded here is told by cannotDecode(), and the view notes that it has no
// picture; the file plays without it. A file changed since its pipeline
// opened it is not ready to start anywhere: made ready, or played, it is
// opened anew where it stands. A file still being written (the same file,
// grown since, what was read of it unchanged) is no other file: it starts
// at once and plays on into what is written, its length read anew at each
// start.
//
// Whether the file stands as it was opened is looked at on the player's
// thread, never here: a file on a share that stopped answering would hold
// the window. Should the player's thread not answer for a while (held in
// a call that does not return, as an open() of such a file), the player
// says so, naming the file (by damaged(), or by failed() when it was asked
// to play), and leaves that thread to end by itself: the next move, start
// or file opens the file anew on a thread of its own.
class PipelinePlayer : public MoviePlayer {
    Q_OBJECT
public:
    // A player made for sound alone (showsVideo false) has no picture branch.
    explicit PipelinePlayer(bool showsVideo, QObject* parent = nullptr);
    ~PipelinePlayer() override;

    enum class State { Idle, Loading, Seeking, Paused, Playing, Failed };
    State state() const;

    QWidget* view() const override;
    PictureView* pictureView() const;
    bool open(const QString& file, double knownDurationSec = 0.0) override;
    void close() override;
    bool hasMovie() const override;
    QString file() const override { return mFile; }
    double duration() const override;
    double position() const override;
    void setPosition(double seconds) override;
    void Play() override;
    void Stop() override;
    bool isPlaying() const override { return mWantsPlay; }
    void setVolume(int volume) override;
    int volume() const override { return mVolume; }
    void setRate(double rate) override;
    double rate() const override { return mRate; }
    bool isSettled() const override;
    bool isReadyAt(double place) const override;
    void prepareToPlayAt(double seconds) override;
    // The audio stream heard, by its place among the file's audio streams
    // (MediaTools::MediaProbe::audioTrack); -1 leaves the file's default.
    // Kept for the files opened after.
    void setAudioStream(int audioTrack) override;
    // Whether the keyframes that a read through the file finds are given to
    // its seeks (on unless told; for the files opened after). Off, the
    // player seeks as it does on a long film until that read has answered,
    // knowing only the keyframes its own pipeline has passed: tests make
    // their moves both ways.
    void useScannedKeyframes(bool use);

    // Plays in step with the clock, its own place being the clock's place
    // plus offset: it prerolls a little ahead of the clock (by the lead it
    // has learnt its prerolls take) and sets its pipeline's base time so
    // that its place comes when the clock gets there. A film that begins
    // after the clock's place waits for it on the same clock. The clock
    // need not outlive the player: the player keeps its time line.
    void playOnClock(PlayerClock& clock, double offset = 0.0) override;
    // At the program's end, once every player has gone and before the
    // application goes: no player thread reports to it any more, and the
    // threads are joined, their pipelines down, waiting up to that long.
    // False when one was still running then.
    static bool endPlayerThreads(int milliseconds);

private:
    friend class PlayerCore;
    friend class CoreLink;
    // From the core, on the GUI thread.
    void coreChanged();
    void coreReachedEnd();
    void coreFailed(const QString& message);
    void coreRecovered();
    void coreCannotDecode(const QString& message, const QString& pictureNote);
    void coreEndsSooner(const QString& message);
    void coreDamaged(const QString& message);
    void post(std::function<void(PlayerCore&)> request);
    void standAt(double seconds, bool toStart);
    // The core the requests go to, on a thread of its own, sharing `shared`.
    void makeCore(std::shared_ptr<PlayerShared> shared);
    // Asks the player's thread to look at the file before a start (see
    // isReadyAt).
    void askFileLook() const;
    // Looks whether the player's thread answers; one that has not for a
    // long while is held, and left.
    void watchAnswers();
    void leaveHeldCore();
    void reopenAfterHold();

    const bool mShowsVideo;
    // The views go with the layout they are placed in, which may be torn
    // down before the player.
    QPointer<PictureView> mView;
    QPointer<QWidget> mPlainView;
    std::shared_ptr<PlayerShared> mShared;
    std::unique_ptr<PlayerCore> mCore;
    QString mFile;
    bool mWantsPlay = false;
    // The time line the player was last asked to follow, and its offset;
    // empty once it stands.
    std::function<PlayerClock::Line()> mLine;
    double mLineOffset = 0.0;
    int mVolume = 255;
    double mRate = 1.0;
    int mAudioTrack = -1;
    // The core's thread is asked every so often to answer: the answers
    // asked, those given (written there), and since when the last waits.
    QTimer* mAnswerWatch = nullptr;
    quint64 mAsked = 0;
    std::shared_ptr<std::atomic<quint64>> mAnswered;
    QElapsedTimer mAskedAt;
    // The core was left held: the next move or start opens the file anew
    // first.
    bool mReopensAfterHold = false;
};
