#include "player/PlayerCore.h"

#include "player/DecodedFrames.h"
#include "player/PlayerLog.h"
#include "player/PlayerPipeline.h"
#include "player/PlayerThread.h"
#include "player/StartTiming.h"

#include <QFileInfo>
#include <QtDebug>
#include <gst/gst.h>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// A seek or a step lands within this long even on a busy machine; the
// first made again is given twice as long, the next four times.
constexpr int kLandsWithinMs = 5000;
// How often a seek the bus has told done is looked at again until the
// pipeline has settled.
constexpr int kSettleCheckMs = 20;
// While playing: how often the pictures played are looked at, how long
// they may stand behind their places before the player is brought back,
// and how far apart two bringings back come at least.
constexpr int kPictureLookMs = 40;
constexpr qint64 kMostPictureOffNs = 500'000'000;
constexpr qint64 kBringBackApartNs = 2'000'000'000;
// A load of a file opened anew (it loaded before) that has neither
// prerolled nor failed after this long never will: an error posted while
// the decoder's bin was plugging elements (a file cut short) can be lost
// inside it, and the pipeline then waits for ever. It counts as a load
// that failed.
constexpr int kReloadTimeoutMs = 5000;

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
            .broke = [this](const QString& message) { onError(message); advance(); },
            .undecodable = [this](bool video, const QString& format) { onUndecodable(video, format); },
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
        mPictureWatch.disarm();
    mState = state;
    mLink.setState(state);
}

// --- Requests -------------------------------------------------------------

void PlayerCore::open(const QString& file) {
    teardown();
    mFile = file;
    TRACE << "open";
    mUndecodableTold.clear();
    mWant.placeGiven = false;
    mLoadedOnce = false;
    mDamage.reset();
    mAudioReloads = 0;
    mLandingTries = 0;
    mPlace = mSegmentPlace = 0.0;
    mShared->opening();
    build();
}

void PlayerCore::close() {
    TRACE << "close";
    teardown();
    mFile.clear();
    mWant = Wanted{};
    mShared->closed();
}

void PlayerCore::seek(double place, bool toStart) {
    TRACE << "asked to stand at " << place << (toStart ? " to start there" : "");
    mWant.placeGiven = true;
    mWant.placeToStart = toStart;
    mWant.place = std::max(0.0, place);
    // A place asked for takes the player off any time line it followed.
    mWant.line = nullptr;
}

void PlayerCore::play(bool play) {
    TRACE << "asked to " << (play ? "play" : "pause");
    const bool wanted = mWant.play;
    mWant.play = play;
    if (play && !wanted)
        reopenIfChanged();
    if (!play && mWant.line) {
        mWant.line = nullptr;
    }
}

void PlayerCore::setRate(double rate) {
    if (rate > 0.0)
        mWant.rate = rate;
}

void PlayerCore::setVolume(int volume) {
    mVolume = volume;
    if (mPipeline)
        mPipeline->setVolume(volume);
}

void PlayerCore::setAudioStream(int audioTrack) {
    if (audioTrack == mAudioTrack)
        return;
    mAudioTrack = audioTrack;
    mAudioReloads = 0;
    if (!mPipeline)
        return;
    // While the file loads, the streams still to appear take it (should
    // they all be there already, the load ends by loading again, see
    // onLoaded). Another stream of a loaded file: the file is opened anew
    // where the player stands, the stream taken before it prerolls.
    if (mState == State::Loading)
        mPipeline->chooseAudioStream(audioTrack);
    else if (missesChosenAudio())
        reopen();
}

// The pipeline, loaded, plays another audio stream than the one chosen.
bool PlayerCore::missesChosenAudio() const {
    return mAudioTrack >= 0 && mAudioTrack < mPipeline->audioStreams() &&
           mAudioTrack != mPipeline->currentAudioStream();
}

void PlayerCore::join(std::function<PlayerClock::Line()> line, GstClock* clock, double offset) {
    TRACE << "asked to play on a clock at offset " << offset;
    const bool wanted = mWant.play;
    mWant.play = true;
    mWant.line = std::move(line);
    mWant.offset = offset;
    mWant.lineChanged = true;
    mLateStarts = 0;
    mSoughtForLine = false;
    mWant.placeGiven = false;
    if (mLink.useClock(clock) && mPipeline)
        mPipeline->useClock(mLink.clock());
    if (!wanted)
        reopenIfChanged();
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
    if ((mState == State::Paused || (mState == State::Seeking && !mWant.play)) && !mWant.placeGiven) {
        mWant.placeGiven = true;
        mWant.place = mPlace;
        // Made again by a seek, not taken as shown already.
        mUnplaced = true;
    }
}

// --- Moving towards what is asked ---------------------------------------

// Does the next step towards what is asked, when nothing is under way.
void PlayerCore::advance() {
    // Played again after it gave up on a file that had played: the file
    // is opened anew, at the place asked for meanwhile.
    if (mState == State::Failed && mDamage.hasGivenUp() && mWant.play) {
        mDamage.reset();
        if (mWant.placeGiven)
            mPlace = mWant.place;
        build();
    }
    if (mState == State::Paused || mState == State::Playing) {
        PlayerClock::Line line;
        if (mWant.line)
            line = mWant.line();
        const double rate = mWant.line && line.running ? line.rate : mWant.rate;
        if (mWant.line && mWant.play && line.running && (mWant.lineChanged || mState == State::Paused)) {
            mWant.lineChanged = false;
            // Already paused where the line will come to: it starts on it
            // without a seek; otherwise it prerolls ahead of the line.
            if (!(mState == State::Paused && rate == mRate && !mUnplaced && !mStepped && startPlaying())) {
                seekTo(line.placeAt(mLink.clockNow() + toNs(mShared->leadSec)) + mWant.offset, rate, mShared->recovering);
                mSoughtForLine = true;
            }
        } else if (mWant.placeGiven || rate != mRate) {
            const double place = mWant.placeGiven ? mWant.place : mLink.positionNow();
            mWant.placeGiven = false;
            if (std::exchange(mWant.placeToStart, false) || !stepTo(place, rate))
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
                         (mState == State::Playing) == (mWant.play && (!mWant.line || mWant.line().running));
    std::lock_guard lock(mShared->mutex);
    mShared->busy = !settled && mState != State::Failed && mState != State::Idle;
}

void PlayerCore::build() {
    mOpened = FileIdentity::of(mFile);
    mPipeline = std::make_unique<PlayerPipeline>(mFile, mShowsVideo, mFeed, mLink.clock());
    if (!mPipeline->isValid()) {
        fail(QStringLiteral("The file \"%1\" cannot be played: GStreamer's playbin is missing.").arg(mFile));
        return;
    }
    mPipeline->setVolume(mVolume);
    mPipeline->fitTo(mViewSize);
    mPipeline->chooseAudioStream(mAudioTrack);
    mBus.watch(*mPipeline, mFile, mOwnThread->context());
    mPipeline->onPlayed([shared = mShared.get()](qint64 startNs, qint64) { shared->played(startNs); });
    // A file opened anew stands at its start until it is placed: that
    // picture is never of the place.
    if (mLoadedOnce)
        mPipeline->showPrerolls(false);
    mSeekStartedNs = mLink.clockNow();
    mUnplaced = true;
    setState(State::Loading);
    if (mLoadedOnce)
        mLoadDeadline.arm(*mOwnThread, kReloadTimeoutMs, [this] {
            if (mState != State::Loading || !mPipeline)
                return;
            onError(QStringLiteral("it did not load again within %1 s").arg(kReloadTimeoutMs / 1000));
            advance();
        });
    if (gst_element_set_state(mPipeline->element(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        onError(QStringLiteral("the pipeline could not start"));
}

void PlayerCore::teardown() {
    mDamage.retry().cancel();
    mLoadDeadline.disarm();
    mLength.forget();
    mPipeline.reset();
    mLink.setPlayingAudio(-1);
    setState(State::Idle);
}

void PlayerCore::seekTo(double place, double rate, bool keepRunning) {
    seekTo(place, place, rate, keepRunning);
}

// Stands on place with the pipeline's segment starting at from (at or
// before place): the frame that holds place prerolls.
void PlayerCore::seekTo(double place, double from, double rate, bool keepRunning) {
    place = std::max(0.0, place);
    const double end = mShared->lockedDuration();
    if (end > 0.0)
        place = std::min(place, end);
    from = std::clamp(from, 0.0, place);
    mPlace = place;
    mSegmentPlace = from;
    mUnplaced = false;
    mStepped = false;
    mRate = rate;
    mEndTold = false;
    mPipeline->frames().holdPlace(toNs(place));
    // Joining its running time line again after its stream broke, the
    // player shows no picture before its time: the last one stands (or
    // none), never one ahead of the clock.
    mPipeline->showPrerolls(!(keepRunning && mShared->recovering && mWant.play && mWant.line));
    mShared->seeking(place, rate, keepRunning);
    mSeekStartedNs = mLink.clockNow();
    setState(State::Seeking);
    TRACE << "seeks to " << place << " from " << from << " at rate " << rate;
    if (!mPipeline->seek(toNs(from), rate)) {
        qWarning("The player could not seek in \"%s\" to %.3f s", qUtf8Printable(mFile), place);
        setState(State::Paused);
        return;
    }
    watchLanding();
}

// A paused player moved a few frames on (as with Right held down) steps its
// pipeline on by frames instead of seeking: a frame decoded a step, not the
// run from the keyframe. The pipeline then stands off its segment's time,
// so it seeks again before it plays.
bool PlayerCore::stepTo(double place, double rate) {
    const double end = mShared->longestDuration();
    if (mState != State::Paused || mWant.play || rate != mRate || mUnplaced || (end > 0.0 && place > end))
        return false;
    const int frames = mPipeline->frames().framesTo(toNs(place));
    if (frames < 0)
        return false;
    mPlace = place;
    mShared->stand(place);
    // The picture shown holds the place already: a player paused on it
    // (not stepped there) starts from it as from its seek.
    if (frames == 0) {
        mShared->markReady(!mStepped);
        return true;
    }
    mPipeline->frames().holdPlace(toNs(place));
    mSeekStartedNs = mLink.clockNow();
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
// the place, the pipeline stands on that frame's start instead, its place
// kept.
bool PlayerCore::seekToHeldFrame() {
    const qint64 held = mPipeline->frames().held();
    // Once for a place: should the demuxer round the frame's start away,
    // the picture it found stays.
    if (held < 0 || mSegmentPlace != mPlace)
        return false;
    // The lead learnt counts both seeks.
    const qint64 startedNs = mSeekStartedNs;
    seekTo(mPlace, held * 1e-9, mRate, true);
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
        const auto move = StartTiming::onLine(now, at, toNs(mShared->leadSec), mLateStarts, waitsForItsStart);
        // Only a seek made for the line and landed too late counts: the
        // place a player stood on before it joined is no try at all.
        if (move == StartTiming::OnLine::TooLate && mSoughtForLine) {
            ++mLateStarts;
            mShared->missedLead((now - mSeekStartedNs) * 1e-9);
        }
        if (move != StartTiming::OnLine::Start) {
            TRACE << "does not start at " << mPlace << ": its time is " << (at - now) * 1e-6 << " ms from now";
            return false;
        }
    }
    const qint64 base = StartTiming::baseTime(at, mPlace, mSegmentPlace, mRate, PlayerPipeline::kLatencyNs);
    gst_element_set_base_time(pipe, static_cast<GstClockTime>(base));
    TRACE << "starts at " << mPlace << ", its time " << (at - now) * 1e-6 << " ms from now";
    mShared->run(mPlace, at, mRate);
    mShared->pictureRuns();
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
    watchPicture();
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
    // The frame that holds the place comes before the picture the seek
    // found: a second seek stands on it.
    if (seekToHeldFrame())
        return;
    // A step is no measure of a seek's preroll.
    if (!mStepped)
        mShared->learnLead((mLink.clockNow() - mSeekStartedNs) * 1e-9);
    mLandingTries = 0;
    setState(State::Paused);
    mShared->markReady(!mStepped && !mUnplaced);
    mShared->markRecovered(mLink.clockNow());
    mFeed.seekLanded(mPlace);
    if (mTellRecovered) {
        mTellRecovered = false;
        mLink.notify(&PipelinePlayer::coreRecovered);
    }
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
            giveUp(QStringLiteral("The file \"%1\" cannot be played on: it did not come to %2 s")
                       .arg(QFileInfo(mFile).fileName())
                       .arg(mPlace, 0, 'f', 1));
            return;
        }
        if (mLandingTries++ == 0) {
            setState(State::Paused);
            mUnplaced = true;
            if (mWant.line && mWant.play) {
                mWant.lineChanged = true;
            } else if (!mWant.placeGiven) {
                mWant.placeGiven = true;
                mWant.place = mPlace;
            }
        } else {
            reopen();
        }
        advance();
    });
}

// While playing, the pictures played show where the player really is. A
// picture holds the place until the next frame's time has come; the sink
// plays no frame that comes too late, so a player behind its place (a
// start the machine held back, a decoder fallen behind) shows an older
// frame while later ones, given to the decoder, have passed. That is told
// as soon as it is seen (a player not yet in step does not count as
// playing for real), logged once it has lasted half a second, and the
// player is then brought back onto its time line.
void PlayerCore::watchPicture() {
    mPictureWatch.arm(*mOwnThread, kPictureLookMs, [this] {
        if (mState != State::Playing || !mPipeline)
            return;
        const qint64 now = mLink.clockNow();
        qint64 offSince = -1;
        {
            std::lock_guard lock(mShared->mutex);
            if (!mShared->hasPicture) {
                mShared->pictureInStep = true;
            } else if (mShared->running && now >= mShared->anchorNs) {
                const qint64 start = mShared->playedStartNs;
                const qint64 next = start >= 0 ? mPipeline->frames().after(start + 1000) : -1;
                const qint64 placeNs = toNs(mShared->positionAt(now));
                // (A picture of no known time, as one from before the
                // segment's start that holds its first place, is not judged.)
                const bool behind =
                    start >= 0 && next >= 0 && placeNs - next > std::max<qint64>(next - start, 20'000'000);
                mShared->pictureInStep = !behind;
                if (!behind)
                    mShared->pictureOffSinceNs = -1;
                else if (mShared->pictureOffSinceNs < 0)
                    mShared->pictureOffSinceNs = now;
                offSince = mShared->pictureOffSinceNs;
            }
        }
        const bool off = offSince >= 0 && now - offSince > kMostPictureOffNs;
        if (!off || (mBroughtBackNs >= 0 && now - mBroughtBackNs < kBringBackApartNs)) {
            watchPicture();
            return;
        }
        qWarning("The player's picture of \"%s\" stood behind its place for %lld ms: it is brought back to %.3f s",
                 qUtf8Printable(mFile), static_cast<long long>((now - offSince) / 1'000'000), mLink.positionNow());
        mBroughtBackNs = now;
        keepLine();
        advance();
    });
}

void PlayerCore::onLoaded() {
    mLoadDeadline.disarm();
    // The stream was chosen while the file loaded, after its streams had
    // appeared: the file loads again, the choice taken from the start (a
    // few times at most, should the pipeline not take it).
    if (missesChosenAudio() && mAudioReloads++ < 2) {
        mPipeline.reset();
        build();
        return;
    }
    mShared->learnDuration(mPipeline->queryDuration(), true);
    {
        std::lock_guard lock(mShared->mutex);
        mShared->hasPicture = mPipeline->hasVideo();
    }
    mLink.setPlayingAudio(mPipeline->currentAudioStream());
    const bool recovering = mLoadedOnce;
    if (!recovering)
        mLength.scanIfUnknown(mFile, mOwnThread->context(),
                              [this] { mLink.notify(&PipelinePlayer::coreChanged); });
    mLoadedOnce = true;
    mDamage.loaded();
    setState(State::Paused);
    // The first stand is always a seek of its own: it puts the first
    // picture on the frame of the place.
    if (!mWant.placeGiven && !(mWant.line && mWant.play)) {
        mWant.placeGiven = true;
        mWant.place = recovering ? mPlace : 0.0;
    }
    if (recovering && mWant.line && mWant.play)
        mWant.lineChanged = true;
    mTellRecovered = recovering && !mReopening;
    mReopening = false;
    mLink.notify(&PipelinePlayer::coreChanged);
}

void PlayerCore::onEnd(quint32 seeksBefore) {
    TRACE << "its stream ended, " << nameOf(mState);
    if (mState != State::Playing)
        return;
    const double at = mLink.positionNow();
    const double known = mShared->longestDuration();
    // An end read late from the bus, posted before the last seek went out
    // (the player's thread had requests to run first): the run from that
    // seek goes on. (GStreamer's own numbers do not tell it: a sink posts
    // its end again with the number it had, when a seek left it ended.)
    if (seeksBefore != mPipeline->seeksSent()) {
        TRACE << "the end posted after " << seeksBefore << " seeks is of a run before the last seek";
        return;
    }
    if (DamageWatch::endsEarly(at, known)) {
        qWarning("The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it is damaged there",
                 qUtf8Printable(mFile), at, known);
        playOnPastDamage(false);
        return;
    }
    // Its tries past the damage met it again up to the film's end: nothing
    // after the damage could be played.
    if (mDamage.inDamage(g_get_monotonic_time())) {
        giveUp(QStringLiteral("The file \"%1\" cannot be played on: it broke at %2 s, and nothing after that "
                              "could be read up to its end")
                   .arg(QFileInfo(mFile).fileName())
                   .arg(mDamage.damageFrom(), 0, 'f', 1));
        return;
    }
    pause();
    // A stream that has ended neither steps nor plays on: only a seek
    // brings it back.
    mUnplaced = true;
    mShared->markReady(false);
    mWant.play = false;
    mWant.line = nullptr;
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
    // The file opened anew does not load again: it is gone, cannot be read,
    // or another that cannot be played stands in its place. After a few
    // tries the player says so as for a file that never loaded.
    if (mState == State::Loading && mDamage.loadFailed()) {
        const QFileInfo info(mFile);
        const QString why = !info.exists()       ? QStringLiteral("it is not there any more.")
                            : !info.isReadable() ? QStringLiteral("it cannot be read.")
                                                 : message;
        giveUp(QStringLiteral("The file \"%1\" cannot be played: %2").arg(info.fileName(), why));
        return;
    }
    // Playing, or on its way to play on a time line (as after damage).
    if (mWant.play && (mState == State::Playing || mWant.line)) {
        playOnPastDamage(true);
        return;
    }
    mDamage.errorAt(mLink.clockNow());
    if (mDamage.tooManyErrors()) {
        giveUp(QStringLiteral("The file \"%1\" cannot be played on: %2").arg(QFileInfo(mFile).fileName(), message));
        return;
    }
    recover();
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

// The stream of a playing player stopped at damage (an error, or an end
// long before the film's): its time line runs on, and the player tries
// again at the line's place (ahead by its lead) until it gets past the
// damage: at once the first time, then a few times a second, each try a
// seek (after an end) or the file opened anew (after an error). It gives
// up only where its tries meet the damage up to the film's end.
void PlayerCore::playOnPastDamage(bool broken) {
    mDamage.broke(mLink.positionNow(), g_get_monotonic_time());
    mShared->markRecovering();
    keepLine();
    mLateStarts = 0;
    mSoughtForLine = false;
    // Its stream has ended: it plays again only after a seek.
    mUnplaced = true;
    // The last picture of a pipeline torn down stands a moment, then the
    // view goes black until the file opened anew has pictures of the
    // clock's place (the pictures handed over are counted once the
    // pipeline has gone: none of its own comes after). A stream that only
    // ended early keeps its last picture, the edge of a gap in the film,
    // until the pictures past it come.
    if (broken) {
        mPipeline.reset();
        mTellRecovered = true;
        mOwnThread->postLater(DamageWatch::stalePictureMs(mShared->runningRate()),
                              [feed = mFeed, presented = mFeed.presented()] { feed.blankUnless(presented); });
    }
    setState(broken ? State::Loading : State::Seeking);
    mDamage.retry().schedule(*mOwnThread, mLink.clockNow(), [this, broken] {
        if (broken) {
            build();
        } else {
            // Ready to seek from where the stream ended.
            setState(State::Paused);
            advance();
        }
    });
}

// Opens the file anew where the paused player was after an error, a little
// further on each time the same place fails again.
void PlayerCore::recover() {
    mShared->markRecovering();
    rebuild(mDamage.pausedFurther());
}

// Plays on the time line it follows, joined anew; its own as it ran when
// it followed none.
void PlayerCore::keepLine() {
    if (!mWant.line) {
        std::lock_guard lock(mShared->mutex);
        const PlayerClock::Line own{mShared->anchorPlace, mShared->rate, mShared->anchorNs, true};
        mWant.line = [own] { return own; };
        mWant.offset = 0.0;
    }
    mWant.lineChanged = true;
}

// Opens the file anew where the player stands, as it is (for another sound
// stream), with no error.
void PlayerCore::reopen() {
    mReopening = true;
    rebuild(0.0);
}

// A standing player whose file was replaced, written again or cut short
// since its pipeline opened it would play on what it opened (or break on
// what it reads now): before it plays, it opens the file anew where it
// stands. Should that fail, the player says so.
void PlayerCore::reopenIfChanged() {
    if (mPipeline && mState == State::Paused && FileIdentity::of(mFile) != mOpened) {
        qWarning("The file \"%s\" changed since the player opened it: it is opened anew", qUtf8Printable(mFile));
        reopen();
    }
}

void PlayerCore::rebuild(double pausedFurther) {
    if (mState == State::Playing && mWant.play)
        keepLine();
    else
        mPlace = std::max(mPlace, mLink.positionNow()) + pausedFurther;
    mPipeline.reset();
    build();
}

// Gives up on a file that played: it stands where it got to, with no
// picture, and opens the file anew when it is played again.
void PlayerCore::giveUp(const QString& message) {
    mShared->stand(mLink.positionNow());
    mWant.play = false;
    mWant.line = nullptr;
    mFeed.blank();
    fail(message);
    mDamage.gaveUp();
}

void PlayerCore::fail(const QString& message) {
    qWarning("%s", qUtf8Printable(message));
    teardown();
    setState(State::Failed);
    mLink.tell([message](PipelinePlayer& player) { player.coreFailed(message); });
}
