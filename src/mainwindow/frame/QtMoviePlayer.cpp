#include "mainwindow/frame/QtMoviePlayer.h"

#include "core/global/SystemLog.h"
#include "mainwindow/frame/OpenGate.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "model/MediaTools.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The changes of the players' lives, at debug level: off unless
// QT_LOGGING_RULES turns "vardelos.player.debug" on.
Q_LOGGING_CATEGORY(lcPlayer, "vardelos.player", QtInfoMsg)

namespace {
// An object that lives on a thread of its own, running as long as the
// program, for work that must not wait on the GUI thread.
QObject* objectOnThreadOfItsOwn(const QString& name) {
    auto* thread = new QThread;
    thread->setObjectName(name);
    thread->start();
    auto* object = new QObject;
    object->moveToThread(thread);
    return object;
}

// A frame this far from a seek's target was decoded before the seek.
constexpr double kSeekFrameToleranceSec = 0.5;
// How far (in Qt's milliseconds) a paused player that shows the frame of a
// place may stand from the millisecond it would be given for it, and not be
// sought again.
constexpr qint64 kSameFrameSlackMs = 1;

// Keeps the thread it is delivered on at a stop: once delivered, the event
// goes, there, and its going tells that the thread has stopped and waits
// until it is told to go on.
class FramesThreadStop : public QEvent {
public:
    FramesThreadStop(std::shared_ptr<QSemaphore> stopped, std::shared_ptr<QSemaphore> goOn)
        : QEvent(QEvent::User), m_stopped(std::move(stopped)), m_goOn(std::move(goOn)) {}
    ~FramesThreadStop() override {
        m_stopped->release();
        m_goOn->acquire();
    }

private:
    std::shared_ptr<QSemaphore> m_stopped;
    std::shared_ptr<QSemaphore> m_goOn;
};
} // namespace

struct QtMoviePlayer::PictureHold {
    QMutex mutex;
    bool on = false;
    // The newest frame kept back.
    QVideoFrame last;
};

QtMoviePlayer::QtMoviePlayer(bool showsVideo, QObject* parent) : MoviePlayer(parent) {
    OpenGate::install();
    static std::atomic<int> madeSoFar{0};
    m_framesThread = madeSoFar.fetch_add(1) % kFramesThreads;
    m_hold = std::make_shared<PictureHold>();
    if (showsVideo) {
        auto* video = new VideoFrameView;
        video->setFocusPolicy(Qt::NoFocus);
        m_view = video;
        m_feed = video->feed();
    } else {
        m_view = new QWidget;
        m_view->setFocusPolicy(Qt::NoFocus);
    }
    makeQtPlayer();
    m_seekableWaitTimer.setSingleShot(true);
    m_seekableWaitTimer.setInterval(kSeekableWaitMs);
    connect(&m_seekableWaitTimer, &QTimer::timeout, this, [this] {
        m_cannotSeek = true;
        stopWaitingForSeekable();
    });
    // Only the time an opening again plays on counts towards its recovery:
    // one that stands (paused, or on a seek that shows nothing, as where
    // the file is damaged) has not shown that the stream holds, and were
    // its breaks forgotten meanwhile, the next break there would count as
    // the first, or an end of the stream at the damage as the end of the
    // file.
    m_recoveredTimer.setInterval(kRecoveryTickMs);
    connect(&m_recoveredTimer, &QTimer::timeout, this, [this] {
        const bool playsOn = (m_life == Life::Ready || m_life == Life::WaitingToSeek) &&
                             m_playerState == QMediaPlayer::PlayingState;
        if (!playsOn)
            return;
        m_playedSinceReopenMs += kRecoveryTickMs;
        if (m_playedSinceReopenMs < kRecoveryWindowMs)
            return;
        m_recoveredTimer.stop();
        m_reopenings = 0;
        m_openingsAtPlace = 0;
    });
    m_damageEndTimer.setSingleShot(true);
    m_damageEndTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_damageEndTimer, &QTimer::timeout, this, &QtMoviePlayer::onDamageClockAtEnd);
    m_seekOverdueTimer.setSingleShot(true);
    m_seekOverdueTimer.setInterval(kSeekOverdueMs);
    connect(&m_seekOverdueTimer, &QTimer::timeout, this, &QtMoviePlayer::onSeekOverdue);
    connect(&m_lostPictureTimer, &QTimer::timeout, this, &QtMoviePlayer::onLostPictureCheck);
    m_seekAbandonTimer.setSingleShot(true);
    m_seekAbandonTimer.setInterval(kSeekAbandonMs);
    connect(&m_seekAbandonTimer, &QTimer::timeout, this, [this] {
        SystemLog::warning(QStringLiteral("A seek of ") + m_file + QStringLiteral(" showed no picture in ") +
                           QString::number(kSeekAbandonMs) + QStringLiteral(" ms; the player goes on"));
        seekLanded();
    });
    m_sourceGiveUpTimer.setSingleShot(true);
    m_sourceGiveUpTimer.setInterval(kSourceWaitMs);
    connect(&m_sourceGiveUpTimer, &QTimer::timeout, this, [this] {
        if (sourceWaits())
            giveWaitingSource();
    });
    m_primingGiveUpTimer.setSingleShot(true);
    m_primingGiveUpTimer.setInterval(kPrimingGiveUpMs);
    connect(&m_primingGiveUpTimer, &QTimer::timeout, this, [this] {
        if (m_life == Life::Resuming)
            SystemLog::warning(QStringLiteral("The player was not told that ") + m_file +
                               QStringLiteral(" can seek after opening it again; it goes on all the same"));
        else
            SystemLog::warning(QStringLiteral("The player found no duration in ") + m_file +
                               QStringLiteral("; seeks in it may end the media"));
        finishPriming(false);
    });
}

void QtMoviePlayer::makeQtPlayer() {
    m_player = new QMediaPlayer(this);
    // Each Qt player has an audio output of its own: handed from one to
    // another, the output's last player would be reconfigured, which waits
    // for its pipeline.
    m_audio = new QAudioOutput(m_player);
    m_audio->setVolume(static_cast<float>(m_volume / 255.0));
    m_player->setAudioOutput(m_audio);
    // The pictures of a file with video are decoded whether or not they
    // are shown (a seek in one blocks as in any video); the sink shows
    // when they arrive, and hands them to the view when there is one.
    //
    // The sink lives on a thread of its own. Qt's GStreamer renderer hands
    // each decoded frame to the sink's thread and holds the decoding thread
    // until that thread has taken it (or 300 ms have passed). On the GUI
    // thread that made every call that waits for the pipeline (a pause, a
    // seek, a new source) wait for the GUI thread itself: up to a second.
    QVideoSink* frames = takeFramesSink(m_framesThread);
    m_frames = frames;
    m_player->setVideoSink(m_frames);
    // A new sink has shown nothing yet.
    m_framesShown = std::make_shared<std::atomic<quint64>>(0);
    m_framesArrived = 0;
    m_framesBefore = 0;
    m_buffersToSink = std::make_shared<std::atomic<quint64>>(0);
    m_buffersBefore = 0;
    // Straight from the frames' thread: each frame is counted (see
    // m_framesShown) and, when there is a view, turned into its picture
    // off the GUI thread, unless the view keeps its picture meanwhile.
    // Then the frame comes here, in the same order.
    connect(
        m_frames, &QVideoSink::videoFrameChanged, m_frames,
        [feed = m_feed, shown = m_framesShown, hold = m_hold](const QVideoFrame& frame) {
            shown->fetch_add(1);
            const QMutexLocker lock(&hold->mutex);
            if (hold->on)
                hold->last = frame;
            else
                feed.present(frame);
        },
        Qt::DirectConnection);
    // Frames of a sink let go with its player may still be on their way.
    connect(
        m_frames, &QVideoSink::videoFrameChanged, this,
        [this, frames](const QVideoFrame& frame) {
            if (frames == m_frames)
                onFrame(frame);
        },
        Qt::QueuedConnection);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMoviePlayer::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtMoviePlayer::onError);
    // A new source stands stopped at its start, not at an end.
    connect(m_player, &QMediaPlayer::sourceChanged, this, [this] { m_stoppedAtEnd = false; });
    connect(m_player, &QMediaPlayer::metaDataChanged, this, [this] {
        // The old source's frames say nothing of the one waiting.
        if (!sourceWaits())
            learnFrameLength();
    });
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (!seekable)
            return;
        m_cannotSeek = false;
        if (m_life == Life::Resuming) {
            finishPriming(false);
            return;
        }
        // A seek dropped for want of it is made now, unless anything has
        // been asked since (a seek, play, stop, another file): the player
        // never goes back to it behind the back of whoever asked later.
        const double late = m_asked.dropped;
        m_asked.dropped = -1.0;
        if (late >= 0.0 && m_asked.place < 0.0 && m_life != Life::WaitingToSeek) {
            SystemLog::info(QStringLiteral("The player was told late that ") + m_file +
                            QStringLiteral(" can seek; it goes to ") + QString::number(late, 'f', 3) +
                            QStringLiteral(" s"));
            setPosition(late);
            return;
        }
        stopWaitingForSeekable();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // The old source's length says nothing of the one waiting.
        if (sourceWaits())
            return;
        m_durationMs = ms;
        if (m_life == Life::Priming && ms > 0)
            finishPriming(false);
        emit changed();
    });
}

void QtMoviePlayer::dropQtPlayer() {
    QMediaPlayer* old = m_player;
    QVideoSink* frames = m_frames;
    GstElement* pipeline = std::exchange(m_pipeline, nullptr);
    if (m_videoSinkPad)
        gst_object_unref(std::exchange(m_videoSinkPad, nullptr));
    // Nothing of the old player reaches this one any more.
    old->disconnect(this);
    disconnect(frames, &QVideoSink::videoFrameChanged, nullptr, nullptr);
    // Qt's player updates its position on a timer of its own, on this
    // thread, while it plays; a pause stops it, and returns at once on a
    // stream that has stopped. (A stop, a new source or the player's end
    // wait for the pipeline to settle, up to a second on a broken stream.)
    // The stream is broken already: the frames' thread, which may still be
    // busy with what broke it, is not waited for.
    if (old->playbackState() == QMediaPlayer::PlayingState)
        old->pause();
    old->setParent(nullptr);
    endQtPlayer(old, frames, pipeline);
    makeQtPlayer();
}

void QtMoviePlayer::endQtPlayer(QMediaPlayer* player, QVideoSink* frames, GstElement* pipeline) {
    // Its sink goes to the frames' thread once the player has gone. (Qt's
    // player cuts every connection as it ends: its destroyed() reaches
    // nobody.)
    const auto end = [player, frames] {
        delete player;
        frames->deleteLater();
    };
    if (!pipeline) {
        // It never opened a file: it has nothing to stop.
        QMetaObject::invokeMethod(player, end, Qt::QueuedConnection);
        return;
    }
    // Qt's player handles its pipeline's messages on this thread, and ends
    // here: ended on another thread, it went while this one still handed it
    // a message. From now on its pipeline tells it nothing; the messages
    // already on their way are handled first, then the pipeline is stopped
    // off this thread (a broken stream takes up to a second to stop), and
    // once it stands the player ends here at once.
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    QMetaObject::invokeMethod(
        player,
        [player, end, pipeline] {
            QMetaObject::invokeMethod(endingThreadAnchor(), [player, end, pipeline] {
                gst_element_set_state(pipeline, GST_STATE_NULL);
                QMetaObject::invokeMethod(player, [end, pipeline] {
                    end();
                    gst_object_unref(pipeline);
                });
            });
        },
        Qt::QueuedConnection);
}

void QtMoviePlayer::notePipeline(GstElement* pipeline) {
    if (m_pipeline || !pipeline)
        return;
    m_pipeline = GST_ELEMENT(gst_object_ref(pipeline));
}

QVideoSink* QtMoviePlayer::takeFramesSink(int framesThread) {
    // A sink is made on the frames' thread. One is kept made ahead there,
    // so that a broken player is replaced without waiting for that thread,
    // which may still be busy with what broke the stream.
    static std::array<QPointer<QVideoSink>, kFramesThreads> spares;
    QObject* anchor = frameThreadAnchor(framesThread);
    QVideoSink* sink = spares[framesThread].data();
    spares[framesThread] = nullptr;
    if (!sink)
        QMetaObject::invokeMethod(anchor, [&sink] { sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(anchor, [framesThread] {
        auto* made = new QVideoSink;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [made, framesThread] {
            if (spares[framesThread])
                made->deleteLater();
            else
                spares[framesThread] = made;
        });
    });
    return sink;
}

QObject* QtMoviePlayer::endingThreadAnchor() {
    static QObject* anchor = objectOnThreadOfItsOwn(QStringLiteral("PlayerEnds"));
    return anchor;
}

void QtMoviePlayer::pauseQtPlayer() {
    // Qt's GStreamer renderer answers the decoder with an error while the
    // frames' thread takes a frame over, until it has; a pause wakes the
    // decoder's wait at that moment too, and the decoder takes the error
    // for the answer: the stream stops ("Internal data stream error").
    // So the frames' thread is kept at a stop while the pause goes out: a
    // frame then waits for it, and its answer is the one of a frame not
    // yet taken, which is no error. (A seek flushes the stream, and a
    // flushing renderer's error counts for nothing.)
    auto parked = std::make_shared<QSemaphore>();
    auto goOn = std::make_shared<QSemaphore>();
    // Ahead of the frames waiting there: it stops once the frame it hands
    // over now has gone.
    QCoreApplication::postEvent(frameThreadAnchor(m_framesThread), new FramesThreadStop(parked, goOn),
                                Qt::HighEventPriority);
    // Handing a frame over takes a moment; a thread that does not stop in
    // time (the machine is very busy) is not waited for.
    if (!parked->tryAcquire(1, kFramesThreadStopMs))
        SystemLog::warning(QStringLiteral("The frames' thread did not stop for a pause of ") + m_file);
    m_player->pause();
    goOn->release();
}

QObject* QtMoviePlayer::frameThreadAnchor(int framesThread) {
    // A few threads for the frames of the players, each running as long as
    // the program: a player may go at any time, the threads never have to.
    // Players take them in turn, so that the players of a track each have
    // one: a pause holds its player's frames' thread still (see
    // pauseQtPlayer), and Qt's renderer lets a frame go unshown that its
    // thread does not take in time, which for a paused player is the one
    // picture of its seek.
    static const std::array<QObject*, kFramesThreads> anchors = [] {
        std::array<QObject*, kFramesThreads> made{};
        for (int i = 0; i < kFramesThreads; ++i)
            made[i] = objectOnThreadOfItsOwn(QStringLiteral("VideoFrames%1").arg(i));
        return made;
    }();
    return anchors[framesThread];
}

QtMoviePlayer::~QtMoviePlayer() {
    // The sink belongs to the frames' thread: it goes there, once the
    // player no longer uses it.
    m_player->setVideoSink(nullptr);
    m_frames->deleteLater();
    // The Qt player goes before the rest of this one, and tells it nothing
    // on its way.
    m_player->disconnect(this);
    delete m_player;
    m_player = nullptr;
    if (m_videoSinkPad)
        gst_object_unref(std::exchange(m_videoSinkPad, nullptr));
    if (m_pipeline)
        gst_object_unref(std::exchange(m_pipeline, nullptr));
    // The view belongs to the form once placed; an unplaced one is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QWidget* QtMoviePlayer::view() const {
    return m_view;
}

void QtMoviePlayer::forgetSeeks() {
    m_asked.place = -1.0;
    m_asked.dropped = -1.0;
    m_askedPlace = -1.0;
    m_seekOverdue = false;
    m_framesSinceSeek = 0;
    m_seekOverdueTimer.stop();
    m_seekAbandonTimer.stop();
    m_lostPictureTimer.stop();
}

const char* QtMoviePlayer::lifeName(Life life) {
    switch (life) {
    case Life::Closed:
        return "closed";
    case Life::Loading:
        return "loading";
    case Life::Priming:
        return "priming";
    case Life::WaitingToSeek:
        return "waiting to seek";
    case Life::Placing:
        return "placing";
    case Life::Ready:
        return "ready";
    case Life::Recovering:
        return "recovering";
    case Life::Reopening:
        return "reopening";
    case Life::Resuming:
        return "resuming";
    case Life::Failed:
        return "failed";
    case Life::Invalid:
        return "invalid";
    }
    return "?";
}

void QtMoviePlayer::enterLife(Life life, const char* why) {
    const Life was = m_life;
    if (was == life)
        return;
    m_life = life;
    qCDebug(lcPlayer).noquote() << QStringLiteral("%1: %2 -> %3 (%4)")
                                       .arg(QFileInfo(m_file).fileName(), QLatin1String(lifeName(was)),
                                            QLatin1String(lifeName(life)), QLatin1String(why));
    if (was == Life::Placing) {
        m_seekOverdue = false;
        m_seekOverdueTimer.stop();
        m_seekAbandonTimer.stop();
        m_lostPictureTimer.stop();
    }
    if (was == Life::WaitingToSeek)
        m_seekableWaitTimer.stop();
    if ((was == Life::Priming || was == Life::Resuming) && !primingLife()) {
        m_primingGiveUpTimer.stop();
        // A broken stream stays silent until its Qt player goes; the new
        // one is not muted.
        if (life != Life::Recovering)
            m_audio->setMuted(false);
    }
}

void QtMoviePlayer::changeSource(const QUrl& source, bool seekWasUnderWay) {
    // A video still working on a seek would stop only once the frame it
    // decodes towards is done (up to the whole group of pictures): the new
    // source waits for that frame, or for the give-up time.
    const bool wasWaiting = sourceWaits();
    const bool busy = wasWaiting || (seekWasUnderWay && m_player->hasVideo());
    // A new source stands stopped whatever the player did before.
    m_playerState = QMediaPlayer::StoppedState;
    m_asked.source = source;
    if (busy) {
        // The old picture goes at once; giveWaitingSource() clears again
        // whatever the old source still shows meanwhile.
        if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
            video->clear();
        if (!wasWaiting)
            m_sourceGiveUpTimer.start();
        return;
    }
    giveWaitingSource();
}

void QtMoviePlayer::giveWaitingSource() {
    // The source still counts as waiting until the calls below are done
    // (see there).
    const QUrl source = m_asked.source.value_or(QUrl());
    m_asked.source = source;
    m_sourceGiveUpTimer.stop();
    if (source.isEmpty())
        pauseQtPlayer();
    m_framesBefore = m_framesShown->load();
    // The frames of another file stand to its positions in a way of their own.
    m_firstFrameOfSource = !source.isEmpty();
    m_frameTimeKnown = false;
    m_frameUs = 0.0;
    m_lastFrameStartUs = -1;
    m_lastFrameEndUs = -1;
    // Qt's player ignores the source it holds already: it would report no
    // load, and the file would never count as loaded (the window gives
    // every player the silent placeholder at each change of track, and a
    // player with an empty slot holds it already). Taken out first, the
    // file loads again from its start as any other.
    //
    // The source counts as waiting until these calls are done: Qt's player
    // stops the old source first and reports from inside them (a stop
    // reports it loaded, with its length and streams), and any such report
    // is the old source's, not a load of the new one.
    {
        // Qt's open must not meet the new pipeline's streaming thread (see
        // OpenGate).
        const OpenGate::Opening opening;
        if (!source.isEmpty() && m_player->source() == source)
            m_player->setSource(QUrl());
        m_player->setSource(source);
        notePipeline(opening.pipeline());
    }
    m_asked.source.reset();
    if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
        video->clear();
}

bool QtMoviePlayer::open(const QString& file, double knownDurationSec) {
    const QFileInfo info(file);
    if (!info.isAbsolute() || !info.isFile())
        return false;
    const bool seekWasUnderWay = m_life == Life::Placing;
    forgetSeeks();
    m_file = info.absoluteFilePath();
    m_knownDuration = knownDurationSec;
    m_durationMs = 0;
    m_status = QMediaPlayer::NoMedia;
    m_asked.playing = false;
    m_loadsAgain = 0;
    forgetErrors();
    enterLife(Life::Loading, "a file was opened");
    changeSource(QUrl::fromLocalFile(m_file), seekWasUnderWay);
    emit changed();
    return true;
}

void QtMoviePlayer::close() {
    const bool seekWasUnderWay = m_life == Life::Placing;
    forgetSeeks();
    forgetErrors();
    enterLife(Life::Closed, "the player was closed");
    changeSource(QUrl(), seekWasUnderWay);
    m_file.clear();
    m_knownDuration = 0.0;
    m_durationMs = 0;
    m_status = QMediaPlayer::NoMedia;
    m_asked.playing = false;
    emit changed();
}

bool QtMoviePlayer::hasMovie() const {
    return !m_file.isEmpty() && m_life != Life::Invalid;
}

double QtMoviePlayer::duration() const {
    if (!hasMovie())
        return 0.0;
    return m_durationMs > 0 ? m_durationMs / 1000.0 : m_knownDuration;
}

double QtMoviePlayer::position() const {
    if (m_inDamage)
        return placeInDamage();
    if (m_recoveryClock.isValid())
        return m_recoveryClockFrom +
               static_cast<double>(m_recoveryClock.elapsed()) / 1000.0 * std::max(0.0, m_rate);
    if (m_asked.place >= 0.0)
        return m_asked.place;
    if (m_askedPlace >= 0.0)
        return m_askedPlace;
    // The new source has not reached the player yet: it stands at its start.
    if (sourceWaits())
        return 0.0;
    return m_player->position() / 1000.0;
}

void QtMoviePlayer::setPosition(double seconds) {
    const double s = std::max(0.0, seconds);
    m_asked.dropped = -1.0;
    // The place asked for is where the file opened again goes on.
    m_recoveryClock.invalidate();
    if (inDamage(s) && m_life != Life::Failed) {
        enterDamage(s);
        sendWhatWaits();
        emit changed();
        return;
    }
    leaveDamage();
    m_asked.place = s;
    m_askedPlace = s;
    showAskedPicture(s);
    sendWhatWaits();
    emit changed();
}

void QtMoviePlayer::Play() {
    if (!hasMovie())
        return;
    if (m_life == Life::Failed) {
        m_asked.playing = true;
        openAnewAfterGivingUp();
    }
    // A file being opened again goes on where the clock has got to.
    const bool reopening = m_life == Life::Recovering || reopenedLife();
    if (reopening && !m_inDamage && !m_asked.playing) {
        m_asked.playing = true;
        runRecoveryClock(position());
    }
    if (m_inDamage) {
        // The Qt player waits at the end of the damage; the player's own
        // clock runs until it gets there.
        m_asked.dropped = -1.0;
        m_asked.playing = true;
        runDamageClock();
        sendWhatWaits();
        emit changed();
        return;
    }
    if (atEnd() && m_life != Life::Placing) {
        // Qt's play() would start again from 0. Play from the place asked
        // for, or, when that is the end, report the end once more.
        const qint64 endMs = m_player->position();
        const double from = m_asked.place >= 0.0 ? m_asked.place : endMs / 1000.0;
        if (std::llround(from * 1000.0) >= endMs) {
            m_asked.place = -1.0;
            QTimer::singleShot(0, this, [this] {
                if (atEnd())
                    emit Stopped();
            });
            return;
        }
        m_asked.place = from;
    }
    // Playback starts from the place last asked for: after the seek under
    // way, and any asked for meanwhile, have landed. A seek that was dropped
    // for want of seeking is older than this start: it never comes after it.
    m_asked.dropped = -1.0;
    m_asked.playing = true;
    sendWhatWaits();
    emit changed();
}

void QtMoviePlayer::Stop() {
    // A pause stands where the player is; a dropped seek is older than it.
    m_asked.dropped = -1.0;
    stopDamageClock();
    stopRecoveryClock();
    m_asked.playing = false;
    sendWhatWaits();
    emit changed();
}

void QtMoviePlayer::setVolume(int volume) {
    m_volume = std::clamp(volume, 0, 255);
    m_audio->setVolume(static_cast<float>(m_volume / 255.0));
}

void QtMoviePlayer::setRate(double rate) {
    // The clock through damage goes on at the new rate from where it is.
    const bool running = m_damageClock.isValid();
    stopDamageClock();
    const bool recovering = m_recoveryClock.isValid();
    const double here = position();
    m_rate = rate;
    if (running)
        runDamageClock();
    if (recovering)
        runRecoveryClock(here);
    sendWhatWaits();
}

void QtMoviePlayer::sendWhatWaits() {
    // Only to a player that has loaded its file and finished what it was
    // given.
    if (m_life != Life::Ready)
        return;
    // A pause goes before the seek and the rate asked with it. A seek sent
    // to a playing video lands playing: it would show the frames after its
    // place, and hold on one of those, before the pause took hold.
    if (!playsNow() && m_playerState == QMediaPlayer::PlayingState && !atEnd()) {
        pauseNow();
        if (m_life == Life::Placing)
            return;
    }
    // Qt's stopped player (as one just loaded) shows no picture for a seek
    // and only keeps a rate: it is paused first. The pause of one sent
    // back from the end seeks too; the seek waits for its picture, which
    // would otherwise come after the seek had gone out and pass for its own.
    if ((m_asked.place >= 0.0 || m_rate != m_playerRate) &&
        m_player->playbackState() == QMediaPlayer::StoppedState && !atEnd()) {
        pauseNow();
        if (m_life == Life::Placing)
            return;
    }
    if (m_asked.place >= 0.0) {
        seekNow(m_asked.place);
        if (m_life != Life::Ready)
            return;
    }
    // At its place: a file opened again shows its pictures from here on;
    // one waiting at the end of damage, once the clock has got there.
    if (!m_inDamage)
        releasePicture();
    if (m_rate != m_playerRate) {
        // The player changes its rate with a seek to where it stands.
        m_playerRate = m_rate;
        const double here = m_player->position() / 1000.0;
        const Shown before = shownSoFar();
        const double rateBefore = m_player->playbackRate();
        qCDebug(lcPlayer).noquote() << QStringLiteral("%1: rate %2 at %3 ms")
                                           .arg(QFileInfo(m_file).fileName())
                                           .arg(m_rate)
                                           .arg(m_player->position());
        m_player->setPlaybackRate(m_rate);
        // A player that has the rate already does nothing, and one stopped
        // at the end only keeps it: no frame would come.
        if (m_player->hasVideo() && m_player->playbackRate() != rateBefore &&
            m_player->playbackState() != QMediaPlayer::StoppedState) {
            startWaitingForFrame(here, before);
            return;
        }
    }
    const QMediaPlayer::PlaybackState wanted = playsNow() ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState;
    // Stopped at the end of the media already; Qt's pause() would rewind.
    if (m_playerState == wanted || (wanted == QMediaPlayer::PausedState && atEnd()))
        return;
    if (playsNow()) {
        m_playerState = wanted;
        m_stoppedAtEnd = false;
        // A playing player moves on from the place asked for.
        m_askedPlace = -1.0;
        m_player->play();
    } else {
        pauseNow();
    }
}

void QtMoviePlayer::pauseNow() {
    const bool wasPlaying = m_playerState == QMediaPlayer::PlayingState;
    // Qt's player pauses from its stopped state with a seek to where it
    // stands. Once it has stopped at the end of the media and been sent
    // elsewhere, that decodes the picture there all over again.
    const bool seeksAgain = m_stoppedAtEnd && m_player->playbackState() == QMediaPlayer::StoppedState;
    m_stoppedAtEnd = false;
    m_playerState = QMediaPlayer::PausedState;
    const Shown before = shownSoFar();
    qCDebug(lcPlayer).noquote() << QStringLiteral("%1: pause at %2 ms")
                                       .arg(QFileInfo(m_file).fileName())
                                       .arg(m_player->position());
    pauseQtPlayer();
    // A playing video settles into its pause by showing one more picture,
    // and a seek sent before it has come waits (on this thread) for the
    // pause to settle. So what follows the pause waits for that picture,
    // as it does for the picture of the seek: a play sent before it has
    // come would start the player only once it has, late.
    if ((wasPlaying || seeksAgain) && m_player->hasVideo())
        startWaitingForFrame(m_player->position() / 1000.0, before);
}

bool QtMoviePlayer::isSettled() const {
    // A player that has given up does nothing until it is played again.
    if (!hasMovie() || m_life == Life::Failed)
        return true;
    if (m_life != Life::Ready || sourceWaits() || m_asked.place >= 0.0 || m_rate != m_playerRate)
        return false;
    const QMediaPlayer::PlaybackState wanted = playsNow() ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState;
    return m_playerState == wanted || atEnd();
}

bool QtMoviePlayer::isRecovering() const {
    // Until an opening again has played on a while without another error
    // (see m_recoveredTimer); one that has given up (its openings
    // forgotten) waits for nobody.
    return hasMovie() && (m_life == Life::Recovering || m_reopenings > 0);
}

void QtMoviePlayer::seekNow(double seconds) {
    m_asked.place = -1.0;
    m_asked.dropped = -1.0;
    if (!m_player->isSeekable()) {
        // Qt's player ignores a seek while it does not call the media
        // seekable, which it may do for a moment around a load. The seek
        // waits for that moment; in media that cannot seek it is not waited
        // for: nothing comes to wait for, and the player reads where it
        // stands. A busy machine may tell later all the same: the seek is
        // kept for that.
        if (!m_cannotSeek) {
            m_asked.place = seconds;
            enterLife(Life::WaitingToSeek, "the media is not yet called seekable");
            m_seekableWaitTimer.start();
            return;
        }
        m_askedPlace = -1.0;
        m_asked.dropped = seconds;
        return;
    }
    const bool hasVideo = m_player->hasVideo();
    qint64 ms = hasVideo ? millisecondOfPlace(seconds) : std::llround(seconds * 1000.0);
    const qint64 here = m_player->position();
    if (hasVideo && m_durationMs > 0 && ms >= m_durationMs) {
        // At the very end a video has no picture to show, so nothing would
        // tell when the seek has landed: its last picture stands for it.
        // A player already at the end stays there.
        if (here >= m_durationMs)
            return;
        ms = m_durationMs - 1;
    }
    const bool showsFrameOfPlace =
        hasVideo && m_frameTimeKnown && m_lastFrameStartUs >= 0 && frameShown() == frameOfPlace(seconds);
    // A paused player that shows the frame of the place, a millisecond from
    // the one it would be given, stands there already: a seek would only
    // decode the frame again, and a start that waits for the player would
    // wait for that. (A place sought while the file loaded was given its
    // millisecond before the frames' own times were known; asked for again,
    // as Play asks every player, it gets another of the same frame.)
    // Further off it is sought: played from where it stands, the player
    // would run behind or ahead of its place by up to a frame.
    if (showsFrameOfPlace && std::llabs(ms - here) <= kSameFrameSlackMs &&
        m_playerState == QMediaPlayer::PausedState && m_player->playbackState() == QMediaPlayer::PausedState)
        return;
    // A pause can leave the player at the very millisecond asked for while
    // it shows the next frame, past it: the seek is made all the same, to
    // another millisecond of the frame, so that what the player shows is
    // that frame.
    if (ms == here && hasVideo && m_frameTimeKnown && !showsFrameOfPlace)
        ms = millisecondOfPlace(ms / 1000.0, here);
    // The player ignores a seek to where it stands: no frame would come.
    if (ms == here)
        return;
    const Shown before = shownSoFar();
    qCDebug(lcPlayer).noquote() << QStringLiteral("%1: seek from %2 ms to %3 ms, %4")
                                       .arg(QFileInfo(m_file).fileName())
                                       .arg(here)
                                       .arg(ms)
                                       .arg(m_playerState == QMediaPlayer::PlayingState ? QStringLiteral("playing")
                                                                                       : QStringLiteral("paused"));
    m_player->setPosition(ms);
    // Without pictures a seek lands at once.
    if (hasVideo) {
        startWaitingForFrame(ms / 1000.0, before);
        m_waitFollowsFlush = true;
        m_seekTargetMs = ms;
        m_seekBeforeFirstFrame = m_firstFrameOfSource;
        if (!m_frameTimeKnown && m_playerState != QMediaPlayer::PlayingState)
            m_seekPlaceUnknownFrame = seconds;
    }
}

QtMoviePlayer::Shown QtMoviePlayer::shownSoFar() {
    watchVideoSink();
    return Shown{m_framesShown->load(), m_buffersToSink->load()};
}

void QtMoviePlayer::watchVideoSink() {
    // The video sink joins the pipeline once a file with pictures has
    // opened, and stays with it from one file to the next.
    if (m_videoSinkPad || !m_pipeline || !m_player->hasVideo())
        return;
    GstPad* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_pipeline));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (!GST_IS_BIN(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) {
                GstPad* pad = gst_element_get_static_pad(element, "sink");
                GstCaps* caps = pad ? gst_pad_get_pad_template_caps(pad) : nullptr;
                for (guint i = 0; caps && !found && i < gst_caps_get_size(caps); ++i)
                    if (g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, i)), "video/"))
                        found = GST_PAD(gst_object_ref(pad));
                if (caps)
                    gst_caps_unref(caps);
                if (pad)
                    gst_object_unref(pad);
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!found)
        return;
    m_videoSinkPad = found;
    // The count goes with the pad: the pipeline may outlive this player.
    gst_pad_add_probe(
        found, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo*, gpointer count) {
            (*static_cast<std::shared_ptr<std::atomic<quint64>>*>(count))->fetch_add(1);
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<quint64>>(m_buffersToSink),
        [](gpointer count) { delete static_cast<std::shared_ptr<std::atomic<quint64>>*>(count); });
}

void QtMoviePlayer::waitFromCall(Shown before) {
    // Frames shown before the call to the player tell nothing of it.
    m_framesBefore = before.frames;
    m_buffersBefore = before.buffers;
    m_placingClock.start();
    m_seekOverdueTimer.start();
    m_lostPictureTimer.start(kLostPictureFirstCheckMs);
}

void QtMoviePlayer::startWaitingForFrame(double at, Shown before) {
    m_waitFollowsFlush = false;
    enterLife(Life::Placing, "a seek, pause or rate went out");
    m_placingAt = at;
    m_seekTargetMs = -1;
    m_seekPlaceUnknownFrame = -1.0;
    m_seekOverdue = false;
    m_framesSinceSeek = 0;
    m_framesAtTarget = 0;
    m_seeksAgain = 0;
    waitFromCall(before);
    m_seekAbandonTimer.start();
}

void QtMoviePlayer::onFrame(const QVideoFrame& frame) {
    // A frame shown before the last seek, pause or source was sent, still
    // on its way here, tells nothing of it. (The empty frame of a flush
    // does: after the end of the media it is all a seek shows.)
    if (++m_framesArrived <= m_framesBefore) {
        if (m_life == Life::Placing)
            qCDebug(lcPlayer).noquote() << QStringLiteral("%1: frame at %2 us from before the call (%3 of %4)")
                                               .arg(QFileInfo(m_file).fileName())
                                               .arg(frame.startTime())
                                               .arg(m_framesArrived)
                                               .arg(m_framesBefore);
        return;
    }
    learnFrameTimes(frame.startTime(), frame.endTime());
    m_lastFrameStartUs = frame.startTime();
    m_lastFrameEndUs = frame.endTime();
    if (sourceWaits()) {
        // The old source has shown its frame: it stops at once now.
        giveWaitingSource();
        return;
    }
    if (m_life != Life::Placing)
        return;
    ++m_framesSinceSeek;
    const qint64 startUs = frame.startTime();
    qCDebug(lcPlayer).noquote() << QStringLiteral("%1: frame at %2 us while placing at %3 s")
                                       .arg(QFileInfo(m_file).fileName())
                                       .arg(startUs)
                                       .arg(m_placingAt, 0, 'f', 3);
    const bool atTarget =
        startUs < 0 || std::fabs(startUs / 1e6 - m_placingAt) <= kSeekFrameToleranceSec;
    if (atTarget)
        ++m_framesAtTarget;
    if (atTarget && m_playerState != QMediaPlayer::PlayingState && !m_seekOverdue)
        learnFrameTimesFromSeek(startUs, frame.endTime());
    // A playing player shows the first picture of a seek before it is
    // playing again; only the next one shows that it has got there (a seek
    // sent in between would wait, on this thread, for the player).
    const bool settled = m_playerState != QMediaPlayer::PlayingState || m_framesAtTarget >= 2;
    // Once the seek is overdue, any picture shows that the player has
    // finished it (a stream whose times start late never comes near).
    if ((atTarget && settled) || m_seekOverdue)
        seekLanded();
}

void QtMoviePlayer::onSeekOverdue() {
    // Nothing is sent now: the player may still be working on the seek.
    // A paused player shows a picture only for a seek, so one seen since
    // means that it has landed; otherwise the next report decides.
    m_seekOverdue = true;
    if (m_playerState != QMediaPlayer::PlayingState && m_framesSinceSeek > 0) {
        seekLanded();
        return;
    }
    // Where the file has been found damaged, or its stream has broken
    // again and again, a seek that shows nothing has met the damage: the
    // stream cannot be read there (GStreamer stops it without a word once
    // it has read past the end of what is left).
    if (m_framesSinceSeek == 0 && isLoaded() && m_reopenings > 0 &&
        m_openingsAtPlace >= kOpeningsBeforeDamage) {
        SystemLog::warning(QStringLiteral("A seek of ") + m_file + QStringLiteral(" showed no picture in ") +
                           QString::number(kSeekOverdueMs) + QStringLiteral(" ms near damaged media"));
        recover(tr("the stream showed no picture"));
        return;
    }
    // A picture lost on its way (see onLostPictureCheck), where the
    // pipeline cannot be asked whether it is still decoding it.
    if (!m_pipeline && m_framesSinceSeek == 0 && maySeekAgain())
        seekAgain();
}

bool QtMoviePlayer::maySeekAgain() const {
    // Not where the file is damaged: a seek that shows nothing there has
    // met the damage (see onSeekOverdue).
    const bool nearDamage = m_reopenings > 0 && m_openingsAtPlace >= kOpeningsBeforeDamage;
    return m_playerState != QMediaPlayer::PlayingState && isLoaded() && !nearDamage &&
           m_seeksAgain < kMaxSeeksAgain && m_player->isSeekable() && !atEnd();
}

bool QtMoviePlayer::pipelineStands() const {
    if (!m_pipeline)
        return true;
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    return gst_element_get_state(m_pipeline, &state, &pending, 0) != GST_STATE_CHANGE_ASYNC &&
           pending == GST_STATE_VOID_PENDING;
}

void QtMoviePlayer::onLostPictureCheck() {
    // A paused player shows one picture for a seek, a pause or a rate, and
    // Qt's renderer lets it go unshown when the frames' thread does not
    // take it within 300 ms (a busy machine; a pause of this player, or of
    // one that shares its frames' thread, see pauseQtPlayer, that takes
    // long to go out). Nothing else would come until the
    // next seek. The pipeline finishes its change of state (its preroll)
    // only once its sink has had that picture, shown or let go: a pipeline
    // that stands while no frame has reached the frames' thread has lost
    // it, and the place is sought again, which brings its picture anew. One
    // still prerolling is decoding it (a slow machine, a heavy frame) and
    // is left to it: a seek again would only start that over.
    const bool waitsForPicture = m_life == Life::Placing && m_playerState != QMediaPlayer::PlayingState &&
                                 m_framesShown->load() <= m_framesBefore;
    if (!waitsForPicture) {
        m_lostPictureTimer.stop();
        return;
    }
    m_lostPictureTimer.setInterval(kLostPictureCheckMs);
    if (!m_pipeline || !pipelineStands())
        return;
    m_lostPictureTimer.stop();
    // Nothing reached the sink since the flush: there is no picture to lose
    // here, and a seek again would bring none either.
    if (m_waitFollowsFlush && m_videoSinkPad && m_buffersToSink->load() <= m_buffersBefore)
        return;
    if (maySeekAgain())
        seekAgain();
}

void QtMoviePlayer::seekAgain() {
    ++m_seeksAgain;
    const qint64 here = m_player->position();
    // A pause's picture is of where the stream stopped; a place asked for
    // since, which waits for that picture, is where the player goes next.
    double at = m_placingAt;
    if (m_seekTargetMs >= 0)
        at = m_seekTargetMs / 1000.0;
    else if (m_asked.place >= 0.0)
        at = m_asked.place;
    // Qt's player ignores a seek to where it stands: another millisecond
    // of the same frame.
    qint64 ms = millisecondOfPlace(at, here);
    if (ms == here)
        ms = here > 0 ? here - 1 : here + 1;
    SystemLog::info(QStringLiteral("A seek of ") + m_file + QStringLiteral(" showed no picture in ") +
                    QString::number(m_placingClock.elapsed()) + QStringLiteral(" ms; the player seeks ") +
                    QString::number(ms / 1000.0, 'f', 3) + QStringLiteral(" s again"));
    // The picture waited for is now this seek's; a frame already on its
    // way does not count for it.
    m_placingAt = ms / 1000.0;
    m_seekOverdue = false;
    const Shown before = shownSoFar();
    m_waitFollowsFlush = true;
    m_player->setPosition(ms);
    if (m_seekTargetMs >= 0)
        m_seekTargetMs = ms;
    waitFromCall(before);
}

void QtMoviePlayer::seekLanded() {
    if (m_life != Life::Placing)
        return;
    enterLife(Life::Ready, "the frame came");
    if (m_playerState == QMediaPlayer::PlayingState && m_asked.place < 0.0)
        m_askedPlace = -1.0;
    // A paused seek sent before the frames' times were known was given its
    // millisecond by the frame rate alone, as if the frames' times started
    // at 0. Where they start later (the edit list of a file with B-frames),
    // at 24 or 30 fps that millisecond can lie on the edge of the frame
    // before, which GStreamer then shows (cut to nothing); and one answered
    // by the file's first frame stands at the start. Known now, the times
    // tell whether the frame shown is the frame of the place; if not, the
    // place is sought once more (unless the player is to play from it now,
    // which moves the picture on at once).
    const double unknownFramePlace = std::exchange(m_seekPlaceUnknownFrame, -1.0);
    const qint64 placeFrame = unknownFramePlace >= 0.0 ? frameOfPlace(unknownFramePlace) : -1;
    const qint64 shown = frameShown();
    if (placeFrame >= 0 && shown >= 0 && shown != placeFrame && m_asked.place < 0.0 && !playsNow() &&
        m_playerState != QMediaPlayer::PlayingState) {
        qCDebug(lcPlayer).noquote() << QStringLiteral("%1: the seek to %2 s showed frame %3, not %4; it is sought again")
                                           .arg(QFileInfo(m_file).fileName())
                                           .arg(unknownFramePlace, 0, 'f', 3)
                                           .arg(shown)
                                           .arg(placeFrame);
        m_asked.place = unknownFramePlace;
    }
    emit changed();
    // Not from inside the frame's delivery: a seek made there breaks the
    // stream (the player reports an internal data stream error).
    QTimer::singleShot(0, this, &QtMoviePlayer::sendWhatWaits);
}

void QtMoviePlayer::learnFrameTimes(qint64 startUs, qint64 endUs) {
    if (!m_firstFrameOfSource || startUs < 0)
        return;
    m_firstFrameOfSource = false;
    // A file is shown at its start when it has loaded (a seek that went out
    // before may come first: the seeks after correct that).
    m_frameTimeUs = startUs;
    m_frameTimeKnown = true;
    // The frame rate the file tells, when it has not been read yet; a file
    // that tells none has its first frame as long as any (in whole
    // microseconds, which over an hour add up to a frame: the rate comes
    // first).
    if (m_frameUs <= 0.0)
        learnFrameLength();
    if (m_frameUs <= 0.0 && endUs > startUs)
        m_frameUs = static_cast<double>(endUs - startUs);
}

void QtMoviePlayer::learnFrameLength() {
    double fps = m_player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    if (!(fps > 0.0) || !std::isfinite(fps))
        return;
    // Qt carries the rate as a float: 30000/1001 comes as 29.97002983. The
    // rates of film and video are whole numbers, or such over 1.001.
    if (std::fabs(fps - std::round(fps)) < 1e-4)
        fps = std::round(fps);
    else if (std::fabs(fps * 1.001 - std::round(fps * 1.001)) < 1e-4)
        fps = std::round(fps * 1.001) / 1.001;
    m_frameUs = 1e6 / fps;
}

qint64 QtMoviePlayer::millisecondOfPlace(double seconds, qint64 avoidMs) const {
    const qint64 ms = std::llround(seconds * 1000.0);
    const qint64 frame = frameOfPlace(seconds);
    if (frame < 0)
        return ms;
    // Kept off the frame's edges, where a nanosecond of rounding in the
    // player tips the seek over into the frame before or after: a frame
    // whose own time starts between two milliseconds (most at 24 and 30
    // fps, and every one after B-frames at 30 fps, whole seconds too) has
    // its start rounded. One that starts on a whole millisecond of its own
    // time starts there to the nanosecond, and is sought at its start.
    const double margin = std::min(250.0, m_frameUs / 4.0);
    const double startUs = static_cast<double>(frame) * m_frameUs;
    const double ownStartMs = (startUs + static_cast<double>(m_frameTimeUs)) / 1000.0;
    const bool startsOnMs = std::fabs(ownStartMs - std::round(ownStartMs)) < 1e-6;
    const auto first = startsOnMs ? static_cast<qint64>(std::llround(startUs / 1000.0))
                                  : static_cast<qint64>(std::ceil((startUs + margin) / 1000.0));
    const auto last =
        std::max(first, static_cast<qint64>(std::floor((startUs + m_frameUs - margin) / 1000.0)));
    const qint64 nearest = std::clamp(ms, first, last);
    if (nearest != avoidMs)
        return nearest;
    return nearest < last ? nearest + 1 : std::max(first, nearest - 1);
}

void QtMoviePlayer::learnFrameTimesFromSeek(qint64 startUs, qint64 endUs) {
    // A seek sent before the file showed its first frame may be answered
    // by that frame, at the start.
    if (m_seekTargetMs < 0 || m_seekBeforeFirstFrame || startUs < 0)
        return;
    // A paused seek lands on the frame that holds its place: the frames'
    // time of the place lies within it.
    const qint64 fromUs = startUs - m_seekTargetMs * 1000;
    const qint64 untilUs = endUs > startUs ? endUs - m_seekTargetMs * 1000 : fromUs + 1;
    if (m_frameTimeKnown && m_frameTimeUs >= fromUs && m_frameTimeUs < untilUs)
        return;
    m_frameTimeUs = fromUs;
    m_frameTimeKnown = true;
}

void QtMoviePlayer::showAskedPicture(double seconds) {
    auto* video = qobject_cast<VideoFrameView*>(m_view.data());
    if (!video || m_asked.playing || m_inDamage || !isLoaded() || sourceWaits() || !m_frameTimeKnown ||
        m_frameUs <= 0.0)
        return;
    // Until the player is there, the view shows only the frame of the place
    // (at once when it has just shown it), not the ones a pause brings.
    video->showOnlyFrame(frameOfPlace(seconds), frameGrid());
}

void QtMoviePlayer::holdPicture() {
    const QMutexLocker lock(&m_hold->mutex);
    m_hold->on = true;
    m_hold->last = QVideoFrame();
}

void QtMoviePlayer::releasePicture() {
    showAllFrames();
    const QMutexLocker lock(&m_hold->mutex);
    if (!m_hold->on)
        return;
    m_hold->on = false;
    // Under the lock: a frame coming meanwhile is shown after this one.
    if (m_hold->last.isValid())
        m_feed.present(m_hold->last);
    m_hold->last = QVideoFrame();
}

void QtMoviePlayer::showAllFrames() {
    // The view knows whether it shows only one frame; it does nothing when
    // it does not.
    if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
        video->showAllFrames();
}

void QtMoviePlayer::dropHeldPicture() {
    showAllFrames();
    const QMutexLocker lock(&m_hold->mutex);
    m_hold->on = false;
    m_hold->last = QVideoFrame();
}

void QtMoviePlayer::stopWaitingForSeekable() {
    if (m_life != Life::WaitingToSeek)
        return;
    enterLife(Life::Ready, "the media is called seekable, or cannot seek");
    sendWhatWaits();
    emit changed();
}

void QtMoviePlayer::loaded() {
    enterLife(Life::Ready, "the file has loaded");
    // An opening again counts as recovered once it has played on a while
    // without another error.
    const bool reopened = m_reopenings > 0;
    if (reopened) {
        m_playedSinceReopenMs = 0;
        m_recoveredTimer.start();
    }
    // A seek made while the player reports the load is lost; what waits is
    // sent once the report has been handled. A file opened again is
    // reported first, so that whoever keeps it in step with other players
    // can place it before it goes on.
    QTimer::singleShot(0, this, [this, reopened] {
        // A playing player goes on where its clock has got to meanwhile.
        if (isLoaded())
            stopRecoveryClock();
        // One that waits at the end of damage has kept time meanwhile.
        if (reopened && isLoaded() && m_reopenings > 0 && !m_inDamage)
            emit recovered();
        sendWhatWaits();
    });
    emit changed();
}

void QtMoviePlayer::startPriming() {
    enterLife(m_life == Life::Reopening ? Life::Resuming : Life::Priming, "loaded, and plays silently");
    m_audio->setMuted(true);
    m_primingGiveUpTimer.start();
    // From a fresh load play() starts without a seek, so it is safe here.
    m_player->play();
    m_playerState = QMediaPlayer::PlayingState;
}

QString QtMoviePlayer::loadReportMisfit() const {
    // Past the last opening again the report is the file's own, whatever it
    // says: a stream without an index tells no length until it plays.
    if (m_loadsAgain >= kMaxLoadsAgain)
        return {};
    const qint64 knownMs = std::llround(m_knownDuration * 1000.0);
    const qint64 ms = m_player->duration();
    if (knownMs > 0 && ms <= 0)
        return QStringLiteral("it had no length where the file has %1 s").arg(m_knownDuration, 0, 'f', 3);
    if (knownMs > 0 && std::abs(ms - knownMs) > std::max<qint64>(1000, knownMs / 10))
        return QStringLiteral("its length was %1 s where the file has %2 s")
            .arg(ms / 1000.0, 0, 'f', 3)
            .arg(m_knownDuration, 0, 'f', 3);
    // A player that shows pictures is given films, and files of the audio
    // type for their sound alone.
    if (qobject_cast<VideoFrameView*>(m_view.data()) && !MediaTools::isAudioFileType(m_file) &&
        !m_player->hasVideo())
        return QStringLiteral("it had no picture");
    return {};
}

void QtMoviePlayer::loadAgain(const QString& misfit) {
    ++m_loadsAgain;
    SystemLog::warning(QStringLiteral("The player's report of the load of ") + m_file +
                       QStringLiteral(" did not fit the file (") + misfit +
                       QStringLiteral("); it opens the file again"));
    // Not from inside the report: the file waits a turn as a new source
    // does (the give-up time is a backstop), and reports meanwhile are the
    // old pipeline's.
    m_status = QMediaPlayer::NoMedia;
    m_durationMs = 0;
    m_playerState = QMediaPlayer::StoppedState;
    m_asked.source = QUrl::fromLocalFile(m_file);
    m_sourceGiveUpTimer.start();
    QTimer::singleShot(0, this, [this] {
        if (sourceWaits())
            giveWaitingSource();
    });
}

void QtMoviePlayer::finishPriming(bool atEnd) {
    const bool wasPlaying = m_playerState == QMediaPlayer::PlayingState;
    const Shown before = shownSoFar();
    if (atEnd) {
        m_playerState = QMediaPlayer::StoppedState;
    } else {
        pauseQtPlayer();
        m_playerState = QMediaPlayer::PausedState;
    }
    // Back to the start, unless a place was asked for meanwhile.
    if (m_asked.place < 0.0) {
        m_asked.place = 0.0;
        m_askedPlace = 0.0;
    }
    loaded();
    // The pause brings one more picture, of a place near the start. On a
    // busy machine it can come after the seek to the place asked for has
    // gone out, and pass for that seek's picture once the seek is overdue:
    // the seek waits for it, as it does after any pause of a playing video.
    if (!atEnd && wasPlaying && m_player->hasVideo())
        startWaitingForFrame(m_player->position() / 1000.0, before);
}

void QtMoviePlayer::onStatus(QMediaPlayer::MediaStatus status) {
    if (sourceWaits()) {
        // A report of the old source, which has finished its seek; given
        // from a turn of its own, as the report may come from inside the
        // calls that give it.
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            QTimer::singleShot(0, this, [this] {
                if (sourceWaits())
                    giveWaitingSource();
            });
        return;
    }
    // Reports of the broken stream, which is about to be opened again.
    if (m_life == Life::Recovering)
        return;
    m_status = status;
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_life == Life::Loading || m_life == Life::Reopening) {
            // A file opened again after an error is mostly told seekable
            // only once it plays: it is then played silently until it is,
            // as a file without a duration is, and taken to its place. One
            // told so already (Qt may tell before the load) goes there now.
            if (m_life == Life::Reopening && m_player->isSeekable())
                loaded();
            else if (m_life == Life::Reopening)
                startPriming();
            else if (const QString misfit = loadReportMisfit(); !misfit.isEmpty())
                loadAgain(misfit);
            else if (m_player->duration() > 0 || m_durationMs > 0)
                loaded();
            else
                startPriming();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        // A file that has loaded and then turns invalid has had an error
        // in its stream (reported just before): it is opened again.
        if (isLoaded()) {
            recover(tr("the stream stopped"));
            return;
        }
        if (m_reopenings > 0 || m_life == Life::Failed) {
            recover(tr("the file could not be opened again"));
            return;
        }
        if (m_life != Life::Closed)
            enterLife(Life::Invalid, "the Qt player called the media invalid");
        break;
    case QMediaPlayer::EndOfMedia:
        if (primingLife()) {
            // A file shorter than the time it takes to learn its length.
            finishPriming(true);
            return;
        }
        if (endedEarly()) {
            SystemLog::warning(QStringLiteral("The stream of ") + m_file + QStringLiteral(" ended at ") +
                               QString::number(m_player->position() / 1000.0, 'f', 3) +
                               QStringLiteral(" s, before the end of the file"));
            recover(tr("the stream ended before the end of the file"));
            return;
        }
        // The player stops by itself; no picture follows a seek there.
        m_asked.playing = false;
        m_playerState = QMediaPlayer::StoppedState;
        m_stoppedAtEnd = true;
        m_askedPlace = -1.0;
        seekLanded();
        emit changed();
        emit Stopped();
        return;
    default:
        break;
    }
    emit changed();
}

void QtMoviePlayer::forgetErrors() {
    dropHeldPicture();
    m_cannotSeek = false;
    m_reopenings = 0;
    m_openingsAtPlace = 0;
    m_recoveredTimer.stop();
    m_recoveryClock.invalidate();
    leaveDamage();
    m_damageFrom = -1.0;
    m_damageTo = -1.0;
    m_skipSec = 0.0;
    m_lastGoodPlace = -1.0;
}

void QtMoviePlayer::onError(QMediaPlayer::Error error, const QString& text) {
    // A report of a source that is no longer ours, or of none.
    if (error == QMediaPlayer::NoError || sourceWaits() || m_file.isEmpty() || m_life == Life::Invalid)
        return;
    SystemLog::warning(QStringLiteral("The player of ") + m_file + QStringLiteral(" reported an error: ") + text);
    // A file opened again after an error that fails while it loads is
    // tried again, up to the limit. A file that never loaded is not
    // playable; its status says so.
    if (isLoaded() || m_reopenings > 0)
        recover(text);
}

void QtMoviePlayer::recover(const QString& why) {
    // Late reports of a stream given up on change nothing.
    if (m_life == Life::Recovering || m_life == Life::Failed)
        return;
    // The place asked for, or where the stream stood, is where it goes on,
    // or past the damage there.
    const double at = position();
    const double goOnAt = placeToGoOnAt(at);
    if (goOnAt < 0.0) {
        giveUp(why);
        return;
    }
    forgetSeeks();
    m_recoveryClock.invalidate();
    m_asked.place = goOnAt;
    m_askedPlace = goOnAt;
    if (inDamage(at))
        enterDamage(at);
    else
        leaveDamage();
    if (m_asked.playing && !m_inDamage)
        runRecoveryClock(at);
    // Nothing more goes to the broken stream; it is opened again once the
    // player's report has been handled.
    enterLife(Life::Recovering, "the stream broke");
    QTimer::singleShot(0, this, &QtMoviePlayer::stopBrokenStream);
}

void QtMoviePlayer::stopBrokenStream() {
    // Opened, closed or given up meanwhile.
    if (m_life != Life::Recovering)
        return;
    // The last picture stays until the file opened again is at its place.
    holdPicture();
    // A broken stream does not settle: its stop, its next source and its
    // end each wait for it up to a second. A new Qt player opens the file
    // again, and the broken one's pipeline is stopped elsewhere.
    dropQtPlayer();
    QTimer::singleShot(0, this, &QtMoviePlayer::reopen);
}

void QtMoviePlayer::reopen() {
    // Opened, closed or given up meanwhile.
    if (m_life != Life::Recovering)
        return;
    ++m_reopenings;
    m_recoveredTimer.stop();
    m_cannotSeek = false;
    SystemLog::warning(QStringLiteral("The player opens ") + m_file + QStringLiteral(" again at ") +
                       QString::number(m_asked.place, 'f', 3) + QStringLiteral(" s, ") +
                       (m_asked.playing ? QStringLiteral("playing") : QStringLiteral("paused")) +
                       QStringLiteral(" at rate ") + QString::number(m_rate));
    enterLife(Life::Reopening, "the file is opened again");
    m_status = QMediaPlayer::NoMedia;
    m_playerState = QMediaPlayer::StoppedState;
    // The new Qt player starts at the normal rate and is given the rate
    // asked for once it has loaded, as a new file is.
    m_playerRate = 1.0;
    m_reopenedAt = m_asked.place;
    m_framesBefore = m_framesShown->load();
    {
        const OpenGate::Opening opening;
        m_player->setSource(QUrl::fromLocalFile(m_file));
        notePipeline(opening.pipeline());
    }
    emit changed();
}

void QtMoviePlayer::giveUp(const QString& why) {
    const bool wasPlaying = m_asked.playing;
    const double at = position();
    forgetErrors();
    forgetSeeks();
    // The player stands where it was, without a picture that could be of
    // another place, until it is played again: then the file is opened
    // anew, at the place asked for by then. The broken Qt player goes once
    // its report has been handled.
    enterLife(Life::Failed, "the openings again failed");
    m_asked.playing = false;
    m_askedPlace = at;
    if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
        video->clear();
    QTimer::singleShot(0, this, [this] {
        if (m_life == Life::Failed && !m_player->source().isEmpty())
            dropQtPlayer();
    });
    SystemLog::error(QStringLiteral("The player gave up on ") + m_file + QStringLiteral(": ") + why);
    emit changed();
    emit failed(tr("The media file \"%1\" could not be played on: %2")
                    .arg(QFileInfo(m_file).fileName(), why));
    if (wasPlaying)
        emit Stopped();
}

void QtMoviePlayer::openAnewAfterGivingUp() {
    SystemLog::info(QStringLiteral("The player tries ") + m_file + QStringLiteral(" anew"));
    enterLife(Life::Recovering, "played after giving up");
    m_reopenings = 0;
    m_openingsAtPlace = 0;
    // The broken Qt player goes first, if it has not yet.
    if (!m_player->source().isEmpty())
        dropQtPlayer();
    m_asked.place = std::max(0.0, m_askedPlace);
    // Its pictures show from its place on, not from its start.
    holdPicture();
    reopen();
}

double QtMoviePlayer::placeToGoOnAt(double at) {
    // Where the stream stood: through damage, the Qt player waits at its end.
    const double streamAt = m_inDamage ? m_damageTo : at;
    const double end = duration();
    const bool damageKnown = m_damageFrom >= 0.0;
    const auto skipped = [this](double from, double to) {
        SystemLog::warning(QStringLiteral("The player skipped ") + QString::number(from, 'f', 3) +
                           QStringLiteral(" s to ") + QString::number(to, 'f', 3) + QStringLiteral(" s of ") +
                           m_file + QStringLiteral(" past damaged media"));
    };
    // GStreamer has read into damage found before: on past it at once.
    if (isLoaded() && m_reopenings == 0 && damageKnown && streamAt >= m_damageFrom - kReadAheadSec &&
        streamAt < m_damageTo) {
        m_damageFrom = std::min(m_damageFrom, at);
        skipped(at, m_damageTo);
        return m_damageTo;
    }
    // Openings again at the place that broke once they had loaded, near
    // where the stream broke before, each time, mean damage: a stream that
    // breaks for once (a machine too busy for a moment) plays on when
    // opened again there, and a file that is fine is never skipped over.
    // Any other break (a file that does not load again, a break elsewhere)
    // is tried again at the place, a few times at most.
    const bool brokeAgain = isLoaded() && m_openingsAtPlace >= kOpeningsBeforeDamage && end > 0.0 &&
                            m_lastGoodPlace >= 0.0 &&
                            streamAt <= std::max(m_lastGoodPlace, m_damageTo) + kReadAheadSec;
    if (!brokeAgain) {
        if (m_openingsAtPlace >= kMaxRecoveries)
            return -1.0;
        // Near where it broke before, the last place that played stays.
        const bool near = m_lastGoodPlace >= 0.0 && streamAt >= m_lastGoodPlace &&
                          streamAt <= m_lastGoodPlace + kReadAheadSec;
        if (isLoaded() && (!near || m_openingsAtPlace == 0)) {
            m_lastGoodPlace = streamAt;
            m_skipSec = 0.0;
        } else if (isLoaded() && streamAt > m_lastGoodPlace) {
            m_lastGoodPlace = streamAt;
        }
        ++m_openingsAtPlace;
        return at;
    }
    // The opening again played on before it broke: the damage lies past
    // where it got to.
    if (streamAt > m_reopenedAt + 0.1 && streamAt > m_lastGoodPlace) {
        m_lastGoodPlace = streamAt;
        m_skipSec = 0.0;
    }
    m_skipSec = m_skipSec > 0.0 ? 2.0 * m_skipSec : kDamageSkipSec;
    // Never behind the player's own clock, which runs on meanwhile.
    const double to = std::max(m_lastGoodPlace + m_skipSec, at + kDamageSkipSec / 2.0);
    if (to >= end)
        return -1.0;
    m_damageFrom = std::min(m_lastGoodPlace, at);
    m_damageTo = to;
    skipped(at, to);
    return to;
}

bool QtMoviePlayer::endedEarly() const {
    // Only a stream opened again after it broke: a file whose length is
    // told wrong is not taken for damaged.
    const double end = duration();
    if (m_reopenings == 0 || !isLoaded() || end <= 0.0)
        return false;
    const double here = m_player->position() / 1000.0;
    // Far from the end, or at once where it was placed.
    return here < end - kEarlyEndSec || (here <= m_reopenedAt + 0.04 && here < end - 0.04);
}

void QtMoviePlayer::enterDamage(double at) {
    if (!m_inDamage) {
        // The picture of the place that broke is not the clock's: the view
        // shows none, and keeps back the Qt player's until the clock is
        // past the damage.
        m_inDamage = true;
        showAllFrames();
        holdPicture();
        if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
            video->clear();
    }
    m_damageClock.invalidate();
    m_damageEndTimer.stop();
    m_damagePlace = std::min(at, m_damageTo);
    // The Qt player goes to the end of the damage and waits there, paused.
    m_asked.place = m_damageTo;
    m_askedPlace = m_damageTo;
    if (m_asked.playing)
        runDamageClock();
}

void QtMoviePlayer::leaveDamage() {
    if (!m_inDamage)
        return;
    m_inDamage = false;
    m_damageClock.invalidate();
    m_damageEndTimer.stop();
}

double QtMoviePlayer::placeInDamage() const {
    double at = m_damagePlace;
    if (m_damageClock.isValid())
        at += static_cast<double>(m_damageClock.elapsed()) / 1000.0 * std::max(0.0, m_rate);
    return std::min(at, m_damageTo);
}

void QtMoviePlayer::runDamageClock() {
    if (!m_inDamage || m_damageClock.isValid())
        return;
    m_damageClock.start();
    if (m_rate > 0.0)
        m_damageEndTimer.start(static_cast<int>(std::ceil((m_damageTo - m_damagePlace) / m_rate * 1000.0)));
}

void QtMoviePlayer::stopDamageClock() {
    if (!m_damageClock.isValid())
        return;
    m_damagePlace = placeInDamage();
    m_damageClock.invalidate();
    m_damageEndTimer.stop();
}

void QtMoviePlayer::onDamageClockAtEnd() {
    if (!m_inDamage)
        return;
    // Past the damage: the Qt player plays on from there, and its pictures
    // show once it does.
    const double end = m_damageTo;
    leaveDamage();
    if (m_asked.place < 0.0 && m_askedPlace < 0.0)
        m_askedPlace = end;
    sendWhatWaits();
    emit changed();
}

void QtMoviePlayer::runRecoveryClock(double from) {
    if (!m_recoveryClock.isValid()) {
        // The last picture falls behind the clock: the view shows none
        // until the file opened again is at its place.
        holdPicture();
        if (auto* video = qobject_cast<VideoFrameView*>(m_view.data()))
            video->clear();
    }
    m_recoveryClockFrom = from;
    m_recoveryClock.start();
}

void QtMoviePlayer::stopRecoveryClock() {
    if (!m_recoveryClock.isValid())
        return;
    const double at = position();
    m_recoveryClock.invalidate();
    m_asked.place = at;
    m_askedPlace = at;
    m_reopenedAt = at;
}
