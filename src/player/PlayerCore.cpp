#include "player/PlayerCore.h"

#include "player/DecodedFrames.h"
#include "player/FilmTime.h"
#include "player/PlayerLog.h"
#include "player/PlayerPipeline.h"
#include "player/PlayerThread.h"

#include <QFileInfo>
#include <QtDebug>
#include <gst/gst.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
// A seek or a step lands within this long even on a busy machine; the
// first made again is given twice as long, the next four times.
constexpr int kLandsWithinMs = 5000;
// How often a seek the bus has told done is looked at again until the
// pipeline has settled.
constexpr int kSettleCheckMs = 20;
// While playing: how often the pictures played are looked at.
constexpr int kPictureLookMs = 40;
// A paused place asked while a seek is under way supersedes that seek (a
// new flushing seek goes out at once: a drag shows only its last place)
// within this long of the first seek of the chain the superseding seeks
// make. After that the seek under way lands, its picture is shown on the
// way, and the newest place then goes out: moves that keep coming faster
// than a seek lands (a key held down, a long drag) still show pictures.
constexpr qint64 kSupersedeWithinNs = 60'000'000;
// A load that has neither prerolled nor failed after this long never will:
// an error posted while the decoder's bin was plugging elements (a file cut
// short, a recording that holds nothing of its film yet) can be lost inside
// it, and the pipeline then waits for ever. It counts as a load that
// failed. A file's first load is given longer (a busy machine, a large
// file); a file opened anew has shown it loads.
constexpr int kReloadTimeoutMs = 5000;
constexpr int kFirstLoadTimeoutMs = 10000;

qint64 toNs(double seconds) {
    return static_cast<qint64>(std::llround(seconds * 1e9));
}

const char* nameOf(PipelinePlayer::State state) {
    using State = PipelinePlayer::State;
    switch (state) {
    case State::Idle: return "idle";
    case State::Loading: return "loading";
    case State::Seeking: return "seeking";
    case State::Paused: return "paused";
    case State::Playing: return "playing";
    case State::Failed: return "failed";
    }
    return "?";
}
} // namespace

// The player's lines in the log start with its file and which player it is.
#define TRACE qCDebug(lcPlayer).noquote().nospace() << QFileInfo(mFile).fileName() << " [" << this << "] "

PlayerCore::PlayerCore(bool showsVideo, PictureView::Feed feed, std::shared_ptr<PlayerShared> shared)
    : mShowsVideo(showsVideo), mFeed(std::move(feed)), mShared(std::move(shared)),
      mLink(mShared), mThread(std::make_unique<PlayerThread>()), mOwnThread(mThread.get()),
      mBus({.prerolled = [this] { onPrerolled(); advance(); },
            .changed = [this] { mLength.learnFrom(*mPipeline); mLink.notify(&PipelinePlayer::coreChanged); },
            .ended = [this](quint32 seeksBefore) { onEnd(seeksBefore); advance(); },
            .broke =
                [this](const QString& message) {
                    if (!mRecovery.loadsAgainWithoutAhead(message))
                        onError(message);
                    advance();
                },
            .undecodable = [this](bool video, const QString& format) { onUndecodable(video, format); },
            .lost =
                [this](qint64 fromNs, qint64 toNs) {
                    if (mPipeline)
                        mRecovery.onPicturesLost(mPipeline->frames().time().toFilm(fromNs) * 1e-9,
                                                 mPipeline->frames().time().toFilm(toNs) * 1e-9);
                },
            .gone = [this] { return !mPipeline; }},
           this) {}

PlayerCore::~PlayerCore() {
    teardown();
}

void PlayerCore::retire(std::unique_ptr<PlayerCore> core) {
    PlayerThread* thread = core->mThread.release();
    PlayerCore* raw = core.release();
    thread->post([raw] { delete raw; });
    PlayerThread::retire(thread);
}

void PlayerCore::post(std::function<void(PlayerCore&)> request) {
    mThread->post([this, request = std::move(request)] {
        // Left by its player while a call held the thread: what was asked
        // meanwhile is the new core's.
        if (mShared->abandoned)
            return;
        {
            std::lock_guard lock(mShared->mutex);
            ++mShared->taken;
            mShared->busy = true;
        }
        request(*this);
        advance();
    });
}

void PlayerCore::setState(State state) {
    if (state == mState)
        return;
    TRACE << nameOf(mState) << " -> " << nameOf(state);
    if (mState == State::Seeking) {
        mLanding.disarm();
        mSettleCheck.disarm();
    }
    if (mState == State::Playing)
        mPictureLook.disarm();
    mState = state;
    mLink.setState(state);
}

// --- Requests -------------------------------------------------------------

void PlayerCore::open(const QString& file) {
    teardown();
    // Nothing of the film before is shown from now on (a picture of its
    // last move, landed as the window cleared the view for this file): this
    // file's first landing shows its own, and a file that does not load
    // shows none.
    mFeed.blank();
    mFile = file;
    TRACE << "open";
    mUndecodableTold.clear();
    mWant.forgetPlace();
    mLoadedOnce = false;
    mRecovery.reset();
    mAudio.opened();
    mLandingTries = 0;
    mLateBack = {};
    mPlace = mSegmentPlace = 0.0;
    mShared->opening();
    build();
}

void PlayerCore::close() {
    TRACE << "close";
    teardown();
    mFile.clear();
    mWant = WantedState{};
    mShared->closed();
}

void PlayerCore::seek(double place, bool toStart, bool stop) {
    TRACE << "asked to stand at " << place << (toStart ? " to start there" : stop ? " where it stopped" : "");
    mWant.askPlace(place, toStart);
    // Made ready to start: a file changed since it was opened is opened
    // anew first, so that the start shows the file as it is now.
    if (toStart)
        mRecovery.reopenIfChanged();
}

void PlayerCore::play(bool play) {
    TRACE << "asked to " << (play ? "play" : "pause");
    if (mWant.askPlay(play))
        lookAtFileBeforePlay();
}

void PlayerCore::setRate(double rate) {
    mWant.askRate(rate);
}

void PlayerCore::setVolume(int volume) {
    mVolume = volume;
    if (mPipeline)
        mPipeline->setVolume(volume);
}

void PlayerCore::setAudioStream(int audioTrack) {
    if (!mAudio.choose(audioTrack) || !mPipeline)
        return;
    // While the file loads, the streams still to appear take it (should
    // they all be there already, the load ends by loading again, see
    // onLoaded). Another stream of a loaded file: the file is opened anew
    // where the player stands, the stream taken before it prerolls.
    if (mState == State::Loading)
        mPipeline->chooseAudioStream(audioTrack);
    else if (mAudio.missedBy(mPipeline->audioStreams(), mPipeline->currentAudioStream()))
        mRecovery.reopen();
}

void PlayerCore::join(std::function<PlayerClock::Line()> line, GstClock* clock, double offset) {
    TRACE << "asked to play on a clock at offset " << offset;
    const bool startsToPlay = mWant.askLine(std::move(line), offset);
    mStarts.reset();
    if (mLink.useClock(clock) && mPipeline)
        mPipeline->useClock(mLink.clock());
    if (startsToPlay)
        lookAtFileBeforePlay();
}

// About to play: a file changed since its pipeline opened it is opened anew
// first (see DamageRecovery). One still being written, grown since, is the
// file the pipeline reads on into: it plays as it is, its length now what
// is written.
void PlayerCore::lookAtFileBeforePlay() {
    mRecovery.reopenIfChanged();
    if (!mPipeline || mState != State::Paused)
        return;
    FileIdentity opened;
    {
        std::lock_guard lock(mShared->mutex);
        opened = mShared->opened;
    }
    const FileIdentity now = FileIdentity::of(mFile);
    if (now == opened || !opened.standsIn(now, mFile))
        return;
    TRACE << "its file has grown to " << now.size << " bytes since it was opened: its length is read anew";
    mLength.grew(*mPipeline, mFile, mOwnThread->context(), [this] { lengthRead(); });
}

void PlayerCore::lookAtFileBeforeStart(quint64 look) {
    mRecovery.reopenIfChanged();
    // Opened anew, it is ready once the new file's picture stands there.
    if (mState != State::Paused)
        mShared->markReady(false);
    std::lock_guard lock(mShared->mutex);
    mShared->lookedAt = std::max(mShared->lookedAt, look);
}

void PlayerCore::lengthRead() {
    if (mPipeline && mShared->lockedScannedKeyframesUsed())
        mPipeline->knowKeyframes(mLength.keyframes());
    mLink.notify(&PipelinePlayer::coreChanged);
}

void PlayerCore::fitTo(QSize size) {
    if (size == mViewSize)
        return;
    mViewSize = size;
    if (!mPipeline)
        return;
    mPipeline->fitTo(size);
    // A paused player shows its picture at the new size at once: its frame
    // is made again. So does one whose seek is landing: its frame may have
    // been made at the old size, which the view no longer takes.
    // (Made again by a seek, not taken as shown already.)
    if ((mState == State::Paused || (mState == State::Seeking && !mWant.play)) && mWant.askPlaceUnlessGiven(mPlace))
        mUnplaced = true;
}

// --- Moving towards what is asked ---------------------------------------

// Does the next step towards what is asked, when nothing is under way.
void PlayerCore::advance() {
    // Played again (or made ready to start) after it gave up on a file that
    // had played: the file is opened anew, at the place asked for meanwhile.
    // (The place is taken: should the file fail again, nothing asked is
    // left over to open it once more.)
    if (mState == State::Failed && mRecovery.hasGivenUp() && (mWant.play || mWant.placeToStart)) {
        mRecovery.reset();
        if (mWant.placeGiven)
            mPlace = mWant.takePlace().place;
        build();
    }
    if (mState == State::Seeking && mWant.placeGiven && supersedes()) {
        const WantedState::PlaceTaken asked = mWant.takePlace();
        TRACE << "asked to stand at " << asked.place << " before its seek to " << mPlace << " landed";
        seekTo(asked.place, asked.place, mRate, false, SeekMade::Superseding);
    }
    if (mState == State::Paused || mState == State::Playing) {
        const PlayerClock::Line line = mWant.lineNow();
        const double rate = mWant.line && line.running ? line.rate : mWant.rate;
        if (mWant.playsOnLine() && line.running && (mWant.lineChanged || mState == State::Paused)) {
            mWant.takeLine();
            // Already paused where the line will come to: it starts on it
            // without a seek; otherwise it prerolls ahead of the line.
            if (!(mState == State::Paused && rate == mRate && !mUnplaced && !mStepped && startPlaying())) {
                seekTo(line.placeAt(mLink.clockNow() + toNs(mShared->lockedLead())) + mWant.offset, rate,
                       mShared->lockedRecovering());
                mStarts.sought();
            }
        } else if (mWant.placeGiven || rate != mRate) {
            const WantedState::PlaceTaken asked = mWant.takePlace();
            const double place = asked.given ? asked.place : mLink.positionNow();
            // Playing on at another rate, the run goes on from the frame
            // playing: the frame after it, which the pause on the way
            // prerolls, is past that place and never seen (the picture
            // would step on a frame and back).
            if (!asked.given && mState == State::Playing && mPipeline)
                mPipeline->frames().holdPlace(toNs(place));
            // A place to start from is none on the user's way, even
            // after moves that kept coming: once the user has left it (a
            // pause, and the clock's frame asked), its landing is not shown.
            if (asked.toStart)
                mAskedOnTheWay = false;
            if (asked.toStart || !stepTo(place, rate))
                seekTo(place, rate);
        } else if (mWant.play && mState == State::Paused && (!mWant.line || line.running)) {
            if (mUnplaced || mStepped)
                seekTo(mPlace, rate);
            else
                startPlaying();
        } else if (!mWant.play && mState == State::Playing) {
            pause();
        } else if (mWant.line && !line.running && mState == State::Playing) {
            pause();
        }
    }
    const bool settled = (mState == State::Paused || mState == State::Playing) && !mWant.placeGiven &&
                         (mState == State::Playing) == mWant.runs();
    if (settled && !mShared->requestsWaiting())
        mAskedOnTheWay = false;
    std::lock_guard lock(mShared->mutex);
    mShared->busy = !settled && mState != State::Failed && mState != State::Idle;
}

void PlayerCore::build() {
    // Another file in its place: nothing known of the old one's length
    // holds for it.
    if (mRecovery.opening())
        mLength.forget();
    mLength.reads(mFile);
    mPipeline = std::make_unique<PlayerPipeline>(mFile, mShowsVideo, mFeed, mLink.clock(), mRecovery.picturesAhead());
    if (!mPipeline->isValid()) {
        fail(QStringLiteral("The file \"%1\" cannot be played: GStreamer's playbin is missing.").arg(mFile));
        return;
    }
    mPipeline->setVolume(mVolume);
    mPipeline->setLateBack(mLateBack);
    mPipeline->fitTo(mViewSize);
    mPipeline->chooseAudioStream(mAudio.chosen());
    mBus.watch(*mPipeline, mFile, mOwnThread->context());
    mPipeline->onPlayed([shared = mShared.get()](qint64 startNs, qint64 endNs) { shared->played(startNs, endNs); });
    mShared->setMakingAhead(false);
    mPipeline->onMakingAhead([shared = mShared.get()](bool making) { shared->setMakingAhead(making); });
    // A file opened anew stands at its start until it is placed: that
    // picture is never of the place.
    if (mLoadedOnce)
        mPipeline->showPrerolls(false);
    mSeekStartedNs = mLink.clockNow();
    mUnplaced = true;
    setState(State::Loading);
    // A load that never ends would leave whoever waits for the player
    // waiting for ever, untold.
    const int loadsWithinMs = mLoadedOnce ? kReloadTimeoutMs : kFirstLoadTimeoutMs;
    mLoadDeadline.arm(*mOwnThread, loadsWithinMs, [this, loadsWithinMs] {
        if (mState != State::Loading || !mPipeline)
            return;
        onError((mLoadedOnce ? QStringLiteral("it did not load again within %1 s")
                             : QStringLiteral("it did not load within %1 s"))
                    .arg(loadsWithinMs / 1000));
        advance();
    });
    if (gst_element_set_state(mPipeline->element(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        onError(QStringLiteral("the pipeline could not start"));
}

void PlayerCore::teardown() {
    mRecovery.cancel();
    mLoadDeadline.disarm();
    mLength.forget();
    mPipeline.reset();
    setState(State::Idle);
}

void PlayerCore::seekTo(double place, double rate, bool keepRunning) {
    seekTo(place, place, rate, keepRunning, SeekMade::Anew);
}

// Whether the place asked now supersedes the seek under way: a paused
// player's seek (not a step, which is short, nor a load), within a short
// while of the first seek of its chain.
bool PlayerCore::supersedes() const {
    return !mWant.play && !mStepped && mPipeline && mWant.rate == mRate && mChainStartNs >= 0 &&
           mLink.clockNow() - mChainStartNs < kSupersedeWithinNs;
}

// Stands on place with the pipeline's segment starting at from (at or
// before place, or just after it, past a frame before that reaches on a
// little): the frame that holds place prerolls.
void PlayerCore::seekTo(double place, double from, double rate, bool keepRunning, SeekMade made) {
    const bool fromPlace = from == place;
    place = std::max(0.0, place);
    const double end = mShared->lockedDuration();
    if (end > 0.0)
        place = std::min(place, end);
    from = fromPlace ? place : std::clamp(from, 0.0, place + FilmTime::kContainerTickNs * 1e-9);
    mPlace = place;
    mSegmentPlace = from;
    mUnplaced = false;
    mStepped = false;
    mRate = rate;
    mEndTold = false;
    // Seeking ahead of a running time line to join it (a start on a clock
    // that runs, a jump or a step while playing, a player joining again
    // after its stream broke), the player shows no picture before its
    // time: the last one stands (or none) until the picture played at its
    // time comes, never one ahead of the clock.
    const bool aheadOfLine = mWant.play && mWant.line && ((keepRunning && mShared->recovering) || mWant.line().running);
    mPipeline->showPrerolls(!aheadOfLine);
    const bool toPlay = keepRunning || mWant.play;
    if (toPlay)
        mShared->seeking(place, rate, keepRunning);
    else
        mShared->standStill(place, rate);
    mSeekStartedNs = mLink.clockNow();
    // A seek to the newest of places asked while another was under way is
    // never superseded: that would hold back the next picture by the time
    // between two moves on top of a seek.
    if (made == SeekMade::Anew) {
        mChainStartNs = mAskedOnTheWay ? -1 : mSeekStartedNs;
        mMove = toPlay ? Move::ToPlay : mAskedOnTheWay ? Move::OnTheWay : Move::Alone;
        mAskedOnTheWay = false;
    } else if (made == SeekMade::Superseding) {
        // Over a paused move the user is moving on; over a seek made to
        // play, the place is the first asked since the pause.
        mMove = mMove == Move::ToPlay ? Move::Alone : Move::OnTheWay;
    }
    setState(State::Seeking);
    TRACE << "seeks to " << place << " from " << from << " at rate " << rate
          << (made == SeekMade::Superseding ? ", superseding the seek under way" : "");
    if (!mPipeline->seek(toNs(from), rate, toNs(place), made == SeekMade::Superseding)) {
        qWarning("The player could not seek in \"%s\" to %.3f s", qUtf8Printable(mFile), place);
        setState(State::Paused);
        return;
    }
    watchLanding();
}

// A paused player moved a few frames on (as with Right held down) steps its
// pipeline on by frames instead of seeking: a frame decoded a step, not the
// run from the keyframe. The pipeline then stands off its segment's time,
// so it seeks again before it plays. The film's end is no frame's place:
// a step there would run past the last frame into the stream's end, the
// picture before it standing, so the end is sought (see seekToLastFrame).
bool PlayerCore::stepTo(double place, double rate) {
    const double end = mShared->lockedDuration();
    if (mState != State::Paused || mWant.play || rate != mRate || mUnplaced || (end > 0.0 && place >= end))
        return false;
    // Standing where a seek made to join a running clock landed (the user
    // paused before it could start), its picture was never shown, nor would
    // a step's be: the place is sought.
    if (!mPipeline->showsPrerolls())
        return false;
    // A player fallen behind a key held down goes to the newest place asked:
    // a place further on than steps reach is sought.
    const int frames = mPipeline->frames().framesTo(toNs(place));
    if (frames < 0)
        return false;
    mPlace = place;
    mShared->standStill(place, mRate);
    // The picture the pipeline stands on holds the place already: a player
    // paused on it (not stepped there) starts from it as from its seek. It
    // is shown now, should it be the frame a pause prerolled.
    if (frames == 0) {
        showLanding();
        mShared->markReady(!mStepped);
        return true;
    }
    mPipeline->frames().holdPlace(toNs(place));
    mSeekStartedNs = mLink.clockNow();
    mMove = mAskedOnTheWay ? Move::OnTheWay : Move::Alone;
    setState(State::Seeking);
    TRACE << "steps " << frames << " frames to " << place;
    if (!mPipeline->step(frames)) {
        setState(State::Paused);
        return false;
    }
    mStepped = true;
    mShared->markReady(false);
    watchLanding();
    return true;
}

// A film's frame lasts until its next frame starts, but an accurate seek
// into the gap after a frame whose container gives it a shorter span finds
// the next frame; when the decoder was given an earlier frame that holds
// the place, the pipeline stands on that frame instead, its place kept.
// (Likewise a frame whose container span reaches just past the place, as
// times rounded to the millisecond make it, gives way to the frame that
// starts there.) The pipeline stands a little into the frame, past where a
// frame before it may reach. So does a step that came past its frame: the
// frames after a pause from playing went through a decoder still told the
// run was late (a busy machine), which dropped the next few unseen, and
// the step's picture is of a later frame.
bool PlayerCore::seekToHeldFrame() {
    const qint64 held = mPipeline->frames().held();
    // Once for a place: should the demuxer round the frame's start away,
    // the picture it found stays.
    if (held < 0 || (!mStepped && mSegmentPlace != mPlace))
        return false;
    // The lead learnt counts both seeks.
    const qint64 startedNs = mSeekStartedNs;
    seekTo(mPlace, (held + FilmTime::kContainerTickNs / 2 + 100'000) * 1e-9, mRate, true, SeekMade::Again);
    mSeekStartedNs = startedNs;
    return true;
}

// A seek that let the demuxer land near the place (see FilmTime) came
// after the keyframe the place's frame is decoded from: the decoder made
// no picture of the frames before the next keyframe, so the first picture
// comes after the place while earlier frames were given (or, near the
// film's end, no picture came, not even of its last frame). It is made
// again from further back, never showing what it found.
bool PlayerCore::seekFromFurtherBack() {
    const DecodedFrames& frames = mPipeline->frames();
    const bool late = frames.held() >= 0 || (mSegmentPlace != mPlace && frames.lastBeforeUnshownPlace() >= 0);
    if (mStepped || !late || !mPipeline->seekFurtherBack())
        return false;
    TRACE << "landed after the keyframe of " << mSegmentPlace << ": seeks again from further back";
    mLateBack = mPipeline->lateBack();
    const qint64 startedNs = mSeekStartedNs;
    seekTo(mPlace, mSegmentPlace, mRate, true, SeekMade::Again);
    mSeekStartedNs = startedNs;
    return true;
}

// A place at or past the end of the film's pictures (the end itself, a
// drag past it, an offset film whose place lies after its end) prerolls no
// picture, and the view would keep the picture of the place before: the
// film's last frame, the last one given to the decoder before the place,
// stands there instead, sought as a held frame is, the place kept.
bool PlayerCore::seekToLastFrame() {
    if (mStepped || mSegmentPlace != mPlace)
        return false;
    const qint64 last = mPipeline->frames().lastBeforeUnshownPlace();
    if (last < 0)
        return false;
    TRACE << "prerolled no picture at " << mPlace << ": stands on the last frame, at " << last * 1e-9;
    const qint64 startedNs = mSeekStartedNs;
    seekTo(mPlace, last * 1e-9, mRate, true, SeekMade::Again);
    mSeekStartedNs = startedNs;
    return true;
}

// Sets the base time so that the place the pipeline stands on comes when
// its time line gets there, and plays. False when the line has passed the
// place too long ago to start late.
bool PlayerCore::startPlaying() {
    GstElement* pipe = mPipeline->element();
    const qint64 now = mLink.clockNow();
    qint64 at = now + StartTiming::kStartMarginNs;
    if (mWant.line) {
        const PlayerClock::Line line = mWant.line();
        at = line.timeOf(mPlace - mWant.offset);
        const bool waitsForItsStart = mPlace <= 0.0 && line.placeAt(now) + mWant.offset < 0.0;
        const auto start = mStarts.decide(now, at, toNs(mShared->lockedLead()), waitsForItsStart);
        if (start.missedLead)
            mShared->missedLead((now - mSeekStartedNs) * 1e-9);
        if (start.move != StartTiming::OnLine::Start) {
            TRACE << "does not start at " << mPlace << ": its time is " << (at - now) * 1e-6 << " ms from now";
            return false;
        }
    }
    const qint64 base = StartTiming::baseTime(at, mPlace, mSegmentPlace, mRate, PlayerPipeline::kLatencyNs);
    gst_element_set_base_time(pipe, static_cast<GstClockTime>(base));
    TRACE << "starts at " << mPlace << ", its time " << (at - now) * 1e-6 << " ms from now";
    mShared->run(mPlace, at, mRate);
    mShared->pictureRuns();
    mPictureBehind = false;
    ++mRuns;
    // Playing, no place is held: the picture a later pause prerolls is the
    // one the pipeline stands on, which steps count from; until it comes
    // (a pause at the stream's end brings none), there is none to step on
    // from.
    mPipeline->frames().holdPlace(-1);
    mPipeline->frames().prerolled(-1, -1);
    // Each run that reaches the end tells it.
    mEndTold = false;
    mPipeline->showPrerolls(true);
    setState(State::Playing);
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        onError(QStringLiteral("the pipeline could not play"));
        return true;
    }
    lookAtPicture();
    return true;
}

void PlayerCore::pause() {
    TRACE << "pauses";
    // Paused from playing, it stands off the place of its last seek.
    mShared->markReady(false);
    mPipeline->pause();
    mPlace = mLink.positionNow();
    mShared->stand(mPlace);
    setState(State::Paused);
}

// --- What the pipeline reports -------------------------------------------

// A load or a seek has landed.
void PlayerCore::onPrerolled() {
    if (mState == State::Loading) {
        onLoaded();
    } else if (mState == State::Seeking) {
        landed();
    }
}

// The seek or step under way has landed once the pipeline has settled; an
// "async done" read before that is of a change that ended before the seek
// went out, and the pipeline is looked at again shortly (its own "async
// done" may reach the bus a moment before it settles).
void PlayerCore::landed() {
    if (!mPipeline->hasSettled()) {
        mSettleCheck.arm(*mOwnThread, kSettleCheckMs, [this] {
            if (mState == State::Seeking && mPipeline) {
                landed();
                advance();
            }
        });
        return;
    }
    // The window has asked for something the thread has yet to take (the
    // thread read the bus first): that goes first, for a place asked may
    // supersede this seek, or leave its place (see Move), whose picture is
    // then never the view's to show.
    if (mShared->requestsWaiting()) {
        mOwnThread->post([this] {
            if (mState == State::Seeking && mPipeline) {
                landed();
                advance();
            }
        });
        return;
    }
    // The frame that holds the place comes before the picture the seek
    // found: a second seek stands on it.
    if (seekFromFurtherBack() || seekToHeldFrame() || seekToLastFrame())
        return;
    // A step is no measure of a seek's preroll.
    if (!mStepped)
        mShared->learnLead((mLink.clockNow() - mSeekStartedNs) * 1e-9);
    mLandingTries = 0;
    // Moves that keep coming past a paused move's landing go on from it; a
    // seek made to play left for a place starts the user's moves afresh.
    mAskedOnTheWay = mWant.placeGiven && mMove != Move::ToPlay;
    // The picture this landing brought is the one shown (handed to the view
    // before the player counts as standing, so that it is never seen
    // settled on the picture before).
    showLanding();
    // Standing there, the decoder makes the pictures after it: damage it
    // meets on the way is ahead of the place, not on the way to it.
    mPipeline->makePicturesAhead();
    setState(State::Paused);
    mShared->markReady(!mStepped && !mUnplaced);
    if (mTellRecovered) {
        mTellRecovered = false;
        mLink.notify(&PipelinePlayer::coreRecovered);
    }
}

void PlayerCore::showLanding() {
    if (mWant.placeGiven && mMove != Move::OnTheWay) {
        TRACE << "landed at " << mPlace << ", a place left for another asked since: its picture is not shown";
        return;
    }
    mFeed.landed(mPipeline->newestMove());
}

// A seek or a step that has not landed in a long while never will (a step
// of a stream that has ended waits for frames that never come): the place
// is sought again; should that not land either, the file is opened anew
// there, and should the file opened anew not come to it, the player gives
// up and says so.
void PlayerCore::watchLanding() {
    const int withinMs = kLandsWithinMs << std::min(mLandingTries, 2);
    mLanding.arm(*mOwnThread, withinMs, [this, withinMs] {
        if (mState != State::Seeking || !mPipeline)
            return;
        qWarning("The player's %s to %.3f s in \"%s\" did not land within %d ms", mStepped ? "step" : "seek", mPlace,
                 qUtf8Printable(mFile), withinMs);
        if (mLandingTries >= 2) {
            mRecovery.giveUp(QStringLiteral("The file \"%1\" cannot be played on: it did not come to %2 s")
                                 .arg(QFileInfo(mFile).fileName())
                                 .arg(mPlace, 0, 'f', 1));
            return;
        }
        if (mLandingTries++ == 0) {
            setState(State::Paused);
            mUnplaced = true;
            if (!mWant.rejoinLine())
                mWant.askPlaceUnlessGiven(mPlace);
        } else {
            mRecovery.reopen();
        }
        advance();
    });
}

// While playing, the pictures played show where the player really is. A
// picture holds the place until the next frame's time has come; the sink
// plays no frame that comes too late, so a player behind its place (a
// start the machine held back, a decoder fallen behind) shows an older
// frame while later ones, given to the decoder, have passed. That is told
// in the trace as soon as it is seen. The pipeline catches up by itself, dropping late
// frames (GStreamer's QoS): a seek back onto the time line would cost its
// preroll on top, the picture standing meanwhile.
void PlayerCore::lookAtPicture() {
    mPictureLook.arm(*mOwnThread, kPictureLookMs, [this] {
        // (A stream that has ended while the player looks at where its file
        // ends plays no pictures: the look decides what comes next.)
        if (mState != State::Playing || !mPipeline || mRecovery.isCheckingEnd())
            return;
        const qint64 now = mLink.clockNow();
        bool behind = false;
        {
            std::lock_guard lock(mShared->mutex);
            if (mShared->hasPicture && mShared->running && now >= mShared->anchorNs) {
                // Until a picture of the run has played, the one shown
                // holds the run's first place: a run whose sink never plays
                // a picture, while the frames after that place have come
                // to the decoder and their time has passed, is behind too.
                const DecodedFrames& frames = mPipeline->frames();
                const qint64 place = toNs(mShared->positionAt(now));
                behind = StartTiming::standsBehind(
                    mShared->playedStartNs, toNs(mShared->anchorPlace),
                    [&frames](qint64 ns) { return frames.after(ns); }, place);
            }
        }
        if (behind != mPictureBehind) {
            mPictureBehind = behind;
            TRACE << (behind ? "its picture has fallen behind its place"
                             : "its picture holds its place again");
        }
        lookPastLength();
        lookAtPicture();
    });
}

// A film still being written plays on into what has been written since its
// length was read (a recording played as it is recorded): once its decoder
// has been given a frame past that length, the length is read anew, before
// the clock, which shows no place past it, gets there.
void PlayerCore::lookPastLength() {
    const double length = mShared->lockedDuration();
    if (!(length > 0.0) || mPipeline->frames().before(std::numeric_limits<qint64>::max()) < toNs(length))
        return;
    qint64 openedSize = 0;
    {
        std::lock_guard lock(mShared->mutex);
        openedSize = mShared->opened.size;
    }
    if (FileIdentity::of(mFile).size <= openedSize)
        return;
    TRACE << "plays on past its length, " << length << " s, into what is written since: its length is read anew";
    mLength.readOnPast(*mPipeline, mFile, mOwnThread->context(), [this] { lengthRead(); });
}

void PlayerCore::onLoaded() {
    mLoadDeadline.disarm();
    // The stream was chosen while the file loaded, after its streams had
    // appeared: the file loads again, the choice taken from the start (a
    // few times at most, should the pipeline not take it).
    if (mAudio.reloadFor(mPipeline->audioStreams(), mPipeline->currentAudioStream())) {
        mPipeline.reset();
        build();
        return;
    }
    mLength.learnFrom(*mPipeline);
    mShared->markLoaded();
    {
        std::lock_guard lock(mShared->mutex);
        mShared->hasPicture = mPipeline->hasVideo();
    }
    const bool recovering = mLoadedOnce;
    // Read once for a file (the file opened anew keeps what was read, unless
    // it changed).
    mLength.scanIfUnknown(mFile, mOwnThread->context(), [this] { lengthRead(); }, mPipeline->wantsKeyframes());
    if (recovering && mShared->lockedScannedKeyframesUsed())
        mPipeline->knowKeyframes(mLength.keyframes());
    mLoadedOnce = true;
    const bool reopened = mRecovery.loaded();
    setState(State::Paused);
    // The first stand is always a seek of its own: it puts the first
    // picture on the frame of the place.
    if (!mWant.playsOnLine())
        mWant.askPlaceUnlessGiven(recovering ? mPlace : 0.0);
    if (recovering)
        mWant.rejoinLine();
    mTellRecovered = recovering && !reopened;
    mLink.notify(&PipelinePlayer::coreChanged);
}

void PlayerCore::onEnd(quint32 seeksBefore) {
    TRACE << "its stream ended, " << nameOf(mState);
    if (mState != State::Playing)
        return;
    const double at = mLink.positionNow();
    // An end read late from the bus, posted before the last seek went out
    // (the player's thread had requests to run first): the run from that
    // seek goes on. (GStreamer's own numbers do not tell it: a sink posts
    // its end again with the number it had, when a seek left it ended.)
    if (seeksBefore != mPipeline->seeksSent()) {
        TRACE << "the end posted after " << seeksBefore << " seeks is of a run before the last seek";
        return;
    }
    // An end long before the film's is of damage, which it plays on past
    // (or gives up at, when it runs to the end), or the end of a file cut
    // short, looked at first.
    if (mRecovery.onEnd(at))
        return;
    standAtEnd();
}

void PlayerCore::standAtEnd() {
    pause();
    // A stream that has ended neither steps nor plays on: only a seek
    // brings it back.
    mUnplaced = true;
    mShared->markReady(false);
    mWant.stop();
    // A machine that held the pipeline back made the frames before the end
    // late, and the sink played none of them: the picture played last would
    // stand for the end. The end is sought, where the film's last frame
    // stands.
    if (mPipeline) {
        qint64 played = -1;
        bool hasPicture = false;
        {
            std::lock_guard lock(mShared->mutex);
            played = mShared->playedStartNs;
            hasPicture = mShared->hasPicture;
        }
        if (hasPicture && mPipeline->frames().after(played) >= 0 && mWant.askPlaceUnlessGiven(mPlace))
            TRACE << "ended on a picture before its last frame: it stands on that frame";
    }
    if (!mEndTold) {
        mEndTold = true;
        mLink.notify(&PipelinePlayer::coreReachedEnd);
    }
}

void PlayerCore::onError(const QString& message) {
    TRACE << "its stream broke, " << nameOf(mState) << ": " << message;
    if (!mLoadedOnce) {
        fail(QStringLiteral("The file \"%1\" cannot be played: %2").arg(QFileInfo(mFile).fileName(), message));
        return;
    }
    // A seek that let the demuxer land near the place came after the last
    // keyframe before the film's end: the decoder, given no frame it could
    // make before the stream ended, says so as an error, after which the
    // pipeline takes no seek. That is no damage: the file is opened anew
    // where the player stands, as it is, and seeks from further back (see
    // seekFromFurtherBack). Only an error of a seek that went to the film's
    // start is the file's.
    if (mState == State::Seeking && !mStepped && mPipeline && mPipeline->seekFurtherBack()) {
        mLateBack = mPipeline->lateBack();
        TRACE << "landed after the last keyframe before " << mSegmentPlace << ": opens the file anew, seeks from further back";
        mRecovery.reopen();
        return;
    }
    mRecovery.onError(message);
}

// A stream of the file has no decoder here: the pipeline plays the file
// without it, and the player says so once for each file opened (not again
// as it opens the file anew). A player of sound alone plays no picture and
// needs none decoded.
void PlayerCore::onUndecodable(bool video, const QString& format) {
    if (video && !mShowsVideo)
        return;
    const QString name = QFileInfo(mFile).fileName();
    const QString message =
        video ? QStringLiteral("The file \"%1\" has a video stream in a format this machine cannot decode (%2): it "
                               "plays without its picture.")
                    .arg(name, format)
              : QStringLiteral("The file \"%1\" has a sound stream in a format this machine cannot decode (%2): it "
                               "plays without that sound.")
                    .arg(name, format);
    if (mUndecodableTold.contains(message))
        return;
    mUndecodableTold.append(message);
    qWarning("%s", qUtf8Printable(message));
    const QString note = video ? QStringLiteral("No picture: %1 cannot be decoded here").arg(format) : QString();
    mLink.tell([file = mFile, message, note](PipelinePlayer& player) {
        // Of a file the player still holds, not one it has left since.
        if (player.file() == file)
            player.coreCannotDecode(message, note);
    });
}

void PlayerCore::dropPipeline() {
    mPipeline.reset();
}

bool PlayerCore::madePicture() const {
    return mPipeline && mPipeline->hasMadePicture();
}

void PlayerCore::endsAt(double seconds) {
    mLength.endsAt(seconds);
    mLink.notify(&PipelinePlayer::coreChanged);
}

void PlayerCore::tellEndsSooner(const QString& message) {
    mLink.tell([file = mFile, message](PipelinePlayer& player) {
        // Of a file the player still holds, not one it has left since.
        if (player.file() == file)
            player.coreEndsSooner(message);
    });
}

void PlayerCore::tellDamaged(const QString& message) {
    mLink.tell([file = mFile, message](PipelinePlayer& player) {
        // Of a file the player still holds, not one it has left since.
        if (player.file() == file)
            player.coreDamaged(message);
    });
}

void PlayerCore::moveOn(double further) {
    mPlace = std::max(mPlace, mLink.positionNow()) + further;
}

void PlayerCore::fail(const QString& message) {
    qWarning("%s", qUtf8Printable(message));
    teardown();
    setState(State::Failed);
    mLink.tell([message](PipelinePlayer& player) { player.coreFailed(message); });
}
