#pragma once

#include "player/AudioChoice.h"
#include "player/BusReader.h"
#include "player/CoreLink.h"
#include "player/DamageRecovery.h"
#include "player/Deadline.h"
#include "player/FileLength.h"
#include "player/FilmTime.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/PlayerClock.h"
#include "player/PlayerShared.h"
#include "player/StartTiming.h"
#include "player/WantedState.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstClock GstClock;
class PlayerPipeline;
class PlayerThread;

// The side of a player that lives on its thread: it owns the pipeline,
// keeps the player's one state, changed in setState() alone, and moves it
// towards the one request that waits while a seek is under way (the latest
// place, play/pause, rate, clock, merged in WantedState), which goes out
// when the seek lands. How it gets past damage is DamageRecovery's, when it
// starts on a time line StartTiming's, and the sound stream it plays
// AudioChoice's.
class PlayerCore : private DamageRecovery::Player {
public:
    PlayerCore(bool showsVideo, PictureView::Feed feed, std::shared_ptr<PlayerShared> shared);
    // Tears the pipeline down on the thread and ends it, without waiting.
    static void retire(std::unique_ptr<PlayerCore> core);
    ~PlayerCore() override;

    // Runs a request on the thread, then moves on towards what is asked.
    void post(std::function<void(PlayerCore&)> request);

    // Requests, on the thread.
    void open(const QString& file);
    void close();
    // `toStart`: the place is sought (never stepped to), so that the
    // player can start from it at once. `stop`: the place a stop stands at
    // (as the trace tells).
    void seek(double place, bool toStart = false, bool stop = false);
    void play(bool play);
    void setRate(double rate);
    void setVolume(int volume);
    void setAudioStream(int audioTrack);
    // Follows the time line of a clock whose GStreamer clock is given (the
    // core takes a reference of its own).
    void join(std::function<PlayerClock::Line()> line, GstClock* clock, double offset);
    void fitTo(QSize size);
    // Looks, before a start, whether the file at the path is still the one
    // opened (see seek()); the GUI side counts the look as made.
    void lookAtFileBeforeStart(quint64 look);

    // The thread the core runs on (while it has not been retired).
    PlayerThread& thread() const { return *mOwnThread; }

private:
    using State = PipelinePlayer::State;

    // DamageRecovery::Player
    State state() const override { return mState; }
    void setState(State state) override;
    bool hasPipeline() const override { return mPipeline != nullptr; }
    void dropPipeline() override;
    void build() override;
    void advance() override;
    void unplace() override { mUnplaced = true; }
    bool isPlaced() const override { return !mUnplaced; }
    bool madePicture() const override;
    void moveOn(double further) override;
    void tellRecoveredOnLanding() override { mTellRecovered = true; }
    void fail(const QString& message) override;
    quint64 runs() const override { return mRuns; }
    void endsAt(double seconds) override;
    void standAtEnd() override;
    void tellEndsSooner(const QString& message) override;
    void tellDamaged(const QString& message) override;

    void teardown();
    void lookAtFileBeforePlay();
    // The length of the file has been read (by a scan): told to the GUI
    // side, its keyframes to the pipeline.
    void lengthRead();
    // How a seek goes out: anew (the first of a chain of superseding
    // seeks), again for the place under way (a landing that found the
    // wrong frame), or superseding the seek under way.
    enum class SeekMade { Anew, Again, Superseding };
    void seekTo(double place, double rate, bool keepRunning = false);
    void seekTo(double place, double from, double rate, bool keepRunning, SeekMade made);
    bool supersedes() const;
    bool seekFromFurtherBack();
    bool seekToHeldFrame();
    bool seekToLastFrame();
    bool stepTo(double place, double rate);
    bool startPlaying();
    void pause();
    void onPrerolled();
    void landed();
    // Tells the view that the newest move has landed, unless the user has
    // left its place (see Move).
    void showLanding();
    void watchLanding();
    void lookAtPicture();
    void lookPastLength();
    void onLoaded();
    void onEnd(quint32 seeksBefore);
    void onError(const QString& message);
    void onUndecodable(bool video, const QString& format);

    const bool mShowsVideo;
    PictureView::Feed mFeed;
    std::shared_ptr<PlayerShared> mShared;
    CoreLink mLink;
    std::unique_ptr<PlayerThread> mThread;
    // The thread, still there while the core runs on it after retire().
    PlayerThread* const mOwnThread;
    std::unique_ptr<PlayerPipeline> mPipeline;
    FileLength mLength{*mShared};
    BusReader mBus;

    State mState = State::Idle;
    QString mFile;
    // What has been told of the file's streams that cannot be decoded.
    QStringList mUndecodableTold;
    WantedState mWant;
    int mVolume = 255;
    AudioChoice mAudio;
    QSize mViewSize;
    // Where the pipeline stands paused; the film's time at its running
    // time 0 (the place of the last flushing seek), and its rate.
    double mPlace = 0.0;
    double mSegmentPlace = 0.0;
    double mRate = 1.0;
    qint64 mSeekStartedNs = 0;
    // When the first seek of the chain under way went out (seeks that
    // superseded it keep it); -1 before any, and for a seek that is never
    // superseded.
    qint64 mChainStartNs = -1;
    // The last landing, of a paused move, found a place asked while it was
    // under way: moves keep coming faster than they land (a key held down,
    // a long drag), and the move to the newest place is let land.
    bool mAskedOnTheWay = false;
    // What the move under way is to the user. A seek made to play (a start,
    // a jump while playing) is none of the user's places passed; a paused
    // move asked with the player at rest is one place; a paused move asked
    // while the user kept moving (it superseded a paused move, or went out
    // at a landing that found places asked meanwhile) is a place on the way.
    // Once another place has been asked, only the landing of a move on the
    // way is shown: the others are of places the user has left (a step,
    // then a jump; a jump or a start, then a pause and the clock's frame; a
    // stop's place, then the clock's frame), whose picture would stand
    // under a clock that names the newer place until that one lands.
    enum class Move { ToPlay, Alone, OnTheWay };
    Move mMove = Move::Alone;
    // How much further back than its demuxer needs a film sought loosely
    // goes, as its landings taught (kept when the file is opened anew).
    FilmTime::LateBack mLateBack;
    // The pipeline does not stand on a place of the player's (it stands
    // where it loaded, or its stream has ended at damage): it seeks before
    // it plays.
    bool mUnplaced = false;
    // Stepped on since the last seek: the pipeline stands off its
    // segment's time, so it seeks before it plays.
    bool mStepped = false;
    StartTiming::LineStarts mStarts;
    // How many times it has started to play.
    quint64 mRuns = 0;
    bool mLoadedOnce = false;
    bool mEndTold = false;
    bool mTellRecovered = false;
    DamageRecovery mRecovery{*this, mFile, mWant, mStarts, *mShared, mLink, mFeed, *mOwnThread};
    // A seek or step that has not landed in a long while is made again;
    // the tries made again for the place stood on.
    Deadline mLanding;
    int mLandingTries = 0;
    // Looks again whether a seek whose bus told it done has settled.
    Deadline mSettleCheck;
    // Looks at the pictures played while playing: whether they hold the
    // player's place (the last look found them behind).
    Deadline mPictureLook;
    bool mPictureBehind = false;
    // A load that neither ends nor fails by then has failed.
    Deadline mLoadDeadline;
};
