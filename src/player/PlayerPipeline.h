#pragma once

#include "player/PictureView.h"

#include <QSize>
#include <QString>

typedef struct _GstElement GstElement;
typedef struct _GstClock GstClock;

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
    PlayerPipeline(const QString& file, bool showsVideo, PictureView::Feed feed, GstClock* clock);
    ~PlayerPipeline();
    PlayerPipeline(const PlayerPipeline&) = delete;
    PlayerPipeline& operator=(const PlayerPipeline&) = delete;

    GstElement* element() const { return mPlaybin; }
    bool isValid() const { return mPlaybin != nullptr; }

    // The one latency of every pipeline: the sound device's buffer fits in it.
    static constexpr qint64 kLatencyNs = 150'000'000;
    // Runs on that clock from the next start.
    void useClock(GstClock* clock);
    // Pictures follow the view's new size from the next frame on.
    void fitTo(QSize viewSize);
    // 0 to 255, linear.
    void setVolume(int volume);
    // The audio stream heard, by its place among the file's audio streams;
    // false when the file does not have that many (yet).
    bool selectAudioStream(int audioTrack);
    int currentAudioStream() const;
    // The file's duration as the pipeline knows it; -1 when it does not.
    double queryDuration() const;

    // Whether a sound device can be reached: chosen once a process, without
    // opening one.
    static bool hasSoundDevice();

private:
    struct Fit;
    GstElement* mPlaybin = nullptr;
    Fit* mFit = nullptr;
};
