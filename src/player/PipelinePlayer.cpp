#include "player/PipelinePlayer.h"

#include "player/PictureView.h"
#include "player/PlayerClock.h"
#include "player/CoreLink.h"
#include "player/PlayerCore.h"
#include "player/PlayerThread.h"

#include <QFileInfo>
#include <QTimer>
#include <QtDebug>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <cmath>

namespace {
// A player's thread runs short tasks only (every call that can wait for
// long is asynchronous there): one that has not answered for this long is
// held in a call that does not return (an open() or a read of a file on a
// share that stopped answering, of a pipe nothing writes to). Generous,
// for a busy machine.
constexpr int kAnswersWithinMs = 5000;
// How often the thread is asked to answer.
constexpr int kAnswerLookMs = 500;

// Stands at the place, paused, on a place a seek found (the caller holds
// the mutex). A place past the end stands at the end: a file that turned
// out shorter than the place asked stands there.
bool standsReadyOn(const PlayerShared& shared, double place) {
    const double end = shared.duration();
    const auto within = [end](double p) { return end > 0.0 ? std::clamp(p, 0.0, end) : std::max(p, 0.0); };
    return shared.state == PipelinePlayer::State::Paused && !shared.running && shared.readyToStart &&
           std::abs(within(shared.place) - within(place)) <= 0.0005;
}

// A look at the file made before now does not count for the next start
// (the caller holds the mutex).
void forgetFileLooks(PlayerShared& shared) {
    shared.lookCounts = shared.looksAsked + 1;
}
} // namespace

PipelinePlayer::PipelinePlayer(bool showsVideo, QObject* parent)
    : MoviePlayer(parent), mShowsVideo(showsVideo), mShared(std::make_shared<PlayerShared>()) {
    gst_init(nullptr, nullptr);
    // Names the formats of streams that cannot be decoded.
    static const bool pbUtils = (gst_pb_utils_init(), true);
    (void)pbUtils;
    if (showsVideo) {
        mView = new PictureView;
        mView->onResized([this](QSize size) { post([size](PlayerCore& core) { core.fitTo(size); }); });
    } else {
        mPlainView = new QWidget;
    }
    mAnswerWatch = new QTimer(this);
    mAnswerWatch->setInterval(kAnswerLookMs);
    connect(mAnswerWatch, &QTimer::timeout, this, &PipelinePlayer::watchAnswers);
    makeCore(mShared);
}

void PipelinePlayer::makeCore(std::shared_ptr<PlayerShared> shared) {
    mShared = std::move(shared);
    mShared->player = this;
    mCore = std::make_unique<PlayerCore>(mShowsVideo, mView ? mView->feed() : PictureView::Feed(), mShared);
    mAsked = 0;
    mAnswered = std::make_shared<std::atomic<quint64>>(0);
    if (mView)
        post([size = mView->size()](PlayerCore& core) { core.fitTo(size); });
}

void PipelinePlayer::watchAnswers() {
    if (mAnswered->load() < mAsked) {
        if (mAskedAt.elapsed() >= kAnswersWithinMs)
            leaveHeldCore();
        return;
    }
    mAskedAt.start();
    mCore->thread().post([answered = mAnswered, asked = ++mAsked] { *answered = asked; });
}

// The player's thread is held in a call that does not return: the player
// says so and leaves that thread and its core, which end by themselves
// once the call returns (should it ever), the requests posted there
// meanwhile not made. The player stands where it stood, its picture kept;
// the next move or start opens the file anew on a new thread. What the window
// waits for (a start) waits on, the clock standing, until the user asks
// again.
void PipelinePlayer::leaveHeldCore() {
    const QString message =
        QStringLiteral("The file \"%1\" does not answer: reading it has not returned for %2 s (a network share "
                       "that stopped answering, or a file that is not a plain file). The player opens it anew at "
                       "the next move or start.")
            .arg(QFileInfo(mFile).fileName())
            .arg(kAnswersWithinMs / 1000);
    qWarning("%s", qUtf8Printable(message));
    auto shared = std::make_shared<PlayerShared>();
    {
        const double at = position();
        std::lock_guard lock(mShared->mutex);
        shared->knownDuration = mShared->knownDuration;
        shared->pipelineDuration = mShared->pipelineDuration;
        shared->place = at;
        shared->rate = mShared->rate;
        shared->leadSec = mShared->leadSec;
        shared->scannedKeyframesUsed = mShared->scannedKeyframesUsed;
        shared->state = State::Loading;
    }
    mShared->abandoned = true;
    mShared->player = nullptr;
    mCore->thread().markHeld();
    PlayerCore::retire(std::move(mCore));
    makeCore(std::move(shared));
    mReopensAfterHold = true;
    // Playing, it says so as a player that gave up does: whoever runs a
    // clock on it stops, rather than run over a picture that stands.
    if (mWantsPlay) {
        mWantsPlay = false;
        emit changed();
        emit failed(message);
        return;
    }
    emit changed();
    emit damaged(message);
}

void PipelinePlayer::reopenAfterHold() {
    mReopensAfterHold = false;
    double place;
    {
        std::lock_guard lock(mShared->mutex);
        place = mShared->place;
    }
    // The picture that stood is kept until the place's own shows.
    if (mView)
        mView->feed().stand();
    post([file = mFile, place, volume = mVolume, rate = mRate, audio = mAudioTrack](PlayerCore& core) {
        core.setVolume(volume);
        core.setRate(rate);
        core.setAudioStream(audio);
        core.play(false);
        core.open(file);
        core.seek(place);
    });
}

PipelinePlayer::~PipelinePlayer() {
    // The view may live on in a layout; it no longer tells a player its size.
    if (mView)
        mView->onResized(nullptr);
    mShared->player = nullptr;
    PlayerCore::retire(std::move(mCore));
    delete mView;
    delete mPlainView;
}

PictureView* PipelinePlayer::pictureView() const {
    return mView.data();
}

void PipelinePlayer::post(std::function<void(PlayerCore&)> request) {
    {
        std::lock_guard lock(mShared->mutex);
        ++mShared->posted;
    }
    mCore->post(std::move(request));
}

PipelinePlayer::State PipelinePlayer::state() const {
    std::lock_guard lock(mShared->mutex);
    return mShared->state;
}

QWidget* PipelinePlayer::view() const {
    if (mView)
        return mView.data();
    return mPlainView.data();
}

bool PipelinePlayer::open(const QString& file, double knownDurationSec) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        qWarning("The player cannot open \"%s\": there is no such readable file", qUtf8Printable(file));
        close();
        return false;
    }
    mFile = file;
    mWantsPlay = false;
    // Another file: the one that did not answer is not opened anew.
    mReopensAfterHold = false;
    mAnswerWatch->start();
    {
        std::lock_guard lock(mShared->mutex);
        forgetFileLooks(*mShared);
        mShared->knownDuration = knownDurationSec > 0.0 ? knownDurationSec : 0.0;
        mShared->pipelineDuration = -1.0;
        mShared->place = 0.0;
        mShared->running = false;
        mShared->loaded = false;
        mShared->state = State::Loading;
    }
    if (mView) {
        mView->clear();
        // The load's picture is of no place asked: the first seek's is shown.
        mView->feed().stand();
    }
    post([file](PlayerCore& core) {
        core.play(false);
        core.open(file);
    });
    emit changed();
    return true;
}

void PipelinePlayer::close() {
    const bool had = !mFile.isEmpty();
    mFile.clear();
    mWantsPlay = false;
    mReopensAfterHold = false;
    mAnswerWatch->stop();
    {
        std::lock_guard lock(mShared->mutex);
        forgetFileLooks(*mShared);
        mShared->running = false;
        mShared->place = 0.0;
        mShared->loaded = false;
        mShared->knownDuration = 0.0;
        mShared->pipelineDuration = -1.0;
    }
    if (mView) {
        mView->feed().followAll();
        mView->clear();
    }
    post([](PlayerCore& core) { core.close(); });
    if (had)
        emit changed();
}

bool PipelinePlayer::hasMovie() const {
    if (mFile.isEmpty())
        return false;
    // A file that played keeps its movie after the player gave up on it:
    // played again, it is opened anew.
    std::lock_guard lock(mShared->mutex);
    return mShared->state != State::Failed || mShared->loaded;
}

double PipelinePlayer::duration() const {
    if (mFile.isEmpty())
        return 0.0;
    std::lock_guard lock(mShared->mutex);
    return std::max(0.0, mShared->duration());
}

double PipelinePlayer::position() const {
    std::lock_guard lock(mShared->mutex);
    const qint64 now = mShared->clock ? static_cast<qint64>(gst_clock_get_time(mShared->clock)) : 0;
    return mShared->positionAt(now);
}

void PipelinePlayer::setPosition(double seconds) {
    standAt(seconds, false);
}

void PipelinePlayer::prepareToPlayAt(double seconds) {
    // Standing ready there already, it only looks at its file (on its
    // thread) before it counts as ready: a file changed since it was
    // opened is opened anew there.
    bool ready = false;
    if (!mFile.isEmpty() && !mReopensAfterHold && std::isfinite(seconds)) {
        std::lock_guard lock(mShared->mutex);
        ready = standsReadyOn(*mShared, seconds);
        if (ready)
            forgetFileLooks(*mShared);
    }
    if (!ready) {
        standAt(seconds, true);
        return;
    }
    mLine = nullptr;
    if (mView && !mWantsPlay)
        mView->feed().stand();
    askFileLook();
}

void PipelinePlayer::standAt(double seconds, bool toStart) {
    if (mFile.isEmpty())
        return;
    if (!std::isfinite(seconds))
        seconds = 0.0;
    {
        std::lock_guard lock(mShared->mutex);
        const double end = mShared->duration();
        mShared->place = std::max(0.0, end > 0.0 ? std::min(seconds, end) : seconds);
        mShared->running = false;
        mShared->readyToStart = false;
        forgetFileLooks(*mShared);
    }
    mLine = nullptr;
    if (mReopensAfterHold)
        reopenAfterHold();
    // Standing, the view shows the frames the player lands on, and none it
    // plays on the way.
    if (mView && !mWantsPlay)
        mView->feed().stand();
    post([seconds, toStart](PlayerCore& core) { core.seek(seconds, toStart); });
    emit changed();
}

void PipelinePlayer::Play() {
    if (mFile.isEmpty())
        return;
    mWantsPlay = true;
    {
        std::lock_guard lock(mShared->mutex);
        forgetFileLooks(*mShared);
    }
    if (mReopensAfterHold)
        reopenAfterHold();
    if (mView)
        mView->feed().followAll();
    post([](PlayerCore& core) { core.play(true); });
    emit changed();
}

void PipelinePlayer::Stop() {
    if (mFile.isEmpty())
        return;
    mWantsPlay = false;
    double place;
    bool offItsLine = false;
    {
        std::lock_guard lock(mShared->mutex);
        const qint64 now = mShared->clock ? static_cast<qint64>(gst_clock_get_time(mShared->clock)) : 0;
        place = mShared->positionAt(now);
        // Stopped on its way to a time line it was not in step with yet
        // (seeking ahead of it, or standing where the line has yet to
        // come), it stands where the line stands, as the players in step
        // with it do: never on the place it sought ahead.
        if (mLine && !(mShared->running && now >= mShared->anchorNs)) {
            const double end = mShared->duration();
            const double onLine = std::max(0.0, mLine().placeAt(now) + mLineOffset);
            place = end > 0.0 ? std::min(onLine, end) : onLine;
            offItsLine = true;
        }
        mShared->place = place;
        mShared->running = false;
        if (offItsLine)
            mShared->readyToStart = false;
        forgetFileLooks(*mShared);
    }
    mLine = nullptr;
    // The pictures still played on the way to the pause are not shown, nor
    // is the frame the pause brings (the one after the last shown).
    if (mView)
        mView->feed().stand();
    // One request: the stand is asked with the pause, before any landing
    // of a seek made to play can be taken for it.
    post([place, offItsLine](PlayerCore& core) {
        core.play(false);
        if (offItsLine)
            core.seek(place, false, true);
    });
    emit changed();
}

void PipelinePlayer::playOnClock(PlayerClock& clock, double offset) {
    if (mFile.isEmpty())
        return;
    mWantsPlay = true;
    mRate = clock.rate();
    mLine = clock.lineSource();
    mLineOffset = offset;
    {
        std::lock_guard lock(mShared->mutex);
        forgetFileLooks(*mShared);
    }
    if (mReopensAfterHold)
        reopenAfterHold();
    if (mView)
        mView->feed().followAll();
    // The core holds what it follows by itself: the clock may go first.
    GstClock* gstClock = GST_CLOCK(gst_object_ref(clock.gstClock()));
    post([line = clock.lineSource(), gstClock, offset](PlayerCore& core) {
        core.join(line, gstClock, offset);
        gst_object_unref(gstClock);
    });
    emit changed();
}

void PipelinePlayer::setVolume(int volume) {
    mVolume = std::clamp(volume, 0, 255);
    post([volume = mVolume](PlayerCore& core) { core.setVolume(volume); });
}

void PipelinePlayer::setRate(double rate) {
    if (!(rate > 0.0) || rate == mRate)
        return;
    mRate = rate;
    post([rate](PlayerCore& core) { core.setRate(rate); });
    emit changed();
}

void PipelinePlayer::setAudioStream(int audioTrack) {
    mAudioTrack = audioTrack;
    post([audioTrack](PlayerCore& core) { core.setAudioStream(audioTrack); });
}

void PipelinePlayer::useScannedKeyframes(bool use) {
    std::lock_guard lock(mShared->mutex);
    mShared->scannedKeyframesUsed = use;
}

bool PipelinePlayer::isSettled() const {
    {
        std::lock_guard lock(mShared->mutex);
        if (!(mShared->loaded && mShared->posted == mShared->taken && !mShared->busy &&
              (mShared->state == State::Paused || mShared->state == State::Playing)))
            return false;
    }
    // The pipeline hands its picture over before it reports a seek or a
    // pause done; standing, the player has settled once the view shows it.
    return !(mView && mView->feed().pictureOnItsWay());
}

bool PipelinePlayer::isReadyAt(double place) const {
    if (mFile.isEmpty())
        return true;
    bool asks = false;
    {
        std::lock_guard lock(mShared->mutex);
        // Failed on a file that had loaded, it opens the file anew when
        // made ready or played, and is ready only once it stands there (or
        // fails again, and says so). One that never loaded has nothing to
        // wait for.
        if (mShared->state == State::Failed)
            return !mShared->loaded;
        // Idle with a file: its thread is between the file it let go of and
        // the one it opens (open() said Loading, which that thread's own
        // steps to it overwrite), and shows no place yet.
        if (mShared->state == State::Idle || !standsReadyOn(*mShared, place))
            return false;
        // Ready once the pictures after its place are made too: started
        // sooner, it would play them as they are made, too late on a busy
        // machine.
        if (mShared->makingAhead)
            return false;
        // Another file may stand at the path than the pipeline opened
        // (replaced, written over, cut short): its picture is of the old
        // one, and the file is opened anew first. The player's thread looks
        // (a file that has grown since, as one still being written does,
        // has the bytes read of it looked at again), once for each start.
        if (mShared->lookedAt < mShared->lookCounts) {
            asks = mShared->looksAsked < mShared->lookCounts;
            if (!asks)
                return false;
        }
    }
    if (asks) {
        askFileLook();
        return false;
    }
    if (!isSettled())
        return false;
    // The look is of this start: the next one looks again.
    std::lock_guard lock(mShared->mutex);
    forgetFileLooks(*mShared);
    return true;
}

void PipelinePlayer::askFileLook() const {
    quint64 look;
    {
        std::lock_guard lock(mShared->mutex);
        look = ++mShared->looksAsked;
        ++mShared->posted;
    }
    mCore->post([look](PlayerCore& core) { core.lookAtFileBeforeStart(look); });
}

bool PipelinePlayer::endPlayerThreads(int milliseconds) {
    CoreLink::closeReports();
    const bool joined = PlayerThread::waitForRetired(milliseconds);
    if (!joined)
        qWarning("A player's thread had not ended %d ms after the program's end", milliseconds);
    // A thread held by a file that does not answer is left to the
    // process's end. A player not deleted with its window keeps its thread
    // and pipeline.
    const int held = PlayerThread::held();
    if (held > 0)
        qWarning("%d player threads held by files that do not answer are left to the program's end", held);
    if (const int left = PlayerThread::existing() - held; joined && left > 0)
        qWarning("%d player threads had not ended at the program's end: their players were not deleted", left);
    return joined && PlayerThread::existing() == held;
}

void PipelinePlayer::coreChanged() {
    emit changed();
}

void PipelinePlayer::coreReachedEnd() {
    mWantsPlay = false;
    emit changed();
    emit Stopped();
}

void PipelinePlayer::coreFailed(const QString& message) {
    mWantsPlay = false;
    emit changed();
    emit failed(message);
}

void PipelinePlayer::coreCannotDecode(const QString& message, const QString& pictureNote) {
    if (mView && !pictureNote.isEmpty())
        mView->setNote(pictureNote);
    emit cannotDecode(message);
}

void PipelinePlayer::coreEndsSooner(const QString& message) {
    emit changed();
    emit endsSooner(message);
}

void PipelinePlayer::coreDamaged(const QString& message) {
    emit damaged(message);
}

void PipelinePlayer::coreRecovered() {
    emit changed();
    emit recovered();
}
