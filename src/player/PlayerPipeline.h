#pragma once

#include "player/FilmTime.h"
#include "player/PictureView.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstClock GstClock;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;
class DecodedFrames;
struct PicturesAhead;
class TransportGaps;

// The GStreamer pipeline of one player, as built: a playbin of the file
// whose pictures are scaled to the view's size (keeping the picture's
// proportions as seen, pixel aspect included) into an appsink that turns
// each into RGB and hands it with its time span to the view, and whose sound goes
// through scaletempo (pitch kept at other rates) and playbin's volume to the
// sound device, or, on a machine without one, to a sink that keeps time by
// the clock and plays nothing. A pipeline of sound alone has no picture
// branch. The pipeline runs on the clock given, with its base times set by
// its player (start time none), and one fixed latency, the same for every
// pipeline, so that pipelines with and without sound stand in step.
// Made, changed and destroyed on the player's thread only.
class PlayerPipeline {
public:
    // Without picturesAhead, its decoder makes no pictures ahead of the one
    // shown (see makePicturesAhead).
    PlayerPipeline(const QString& file, bool showsVideo, PictureView::Feed feed, GstClock* clock,
                   bool picturesAhead = true);
    ~PlayerPipeline();
    PlayerPipeline(const PlayerPipeline&) = delete;
    PlayerPipeline& operator=(const PlayerPipeline&) = delete;

    GstElement* element() const { return mPlaybin; }
    bool isValid() const { return mPlaybin != nullptr; }

    // The one latency of every pipeline: the sound device's buffer fits in it.
    static constexpr qint64 kLatencyNs = 150'000'000;
    // Calls onMessage with each message of the bus on that context (its
    // thread) until the pipeline goes; it returns false to stop.
    void watchBus(GMainContext* context, int (*onMessage)(GstBus*, GstMessage*, void*), void* data);
    // Pauses, waiting a while for the pause to take.
    void pause();
    // A flushing, accurate seek to a place (ns of the film's time, see
    // FilmTime) at the rate, its preroll to hold holdNs (see
    // DecodedFrames::holdPlace), from a paused pipeline: a playing one is paused
    // first, and a state change under way finishes first, unless the seek
    // supersedes one whose preroll is under way (`overAnother`), which it
    // flushes. No picture of a preroll before the seek's flush is shown or
    // counted as the seek's (one the sink was handing over as the seek
    // went out). False when the pipeline refuses it.
    //
    // GStreamer (1.22) posts one "async done" for seeks sent before the
    // preroll of the first had ended, numbered after none of them: only
    // the pipeline's state (see hasSettled) tells that the last has landed.
    //
    // `readToNs` (film time; -1 for none) ends the segment there: the
    // demuxer reads no frame that starts after it (in a film of keyframes
    // apart, none after the next keyframe), so that the seek's own reading,
    // which otherwise runs on a second of film or so past the place (its
    // queues and the decoder's threads filled), stops at the place.
    bool seek(qint64 placeNs, double rate, qint64 holdNs, bool overAnother = false, qint64 readToNs = -1);
    // How many seeks have been sent. An end of the stream tells how many
    // had been sent when it was posted (see seeksBefore): one left on the
    // bus from before the last seek is of a run that is over.
    quint32 seeksSent() const { return mSeeks.load(); }
    // The last seek ended its segment at its place (see seek): the pipeline
    // neither steps nor plays on from there.
    bool endsAtPlace() const { return mEndsAtPlace; }
    // For a message of the pipeline's bus: how many seeks had been sent
    // when it was posted (ends of the stream only; 0 for any other).
    static quint32 seeksBefore(GstMessage* message);
    // Whether the pipeline has come to its state, with no preroll under
    // way: a seek or a step has landed once this holds after it was sent.
    // The bus's "async done" only tells when to look: the one of a state
    // change that ended just before a seek can reach the bus after the
    // seek went out, and GStreamer numbers it after neither.
    bool hasSettled() const;

    // Whether the pictures a preroll brings are shown (they are, from the
    // start). A player that joins a running time line after its stream
    // broke shows none: its pictures come when their time does, and its
    // load's, of the film's start, never.
    void showPrerolls(bool show);
    bool showsPrerolls() const;

    // Calls played (on a streaming thread) with the own span (ns of the
    // film's time) of each picture played, as it is handed to the view.
    // Set before the pipeline runs.
    void onPlayed(std::function<void(qint64 startNs, qint64 endNs)> played);
    // Calls making with true when the pipeline sets out to make the
    // pictures after the one it shows ahead of its sink (see
    // makePicturesAhead), and with false (on a streaming thread) once they
    // are made, or the stream has ended, or a seek holds them back. Set
    // before the pipeline runs.
    void onMakingAhead(std::function<void(bool making)> making);
    // Lets the decoder make the pictures after the one the pipeline stands
    // on, once the player stands there; each seek holds it to that one
    // picture again until then.
    void makePicturesAhead();
    // The decoder has made a picture since the pipeline was built (told
    // only of a pipeline that makes pictures ahead).
    bool hasMadePicture() const;
    // The file, loaded, has pictures that the pipeline shows.
    bool hasVideo() const;

    // A seek that landed too late to decode the frame of its place goes
    // further back from now on; false when it cannot (see
    // FilmTime::goFurtherBack).
    bool seekFurtherBack();
    // How far further back than the demuxer needs its seeks go.
    FilmTime::LateBack lateBack() const;
    void setLateBack(FilmTime::LateBack back);
    // The keyframes of the film's picture stream (ns of its stream time),
    // as a scan of the file found them.
    void knowKeyframes(const std::vector<qint64>& timesNs);
    // Whether its seeks want the keyframes known (see FilmTime).
    bool wantsKeyframes() const;

    // Steps a paused pipeline's pictures that many frames on; the picture
    // sink prerolls again, and its end comes as a seek's does.
    bool step(int frames);
    // The newest move made (see PictureView::Picture): its seek, step or
    // pause, or its load; the pictures that move brings carry it.
    quint64 newestMove() const { return mMove; }

    // Runs on that clock from the next start.
    void useClock(GstClock* clock);
    // Pictures follow the view's new size from the next frame on.
    void fitTo(QSize viewSize);
    // 0 to 255, linear.
    void setVolume(int volume);
    // The audio stream heard, by its place among the file's audio streams
    // (-1 for the file's default): taken as the streams appear, before the
    // pipeline prerolls. Switching streams of a prerolled pipeline can
    // lock it up (the new stream waits on the sink's preroll while holding
    // the selector a flush must pass), so a later choice needs the file
    // opened anew. A choice made while the file loads is taken by the
    // streams still to appear; currentAudioStream() tells whether the
    // pipeline took it.
    void chooseAudioStream(int audioTrack);
    int currentAudioStream() const;
    int audioStreams() const;
    // The film's length as the pipeline knows it; -1 when it does not, or
    // only guesses it (see FilmTime::guessesLength).
    double queryDuration() const;

    // The video frames given to the decoder since the last flush, and the
    // place a preroll must hold (see DecodedFrames).
    DecodedFrames& frames() const { return *mFrames; }

    // Logs an error (or a warning) message of a pipeline playing the file;
    // the error's text for the user.
    static QString reportError(GstMessage* message, const QString& file);
    static void reportWarning(GstMessage* message, const QString& file);

    // Whether a sound device can be reached: chosen once a process, without
    // opening one.
    static bool hasSoundDevice();

    // Where the picture sink hands its pictures (the sink owns it).
    struct Target;

private:
    struct Fit;
    // Declared first: they outlive the pipeline, whose threads use them.
    std::unique_ptr<FilmTime> mTime;
    std::unique_ptr<DecodedFrames> mFrames;
    std::unique_ptr<TransportGaps> mGaps;
    std::unique_ptr<PicturesAhead> mAhead;

    GstElement* mPlaybin = nullptr;
    GSource* mBusWatch = nullptr;
    Fit* mFit = nullptr;
    // Owned by the picture sink, which lives as long as the pipeline.
    Target* mTarget = nullptr;
    std::atomic<int> mWantedAudio{-1};
    std::atomic<quint32> mSeeks{0};
    bool mEndsAtPlace = false;
    quint64 mMove = 0;
    bool mWatchesAudio = false;
};
