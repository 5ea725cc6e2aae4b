#include "player/PlayerCore.h"

#include "player/PlayerPipeline.h"
#include "player/PlayerThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QtDebug>
#include <gst/gst.h>
#include <algorithm>
#include <cmath>

namespace {
// A standalone start: the first picture of a start comes this long after it
// is asked for, so that every sink is ready for it.
constexpr qint64 kStartMarginNs = 40'000'000;
// A start on a clock that has passed the player's place by more than this
// seeks again, further ahead, rather than start late.
constexpr qint64 kMostLateStartNs = 120'000'000;
// An end of the stream this long before the file's duration is damage.
constexpr double kEarlyEndSec = 1.0;
// Errors one after the other, each within a few seconds of the one before,
// before the player gives up on its file.
constexpr int kMostErrorsInRow = 8;
constexpr qint64 kErrorsApartNs = 3'000'000'000;
// How long after a recovery the player still counts as recovering.
constexpr qint64 kRecoveringNs = 2'000'000'000;

qint64 toNs(double seconds) {
    return static_cast<qint64>(std::llround(seconds * 1e9));
}
} // namespace

double PlayerShared::positionAt(qint64 clockNs) const {
    double at = place;
    if (running)
        at = std::max(place, anchorPlace + (clockNs - anchorNs) * 1e-9 * rate);
    const double end = duration();
    return end > 0.0 ? std::clamp(at, 0.0, end) : std::max(at, 0.0);
}

PlayerCore::PlayerCore(bool showsVideo, PictureView::Feed feed, std::shared_ptr<PlayerShared> shared)
    : mShowsVideo(showsVideo), mFeed(std::move(feed)), mShared(std::move(shared)),
      mThread(std::make_unique<PlayerThread>()) {
    gst_init(nullptr, nullptr);
    // Until the player joins a window's clock it keeps time on the system's
    // monotonic clock.
    mClock = gst_system_clock_obtain();
    std::lock_guard lock(mShared->mutex);
    mShared->clock = GST_CLOCK(gst_object_ref(mClock));
}

PlayerCore::~PlayerCore() {
    teardown();
    std::lock_guard lock(mShared->mutex);
    if (mShared->clock)
        gst_object_unref(mShared->clock);
    mShared->clock = nullptr;
    gst_object_unref(mClock);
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

qint64 PlayerCore::clockNow() const {
    return static_cast<qint64>(gst_clock_get_time(mClock));
}

void PlayerCore::setPlayingAudio(int stream) {
    std::lock_guard lock(mShared->mutex);
    mShared->playingAudio = stream;
}

double PlayerCore::positionNow() {
    const qint64 now = clockNow();
    std::lock_guard lock(mShared->mutex);
    return mShared->positionAt(now);
}

void PlayerCore::notify(void (PipelinePlayer::*signal)()) {
    tell([signal](PipelinePlayer& player) { (player.*signal)(); });
}

void PlayerCore::tell(std::function<void(PipelinePlayer&)> report) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [shared = mShared, report = std::move(report)] {
            if (shared->player)
                report(*shared->player);
        },
        Qt::QueuedConnection);
}

void PlayerCore::setState(State state) {
    if (state == mState)
        return;
    mState = state;
    {
        std::lock_guard lock(mShared->mutex);
        mShared->state = state;
    }
    notify(&PipelinePlayer::coreChanged);
}

// --- Requests -------------------------------------------------------------

void PlayerCore::open(const QString& file) {
    teardown();
    mFile = file;
    mWant.placeGiven = false;
    mLoadedOnce = false;
    mErrorsInRow = 0;
    mPlace = mSegmentPlace = 0.0;
    {
        std::lock_guard lock(mShared->mutex);
        mShared->loaded = false;
        mShared->pipelineDuration = -1.0;
        mShared->recovering = false;
        mShared->recoveredAtNs = -1;
    }
    build();
}

void PlayerCore::close() {
    teardown();
    mFile.clear();
    mWant = Wanted{};
    std::lock_guard lock(mShared->mutex);
    mShared->loaded = false;
    mShared->running = false;
    mShared->place = 0.0;
    mShared->knownDuration = 0.0;
    mShared->pipelineDuration = -1.0;
}

void PlayerCore::seek(double place) {
    mWant.placeGiven = true;
    mWant.place = std::max(0.0, place);
    // A place asked for takes the player off any time line it followed.
    mWant.line = nullptr;
}

void PlayerCore::play(bool play) {
    mWant.play = play;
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
    mAudioTrack = audioTrack;
    if (mPipeline && mLoadedOnce && audioTrack >= 0 && mPipeline->selectAudioStream(audioTrack)) {
        setPlayingAudio(mPipeline->currentAudioStream());
        // The switch reaches the sound with the next flush.
        if (!mWant.placeGiven) {
            mWant.placeGiven = true;
            mWant.place = positionNow();
        }
    }
}

void PlayerCore::join(PlayerClock* clock, double offset) {
    mWant.play = true;
    mWant.line = [clock] { return clock->line(); };
    mWant.offset = offset;
    mWant.lineChanged = true;
    mLateStarts = 0;
    mWant.placeGiven = false;
    if (clock->gstClock() != mClock) {
        gst_object_unref(mClock);
        mClock = GST_CLOCK(gst_object_ref(clock->gstClock()));
        if (mPipeline)
            mPipeline->useClock(mClock);
        std::lock_guard lock(mShared->mutex);
        gst_object_unref(mShared->clock);
        mShared->clock = GST_CLOCK(gst_object_ref(mClock));
        mShared->running = false;
    }
}

void PlayerCore::fitTo(QSize size) {
    if (size == mViewSize)
        return;
    mViewSize = size;
    if (!mPipeline)
        return;
    mPipeline->fitTo(size);
    // A paused player shows its picture at the new size at once: its frame
    // is made again.
    if (mState == State::Paused && !mWant.placeGiven) {
        mWant.placeGiven = true;
        mWant.place = mPlace;
    }
}

// --- Moving towards what is asked ---------------------------------------

// Does the next step towards what is asked, when nothing is under way.
void PlayerCore::advance() {
    if (mState == State::Paused || mState == State::Playing) {
        PlayerClock::Line line;
        if (mWant.line)
            line = mWant.line();
        const double rate = mWant.line && line.running ? line.rate : mWant.rate;
        if (mWant.line && mWant.play && line.running && (mWant.lineChanged || mState == State::Paused)) {
            mWant.lineChanged = false;
            // Already paused where the line will come to: it starts on it
            // without a seek; otherwise it prerolls ahead of the line.
            if (!(mState == State::Paused && rate == mRate && startPlaying()))
                seekTo(line.placeAt(clockNow() + toNs(mShared->leadSec)) + mWant.offset, rate, mShared->recovering);
        } else if (mWant.placeGiven || rate != mRate) {
            const double place = mWant.placeGiven ? mWant.place : positionNow();
            mWant.placeGiven = false;
            seekTo(place, rate);
        } else if (mWant.play && mState == State::Paused && (!mWant.line || line.running)) {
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
    mPipeline = std::make_unique<PlayerPipeline>(mFile, mShowsVideo, mFeed, mClock);
    if (!mPipeline->isValid()) {
        fail(QStringLiteral("The file \"%1\" cannot be played: GStreamer's playbin is missing.").arg(mFile));
        return;
    }
    mPipeline->setVolume(mVolume);
    mPipeline->fitTo(mViewSize);
    GstBus* bus = gst_element_get_bus(mPipeline->element());
    mBusWatch = gst_bus_create_watch(bus);
    g_source_set_callback(
        mBusWatch,
        G_SOURCE_FUNC(+[](GstBus*, GstMessage* message, gpointer core) -> gboolean {
            return static_cast<PlayerCore*>(core)->onMessage(message);
        }),
        this, nullptr);
    g_source_attach(mBusWatch, mThread ? mThread->context() : g_main_context_get_thread_default());
    gst_object_unref(bus);
    mSeekStartedNs = clockNow();
    setState(State::Loading);
    if (gst_element_set_state(mPipeline->element(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        onError(QStringLiteral("the pipeline could not start"));
}

void PlayerCore::teardown() {
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
        mBusWatch = nullptr;
    }
    mPipeline.reset();
    setPlayingAudio(-1);
    setState(State::Idle);
}

void PlayerCore::seekTo(double place, double rate, bool keepRunning) {
    GstElement* pipe = mPipeline->element();
    if (GST_STATE(pipe) == GST_STATE_PLAYING || GST_STATE_PENDING(pipe) == GST_STATE_PLAYING) {
        gst_element_set_state(pipe, GST_STATE_PAUSED);
        gst_element_get_state(pipe, nullptr, nullptr, GST_SECOND);
    }
    dropAsyncDone();
    place = std::max(0.0, place);
    const double end = mShared->duration();
    if (end > 0.0)
        place = std::min(place, end);
    mPlace = mSegmentPlace = place;
    mRate = rate;
    mEndTold = false;
    {
        std::lock_guard lock(mShared->mutex);
        mShared->place = place;
        mShared->running = keepRunning && mShared->running;
        if (!mShared->running)
            mShared->rate = rate;
    }
    GstEvent* event = gst_event_new_seek(rate, GST_FORMAT_TIME,
                                         GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                         GST_SEEK_TYPE_SET, toNs(place), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    mSeekStartedNs = clockNow();
    setState(State::Seeking);
    if (!gst_element_send_event(pipe, event)) {
        qWarning("The player could not seek in \"%s\" to %.3f s", qUtf8Printable(mFile), place);
        setState(State::Paused);
    }
}

// A state change finished before a seek has told the bus so; that message
// must not pass for the end of the seek (the pipeline does not number it
// after the seek). The other messages wait on the bus as they were.
void PlayerCore::dropAsyncDone() {
    GstBus* bus = gst_element_get_bus(mPipeline->element());
    QList<GstMessage*> kept;
    while (GstMessage* message = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE)
            gst_message_unref(message);
        else
            kept.append(message);
    }
    for (GstMessage* message : kept)
        gst_bus_post(bus, message);
    gst_object_unref(bus);
}

// Sets the base time so that the place the pipeline stands on comes when
// its time line gets there, and plays. False when the line has passed the
// place too long ago to start late.
bool PlayerCore::startPlaying() {
    GstElement* pipe = mPipeline->element();
    const qint64 now = clockNow();
    qint64 at;
    if (mWant.line) {
        const PlayerClock::Line line = mWant.line();
        at = line.timeOf(mPlace - mWant.offset);
        // A film that begins after the line's place waits for it: its first
        // frame is later in the same clock.
        if (at < now - kMostLateStartNs && mLateStarts++ < 3)
            return false;
        // Paused far from where the line will be soon: it goes there first,
        // unless it stands at the start of a film the line has not reached.
        const bool waitsForItsStart = mPlace <= 0.0 && line.placeAt(now) + mWant.offset < 0.0;
        if (at > now + toNs(2 * mShared->leadSec) + kMostLateStartNs && !waitsForItsStart)
            return false;
    } else {
        at = now + kStartMarginNs;
    }
    const qint64 base = at - PlayerPipeline::kLatencyNs - toNs((mPlace - mSegmentPlace) / mRate);
    gst_element_set_base_time(pipe, static_cast<GstClockTime>(std::max<qint64>(0, base)));
    {
        std::lock_guard lock(mShared->mutex);
        mShared->place = mPlace;
        mShared->anchorPlace = mPlace;
        mShared->anchorNs = at;
        mShared->rate = mRate;
        mShared->running = true;
    }
    setState(State::Playing);
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        onError(QStringLiteral("the pipeline could not play"));
    return true;
}

void PlayerCore::pause() {
    GstElement* pipe = mPipeline->element();
    gst_element_set_state(pipe, GST_STATE_PAUSED);
    mPlace = positionNow();
    {
        std::lock_guard lock(mShared->mutex);
        mShared->place = mPlace;
        mShared->running = false;
    }
    gst_element_get_state(pipe, nullptr, nullptr, GST_SECOND);
    setState(State::Paused);
}

// --- What the pipeline reports -------------------------------------------

bool PlayerCore::onMessage(GstMessage* message) {
    if (!mPipeline)
        return G_SOURCE_REMOVE;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (mState == State::Loading) {
            onLoaded();
        } else if (mState == State::Seeking) {
            const double took = (clockNow() - mSeekStartedNs) * 1e-9;
            {
                std::lock_guard lock(mShared->mutex);
                mShared->leadSec = std::clamp(0.7 * mShared->leadSec + 0.3 * (took * 1.5 + 0.03), 0.05, 2.0);
            }
            setState(State::Paused);
            mFeed.seekLanded(mPlace);
            if (mTellRecovered) {
                mTellRecovered = false;
                {
                    std::lock_guard lock(mShared->mutex);
                    mShared->recoveredAtNs = clockNow();
                }
                notify(&PipelinePlayer::coreRecovered);
            }
        }
        advance();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_STREAM_START: {
        const double duration = mPipeline->queryDuration();
        if (duration > 0.0) {
            std::lock_guard lock(mShared->mutex);
            mShared->pipelineDuration = duration;
        }
        notify(&PipelinePlayer::coreChanged);
        break;
    }
    case GST_MESSAGE_EOS:
        onEnd();
        advance();
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        qWarning("The player's pipeline for \"%s\" reports an error from %s: %s (%s)", qUtf8Printable(mFile),
                 GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "", debug ? debug : "");
        const QString text = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        g_free(debug);
        onError(text);
        advance();
        break;
    }
    case GST_MESSAGE_WARNING: {
        GError* error = nullptr;
        gst_message_parse_warning(message, &error, nullptr);
        qWarning("The player's pipeline for \"%s\" warns: %s", qUtf8Printable(mFile), error ? error->message : "");
        g_clear_error(&error);
        break;
    }
    default:
        break;
    }
    return G_SOURCE_CONTINUE;
}

void PlayerCore::onLoaded() {
    const double duration = mPipeline->queryDuration();
    {
        std::lock_guard lock(mShared->mutex);
        if (duration > 0.0)
            mShared->pipelineDuration = duration;
        mShared->loaded = true;
    }
    if (mAudioTrack >= 0)
        mPipeline->selectAudioStream(mAudioTrack);
    setPlayingAudio(mPipeline->currentAudioStream());
    const bool recovering = mLoadedOnce;
    mLoadedOnce = true;
    setState(State::Paused);
    // The first stand is always a seek of its own: it puts the chosen sound
    // stream in place and the first picture on the frame of the place.
    if (!mWant.placeGiven && !(mWant.line && mWant.play)) {
        mWant.placeGiven = true;
        mWant.place = recovering ? mPlace : 0.0;
    }
    if (recovering && mWant.line && mWant.play)
        mWant.lineChanged = true;
    mTellRecovered = recovering;
    notify(&PipelinePlayer::coreChanged);
}

void PlayerCore::onEnd() {
    if (mState != State::Playing)
        return;
    const double at = positionNow();
    double known;
    {
        std::lock_guard lock(mShared->mutex);
        known = std::max(mShared->knownDuration, mShared->pipelineDuration);
    }
    if (known > 0.0 && at < known - kEarlyEndSec) {
        qWarning("The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it is damaged there",
                 qUtf8Printable(mFile), at, known);
        onError(QStringLiteral("the stream ended early"));
        return;
    }
    pause();
    mWant.play = false;
    mWant.line = nullptr;
    if (!mEndTold) {
        mEndTold = true;
        notify(&PipelinePlayer::coreReachedEnd);
    }
}

void PlayerCore::onError(const QString& message) {
    if (!mLoadedOnce) {
        fail(QStringLiteral("The file \"%1\" cannot be played: %2").arg(QFileInfo(mFile).fileName(), message));
        return;
    }
    const qint64 now = clockNow();
    mErrorsInRow = now - mLastErrorNs < kErrorsApartNs ? mErrorsInRow + 1 : 1;
    mLastErrorNs = now;
    if (mErrorsInRow > kMostErrorsInRow) {
        fail(QStringLiteral("The file \"%1\" cannot be played on: %2").arg(QFileInfo(mFile).fileName(), message));
        return;
    }
    recover();
}

// Opens the file anew where the player was, as it was: a playing player
// keeps its time line (its position runs on) and joins it again; a paused
// one stands a little further on each time the same place fails again.
void PlayerCore::recover() {
    const bool running = mState == State::Playing && mWant.play;
    if (running) {
        PlayerClock::Line own;
        {
            std::lock_guard lock(mShared->mutex);
            own = PlayerClock::Line{mShared->anchorPlace, mShared->rate, mShared->anchorNs, true};
        }
        if (!mWant.line) {
            mWant.line = [own] { return own; };
            mWant.offset = 0.0;
        }
        mWant.lineChanged = true;
    } else {
        mPlace = std::max(mPlace, positionNow()) + 0.2 * (mErrorsInRow - 1);
    }
    {
        std::lock_guard lock(mShared->mutex);
        mShared->recovering = true;
        mShared->recoveredAtNs = -1;
    }
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
        mBusWatch = nullptr;
    }
    mPipeline.reset();
    build();
}

void PlayerCore::fail(const QString& message) {
    qWarning("%s", qUtf8Printable(message));
    teardown();
    setState(State::Failed);
    tell([message](PipelinePlayer& player) { player.coreFailed(message); });
}
