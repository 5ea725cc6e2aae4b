#pragma once

#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

class QAudioOutput;
class QVideoFrame;
class QVideoSink;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

// The real player: a QMediaPlayer with an audio output and, for a player
// that shows video, a VideoFrameView. Loading is asynchronous, so a seek asked
// for before the file has loaded is kept and applied once it has, and the
// caller's known duration stands in until the file's own is known.
//
// The player is in one state of its life at a time (loading, priming,
// placing, ready, recovering, failed and the like: see Life), changed in
// one place; what was asked of it and has not reached the Qt player is one
// request (see Request), which what is asked anew replaces.
//
// On GStreamer a seek in a video (and a change of rate, which is a seek)
// returns at once and lands when the frame at the new place has been
// decoded, which from a distant keyframe can take a second. Until then any
// further seek, and play or pause, blocks the calling thread. So nothing
// reaches the Qt player while a seek is under way: seeks, play, stop and
// the rate asked for meanwhile are kept, the seeks merged into the last,
// and sent once the frame of the one under way has arrived. position()
// reads the asked-for place without asking the player.
//
// At the end of the media Qt's player rewinds to 0 on play() and on
// pause(), and ignores a seek to where it stands; this player keeps its
// place there and plays from where it is asked to. A seek from there
// leaves Qt's player stopped, and its pause then seeks once more to where
// it stands: play waits for the picture of that seek too, or the player
// would start late by the time it takes to decode it.
//
// Qt's player ends every seek at the duration it can tell at that moment.
// A stream without an index (raw AAC, MPEG audio) has none until some of
// it has been played, so a seek there, and the pause that follows a load,
// ends the media at once. Such a file is played silently from the start
// until its duration is known, then taken back to where it was asked to
// be; only then does it count as loaded.
//
// Qt's player reports for the old source after a new one has been given
// (the window gives a player the silent placeholder and then its film at
// once): it stops the old one from inside the call that gives the new one,
// and that stop reports the media loaded, with the old length and streams;
// and a late message of the old pipeline can pass for the new one's load,
// with no length and the old streams, after which the file's own report
// never comes. Reports from inside the calls are taken as the old source's.
// A report of a load that does not fit the file (no length, or another,
// where the caller knew one; no picture in a film) opens the file again, a
// few times at most, rather than taking it as a stream without an index.
//
// Qt's player ignores a seek while it does not call the media seekable. A
// seek then waits a moment (the player may tell just after a load); in
// media that cannot seek the seek is dropped, not waited for, and the
// player reads where it stands.
//
// Qt's GStreamer renderer can stop a stream that is fine: a pause wakes
// the decoder's wait for the sink's thread while that thread is still
// handing the frame over, and the decoder takes the provisional answer, an
// error ("Internal data stream error"). So the frames' thread is held still
// while a pause goes out. A stream can still break (a file damaged in
// places, a sink thread held for 300 ms on a machine that is very busy);
// the Qt player then reports an error and invalid media and stands still
// for good, and stopping it waits for a pipeline that never settles. So
// when the Qt player reports an error in a file that has loaded, the error
// is logged, the broken Qt player's pipeline is stopped on a thread of its
// own (the player then ends here), and a new one opens the file again at
// the place asked for, playing or paused and at the rate it had;
// recovered() is reported once it has loaded.
// Meanwhile a paused player's view keeps the last picture of the broken
// stream; a playing one keeps time on its own clock from where the stream
// broke, showing no picture (the last one falls behind the clock), and
// the file opened again goes on from where that clock has got to. The
// pictures of the file opened again show from its first at that place.
//
// A file damaged in a place breaks its stream each time it is read there,
// and GStreamer reads seconds ahead of what it shows: opened again at the
// place, it breaks again at once. So when openings again at the place
// break again near it, the file counts as damaged from the last place that
// played, and the next opening goes on a second past that, two the time
// after, and so on, never past the end. Through the damage the player keeps
// time on its own clock, showing no picture, while the Qt player waits at
// the end of the damage: there it plays on, its pictures shown from that
// place. A place asked for in damage found before is run through the same
// way, and a stream that breaks just before such damage goes on past it at
// once. A stream opened again that ends long before its file does has met
// damage too, and so has, once damage is suspected, a seek that shows no
// picture in time.
//
// Only when the openings again fail at the same place, or the damage runs
// to the end, does the player give up and report failed(); it then stands,
// without a picture, where it was, and keeps the places it is asked for,
// until it is played again: then it opens the file anew.
//
// A paused video asked for a place shows only the frame of that place
// until its seek has landed: at once when it has just shown that frame (a
// pause goes back to the frame the clock stopped on, which the picture
// passed a frame or two before, and its seek decodes from the keyframe),
// and never the frames past it that the pause itself brings.
//
// The player never switches the audio track of Qt's player, which plays the
// first audio stream of a file: on GStreamer the switch is flushed with the
// next play, pause or seek, and that flush can deadlock the pipeline and
// hold the calling thread for good (see PlayerFileProbe).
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
    bool isPlaying() const override { return m_asked.playing; }
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }
    void setRate(double rate) override;
    double rate() const override { return m_rate; }
    bool isSettled() const override;
    bool isRecovering() const override;

    // The file has loaded (its own duration is known).
    bool isLoaded() const {
        return m_life == Life::Ready || m_life == Life::Placing || m_life == Life::WaitingToSeek;
    }
    // A seek or a change of rate has been given to the Qt player and has
    // not landed yet.
    bool seekUnderWay() const { return m_life == Life::Placing; }
    // The Qt player underneath, for tests and benchmarks to watch. A broken
    // one is replaced: the reference holds until the player reports an
    // error.
    const QMediaPlayer& mediaPlayer() const { return *m_player; }
    // The sink pad of the Qt player's video sink, once the player has sent
    // a seek, pause or rate to a file with pictures (null before): what
    // reaches the sink can be watched there.
    GstPad* videoSinkPad() const { return m_videoSinkPad; }

    // How long a seek may go without showing its frame before any frame at
    // all, or any report of the player, is taken as its landing; and how
    // long before it is taken as landed without one (a place where the
    // video shows nothing, as past the end of a picture shorter than its
    // sound).
    static constexpr int kSeekOverdueMs = 1000;
    static constexpr int kSeekAbandonMs = 4000;
    // How often, at most, a paused player seeks the same place again when
    // its picture was lost on its way (see onLostPictureCheck) before the
    // seek is given up; and when it first looks for that, then how often:
    // Qt's renderer gives a frame up after 300 ms. A machine that keeps the
    // frames' thread from a frame for long may lose the picture of a seek
    // again too.
    static constexpr int kMaxSeeksAgain = 6;
    static constexpr int kLostPictureFirstCheckMs = 400;
    static constexpr int kLostPictureCheckMs = 100;
    // How often a file is opened again, after Qt reported its load with the
    // length or the streams of another (a report of the source before may
    // come late), before a report counts as the file's own.
    static constexpr int kMaxLoadsAgain = 2;
    // How long a file without a known duration is played silently before
    // it counts as loaded all the same.
    static constexpr int kPrimingGiveUpMs = 5000;
    // How long a new source waits for a video to finish the seek it is
    // working on before it is given all the same.
    static constexpr int kSourceWaitMs = 2000;
    // Errors before an opening again has played on this long (time it
    // stands does not count) count as that opening failing; this many such
    // openings in a row and the player gives up. How often the time it has
    // played on is added up.
    static constexpr int kRecoveryWindowMs = 10000;
    static constexpr int kRecoveryTickMs = 250;
    static constexpr int kMaxRecoveries = 3;
    // How many openings again at the place must break, near it, before
    // the file counts as damaged there.
    static constexpr int kOpeningsBeforeDamage = 2;
    // How far past the last place that played the first opening again
    // after damage goes on (each further one twice as far as the one
    // before); how far ahead of what it shows GStreamer reads a file, so
    // that a break this far past a place counts as near it; and how long
    // before the end of its file a stream opened again may end before it
    // counts as damaged (one that ends at once where it was placed does
    // anywhere).
    static constexpr double kDamageSkipSec = 1.0;
    static constexpr double kReadAheadSec = 4.0;
    static constexpr double kEarlyEndSec = 1.0;
    // How long a seek waits for Qt's player to call the media seekable
    // before the media counts as one that cannot seek.
    static constexpr int kSeekableWaitMs = 500;
    // How long a pause waits for the frames' thread to stop handing frames
    // over (less than Qt's renderer waits for that thread).
    static constexpr int kFramesThreadStopMs = 250;

private:
    // The player's life: one of these at a time, changed only by
    // enterLife().
    enum class Life {
        // Holds no file.
        Closed,
        // A source has been asked for (it may still be kept back, see
        // Request::source) and its load not yet reported; a file whose
        // report did not fit it is given again and loads anew.
        Loading,
        // Loaded without a duration: played silently until one is known.
        Priming,
        // Loaded; a seek waits for the Qt player to call the media
        // seekable.
        WaitingToSeek,
        // Loaded; a seek, a pause or a rate has been given to the Qt
        // player and its frame not yet seen. Nothing more goes to it.
        Placing,
        // Loaded; all that was given has landed.
        Ready,
        // The stream broke: the broken Qt player goes, and a new one opens
        // the file again.
        Recovering,
        // Opened again after the stream broke; its load not yet reported.
        Reopening,
        // Opened again and loaded, played silently until the Qt player
        // tells that it can seek.
        Resuming,
        // Given up after the openings again failed: stands where it was
        // until it is played again, then opens the file anew.
        Failed,
        // The file is not media the Qt player can play.
        Invalid,
    };
    static const char* lifeName(Life life);
    // The one place where the life changes: it ends what belonged to the
    // life left (its timers, the silence of priming), and logs why.
    void enterLife(Life life, const char* why);
    bool primingLife() const { return m_life == Life::Priming || m_life == Life::Resuming; }
    bool reopenedLife() const { return m_life == Life::Reopening || m_life == Life::Resuming; }
    // What was asked of the player last and has not yet reached the Qt
    // player (one request: what is asked anew replaces it).
    struct Request {
        // A source kept back from the Qt player while it finishes a seek,
        // or while it reports for the one before; an empty one for a
        // player closed meanwhile.
        std::optional<QUrl> source;
        // A place; -1 for none.
        double place = -1.0;
        // A place the Qt player dropped, as it did not call the media
        // seekable in time: made if it does after all, unless anything
        // else has been asked first; -1 for none.
        double dropped = -1.0;
        // Play, or stand where it is: as last asked, whether or not the Qt
        // player has it yet (which sendWhatWaits() sees from the state it
        // was last given).
        bool playing = false;
    };
    bool sourceWaits() const { return m_asked.source.has_value(); }
    // Lives on the frames' thread given, where the video sinks of the
    // players that have it live.
    static QObject* frameThreadAnchor(int framesThread);
    // Lives on the thread where the pipelines of broken Qt players stop.
    static QObject* endingThreadAnchor();
    // Makes the Qt player, with its audio output and video sink, and
    // connects it; a broken one is replaced by a new one, and ends once
    // its pipeline has been stopped on a thread of its own.
    void makeQtPlayer();
    static QVideoSink* takeFramesSink(int framesThread);
    void dropQtPlayer();
    static void endQtPlayer(QMediaPlayer* player, QVideoSink* frames, GstElement* pipeline);
    // Learns the Qt player's pipeline from its first open.
    void notePipeline(GstElement* pipeline);
    // Pauses the Qt player while the frames' thread hands no frame over.
    void pauseQtPlayer();
    void onStatus(QMediaPlayer::MediaStatus status);
    void onFrame(const QVideoFrame& frame);
    void onSeekOverdue();
    void onLostPictureCheck();
    // Whether a paused player that lost its picture may seek it again.
    bool maySeekAgain() const;
    // The pipeline has no change of state under way (or is not known).
    bool pipelineStands() const;
    void seekAgain();
    void onError(QMediaPlayer::Error error, const QString& text);
    void recover(const QString& why);
    void stopBrokenStream();
    void reopen();
    void giveUp(const QString& why);
    // Where the next opening again goes on, past damage when the stream
    // broke at it (the place of the clock is at): -1 to give up.
    double placeToGoOnAt(double at);
    // Damage found in the file holds the place.
    bool inDamage(double seconds) const {
        return m_damageFrom >= 0.0 && seconds >= m_damageFrom && seconds < m_damageTo;
    }
    // The player runs through damage from the place on its own clock
    // (running while it plays), without a picture, the Qt player waiting
    // at the end of the damage; until the clock gets there, or the player
    // is asked for a place outside.
    void enterDamage(double at);
    void leaveDamage();
    double placeInDamage() const;
    void runDamageClock();
    void stopDamageClock();
    void onDamageClockAtEnd();
    // A stream opened again has ended before the end of its file.
    bool endedEarly() const;
    // The clock of a playing player while its file is opened again: runs
    // from the place; stopped, the file goes on where it has got to.
    void runRecoveryClock(double from);
    void stopRecoveryClock();
    // Plays now: wants to play and is not running through damage.
    bool playsNow() const { return m_asked.playing && !m_inDamage; }
    void openAnewAfterGivingUp();
    void forgetErrors();
    void pauseNow();
    void stopWaitingForSeekable();
    void seekLanded();
    // The view keeps its picture (the frames that come are kept back, the
    // newest for when it lets go); let go, it shows the newest kept back.
    void holdPicture();
    void releasePicture();
    void dropHeldPicture();
    // A paused player asked for a place shows only the frame of that place
    // until it is there: at once when the view has just shown it (as when a
    // pause goes back to the frame the clock shows).
    void showAskedPicture(double seconds);
    void showAllFrames();
    // Learns how the frames' own times stand to the player's positions:
    // from the first frame of the file, and from where paused seeks land;
    // and how long a frame is, from the frame rate the file tells, else
    // from its first frame.
    void learnFrameTimes(qint64 startUs, qint64 endUs);
    void learnFrameTimesFromSeek(qint64 startUs, qint64 endUs);
    void learnFrameLength();
    // Where the frames lie in their own time: frame n holds the player's
    // places from n frames on, up to the next.
    VideoFrameView::FrameGrid frameGrid() const { return {m_frameTimeUs, m_frameUs}; }
    // The frame of the file that holds a place; -1 while not known.
    qint64 frameOfPlace(double seconds) const { return frameGrid().frameAt(seconds * 1e6 + m_frameTimeUs); }
    // The frame of the file the player last showed; -1 while not known.
    qint64 frameShown() const { return frameGrid().frameOf(m_lastFrameStartUs, m_lastFrameEndUs); }
    // The millisecond that Qt's player is given for a place (it takes no
    // finer): one inside the frame that holds the place, as near the place
    // as may be, and other than avoidMs. Qt's player lands a paused seek on
    // the frame that holds its millisecond, and most frames of 24 and 30
    // fps start between two milliseconds.
    qint64 millisecondOfPlace(double seconds, qint64 avoidMs = -1) const;
    // Gives the Qt player what was asked for meanwhile, one seek at a time.
    void sendWhatWaits();
    void seekNow(double seconds);
    // What had reached the video sink, and what of it the sink had shown,
    // at a moment: just before a call to the Qt player, to tell what came
    // of the call.
    struct Shown {
        quint64 frames = 0;
        quint64 buffers = 0;
    };
    Shown shownSoFar();
    // before: what had been shown when the call went out.
    void startWaitingForFrame(double at, Shown before);
    // Counts what comes from the call to the player from before on, and
    // starts the clocks of the wait for its picture.
    void waitFromCall(Shown before);
    // Finds the video sink in the pipeline, once it is there, and counts
    // the buffers that reach it from then on (see m_buffersToSink).
    void watchVideoSink();
    void forgetSeeks();
    void changeSource(const QUrl& source, bool seekWasUnderWay);
    void giveWaitingSource();
    void loaded();
    // Why Qt's report of a load does not fit the file opened (empty when it
    // does), and the opening again that follows such a report.
    QString loadReportMisfit() const;
    void loadAgain(const QString& misfit);
    void startPriming();
    void finishPriming(bool atEnd);
    bool atEnd() const { return m_status == QMediaPlayer::EndOfMedia; }

    // Owned by this player (its QObject child); the audio output is the Qt
    // player's child.
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QPointer<QWidget> m_view;
    // Where the player sees the frames of a file that has pictures, to
    // know when its seeks land, and hands them to its view; on the frames'
    // thread.
    QVideoSink* m_frames = nullptr;
    // Which of the frames' threads this player's sinks live on.
    static constexpr int kFramesThreads = 8;
    int m_framesThread = 0;
    // The Qt player's GStreamer pipeline (referenced), once it has opened
    // a file: a broken player's pipeline is stopped through it.
    GstElement* m_pipeline = nullptr;
    // The sink pad of the pipeline's video sink (referenced), once found,
    // and the buffers that have reached it (counted on the pipeline's
    // threads), and how many had just before the last seek, pause or rate
    // went out. A buffer that reached the sink and never reached the
    // frames' thread is a picture lost on its way; where none reached it
    // after a flushing seek, the place has no picture (past the end of a
    // picture shorter than its sound).
    GstPad* m_videoSinkPad = nullptr;
    std::shared_ptr<std::atomic<quint64>> m_buffersToSink = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_buffersBefore = 0;
    // What is waited for follows a flushing seek: its picture, if any, is a
    // buffer that reaches the sink after the call. (A pause's picture may be
    // the buffer that was at the sink already, waiting for its time.)
    bool m_waitFollowsFlush = false;
    QString m_file;
    double m_knownDuration = 0.0;
    // As the Qt player last reported them.
    qint64 m_durationMs = 0;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    Life m_life = Life::Closed;
    Request m_asked;
    // While Placing: the place whose frame is waited for.
    double m_placingAt = 0.0;
    // The place last asked for, which a paused player keeps; -1 once the
    // player plays (or has not been asked).
    double m_askedPlace = -1.0;
    bool m_seekOverdue = false;
    int m_framesSinceSeek = 0;
    int m_framesAtTarget = 0;
    // How often the place waited for has been sought again, its picture
    // having shown nothing.
    int m_seeksAgain = 0;
    // Frames the sink has shown (counted on the frames' thread), frames
    // that have arrived here, in the same order, and how many had been
    // shown just before the last seek, pause or source went out: a frame
    // that arrives with a number up to that was decoded before it.
    std::shared_ptr<std::atomic<quint64>> m_framesShown = std::make_shared<std::atomic<quint64>>(0);
    // Where the frames' thread hands pictures to the view (nothing for a
    // player without one), and whether it holds them back meanwhile.
    VideoFrameView::Feed m_feed;
    struct PictureHold;
    std::shared_ptr<PictureHold> m_hold;
    quint64 m_framesArrived = 0;
    quint64 m_framesBefore = 0;
    // The frames carry their own times, which can stand a fixed time after
    // the player's places (the edit list of a file with B-frames puts them
    // a reordering delay after): the time of the first frame of the file,
    // which a file that has loaded shows at its start, as paused seeks
    // confirm or correct it.
    bool m_firstFrameOfSource = false;
    // The place of the seek under way in the player's milliseconds (-1
    // while what is waited for is a pause or a change of rate), and
    // whether it went out before the file showed its first frame.
    qint64 m_seekTargetMs = -1;
    bool m_seekBeforeFirstFrame = false;
    // The place of a paused seek sent while the frames' times were not
    // known (as one asked for while the file loaded), -1 for none: once it
    // has landed, the frame shown is checked (see seekLanded).
    double m_seekPlaceUnknownFrame = -1.0;
    // The times of the last frame the player showed.
    qint64 m_lastFrameStartUs = -1;
    qint64 m_lastFrameEndUs = -1;
    bool m_frameTimeKnown = false;
    qint64 m_frameTimeUs = 0;
    // How long a frame of the file lasts, in microseconds; 0 while not known.
    double m_frameUs = 0.0;
    QTimer m_seekOverdueTimer;
    QTimer m_seekAbandonTimer;
    QTimer m_lostPictureTimer;
    // Since the seek, pause or rate waited for (or its seek again) went out.
    QElapsedTimer m_placingClock;
    // The state last given to the player (or that it took by itself at the
    // end of the media).
    QMediaPlayer::PlaybackState m_playerState = QMediaPlayer::StoppedState;
    // Qt's player stopped at the end of the media by itself and has been
    // neither played nor paused since (a seek leaves it stopped).
    bool m_stoppedAtEnd = false;
    // Openings again of the file, for a report of its load that did not
    // fit it.
    int m_loadsAgain = 0;
    QTimer m_sourceGiveUpTimer;
    QTimer m_primingGiveUpTimer;
    // Openings again since the last one that played on for a while.
    int m_reopenings = 0;
    QTimer m_recoveredTimer;
    qint64 m_playedSinceReopenMs = 0;
    // Openings again at the place where the stream broke, since the last
    // that played on for a while.
    int m_openingsAtPlace = 0;
    // The damage found in the file, from the last place that played up to
    // where the player goes on (none while from is -1), and how far past
    // the last place that played the last opening again went on (0: none
    // since that place played).
    double m_damageFrom = -1.0;
    double m_damageTo = -1.0;
    double m_skipSec = 0.0;
    // The last place the stream played to before it broke, and where the
    // Qt player was last placed after an opening again.
    double m_lastGoodPlace = -1.0;
    double m_reopenedAt = -1.0;
    // Running through damage: where its clock stood when last set, and
    // since when it runs (not valid while it stands). The player's own
    // clock, beside its life: meanwhile the Qt player goes through a life
    // of its own at the end of the damage (placed there, ready, or opening
    // the file again when the stream breaks once more).
    bool m_inDamage = false;
    double m_damagePlace = 0.0;
    QElapsedTimer m_damageClock;
    QTimer m_damageEndTimer;
    // While a playing player's file is opened again: where its clock
    // started, and since when it runs (not valid otherwise).
    double m_recoveryClockFrom = 0.0;
    QElapsedTimer m_recoveryClock;
    // The media has been found to be one that cannot seek.
    bool m_cannotSeek = false;
    QTimer m_seekableWaitTimer;
    int m_volume = 255;
    // The rate asked for, and the one the player has.
    double m_rate = 1.0;
    double m_playerRate = 1.0;
};
