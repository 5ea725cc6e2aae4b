#include "player/PlayerPipeline.h"

#include "player/DecodedFrames.h"
#include "player/FilmTime.h"
#include "player/PictureImages.h"
#include "player/TransportGaps.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
namespace {
// playbin's flags (GstPlayFlags, not in a public header).
constexpr int kFlagVideo = 0x1;
constexpr int kFlagAudio = 0x2;
constexpr int kFlagSoftVolume = 0x10;
constexpr int kFlagNativeVideo = 0x40;

// Without a view size yet, pictures are made at the film's own size, but
// never wider than this.
constexpr int kWidestUnsized = 1920;

} // namespace

// Where the appsink's pictures go: the view, and the decoder's frames that
// tell whether a preroll picture is the one of the place held; and what
// turns them, the streaming thread's own (appsink hands over one picture
// at a time).
struct PlayerPipeline::Target {
    PictureView::Feed feed;
    DecodedFrames* frames;
    const FilmTime* time;
    std::atomic<bool> showsPrerolls{true};
    // Which move (see PictureView::Picture) each picture is of. The stream
    // reaching the sink is of the seek whose flush reached it last (or of
    // the load); its pictures are of that seek, or of a step or pause made
    // since (standMove), whichever is newer. A seek's flush reaches the sink
    // while the seek is being sent (the demuxers flush on the thread that
    // sends it, and the sink takes the flush's end once it has handed over
    // what it was handing): a picture handed over as the seek went out is of
    // the stand it flushes, and is never taken for the seek's (the view
    // shows a preroll of the landed move alone, and DecodedFrames::admits
    // refuses one older than the place held).
    std::atomic<quint64> streamMove;
    std::atomic<quint64> standMove{0};
    // The move of the seek being sent (or of the last sent).
    std::atomic<quint64> newestSeek;
    YCbCrToRgb convert{};
    ImagePool images{};
    // Told of each picture played, with its own span (ns of the film's
    // time); set before the pipeline runs.
    std::function<void(qint64, qint64)> played;

    Target(PictureView::Feed f, DecodedFrames* d, const FilmTime* t, quint64 load)
        : feed(std::move(f)), frames(d), time(t), streamMove(load), newestSeek(load) {}

    // On the thread that pushes the flush's end to the sink.
    void flushed() { streamMove = newestSeek.load(); }
    // The move of a picture now at the sink.
    quint64 moveOfPicture() const { return std::max(streamMove.load(), standMove.load()); }
};

namespace {
using SinkTarget = PlayerPipeline::Target;

// The picture of a sample, turned out of its buffer, with its frame's own
// time span in the film's own time (the stream time of its segment from the
// film's origin, as the decoder's frames tell it); startNs is the start the
// sample was given with, in ns (-1 when unknown).
PictureView::Picture pictureOf(GstSample* sample, SinkTarget& target, qint64& startNs) {
    const DecodedFrames& frames = *target.frames;
    PictureView::Picture picture;
    startNs = -1;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
        return picture;
    const GstSegment* segment = gst_sample_get_segment(sample);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        const guint64 stream = segment ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts) : pts;
        if (GST_CLOCK_TIME_IS_VALID(stream))
            startNs = std::max<qint64>(0, FilmTime::onBeat(target.time->toFilm(static_cast<qint64>(stream)),
                                                           GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)));
    }
    const bool timed = GST_BUFFER_DURATION_IS_VALID(buffer);
    const qint64 lengthNs = timed ? qint64(GST_BUFFER_DURATION(buffer)) : 0;
    if (startNs >= 0) {
        qint64 ownStart = startNs;
        qint64 ownEnd = startNs + lengthNs;
        // A sliver of a frame at a place where another frame starts: an
        // accurate seek there cut the frame before to the place, where its
        // container span (its start rounded to the millisecond, its length
        // a whole frame) reaches on a little. It is that earlier frame,
        // which ends there.
        const qint64 before = timed && lengthNs > 0 && lengthNs <= FilmTime::kContainerTickNs / 2 + 100'000 &&
                                      frames.startsAt(startNs)
                                  ? frames.before(startNs)
                                  : -1;
        if (before >= 0) {
            ownStart = before;
            ownEnd = startNs;
        } else {
            frames.ownSpan(ownStart, ownEnd);
        }
        picture.startUs = ownStart / 1000;
        picture.durationUs = (ownEnd - ownStart) / 1000;
        picture.startNs = ownStart;
        // An end no duration and no later frame tells is not known.
        picture.endNs = (timed || ownEnd > ownStart) ? ownEnd : -1;
    } else {
        picture.durationUs = lengthNs / 1000;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return picture;
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    target.convert.prepare(info.colorimetry);
    QImage& image = target.images.take(QSize(width, height));
    const auto* luma = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const auto* cb = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1));
    const auto* cr = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2));
    const int lumaStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const int cbStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1);
    const int crStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2);
    uchar* out = image.bits();
    const qsizetype outStride = image.bytesPerLine();
    for (int y = 0; y < height; ++y)
        target.convert.row(luma + qsizetype(y) * lumaStride, cb + qsizetype(y / 2) * cbStride,
                           cr + qsizetype(y / 2) * crStride, reinterpret_cast<QRgb*>(out + y * outStride), width);
    gst_video_frame_unmap(&frame);
    picture.image = image;
    return picture;
}

GstFlowReturn takePreroll(GstAppSink* sink, gpointer data) {
    auto* target = static_cast<SinkTarget*>(data);
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        const quint64 move = target->moveOfPicture();
        qint64 startNs = -1;
        PictureView::Picture picture = pictureOf(sample, *target, startNs);
        picture.move = move;
        picture.prerolled = true;
        gst_sample_unref(sample);
        // A picture past the place held, where an earlier frame holds the
        // place, is not shown: the player seeks to that frame next.
        if (startNs < 0 || target->frames->admits(picture.startNs, picture.endNs, move)) {
            // To the nanosecond: steps count frames by their length, which
            // whole microseconds would make up to 2 us off.
            if (picture.startNs >= 0)
                target->frames->prerolled(picture.startNs, picture.endNs >= 0 ? picture.endNs
                                                                              : picture.startNs + picture.durationUs * 1000);
            if (target->showsPrerolls)
                target->feed.present(std::move(picture));
        }
    }
    return GST_FLOW_OK;
}

GstFlowReturn takeSample(GstAppSink* sink, gpointer data) {
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        qint64 startNs = -1;
        auto* target = static_cast<SinkTarget*>(data);
        const quint64 move = target->moveOfPicture();
        PictureView::Picture picture = pictureOf(sample, *target, startNs);
        picture.move = move;
        gst_sample_unref(sample);
        if (target->played && picture.startNs >= 0)
            target->played(picture.startNs, picture.endNs);
        target->feed.present(std::move(picture));
    }
    return GST_FLOW_OK;
}

// A late picture makes the picture sink ask upstream for fewer frames (a
// QoS event with how late it was). A video decoder skips twice the
// lateness past the frame (GStreamer's usual estimate of the next frame it
// can make in time): after a moment in which the machine held the pipeline
// back, or a start a little late, the picture stood on its last frame for
// as long again as it had been late (0.4 s held back, 0.45 s more standing),
// although the decoder could have shown the clock's frame as soon as it ran
// again. The decoder is told half the lateness, so that it skips to the
// clock's frame and the next; a decoder still late after that is told again.
// The converters between the decoder and the sink see the sink's own events.
struct LateFrames {
    static GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_QOS)
            return GST_PAD_PROBE_OK;
        GstQOSType type;
        gdouble proportion;
        GstClockTimeDiff diff;
        GstClockTime timestamp;
        gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
        if (diff <= 0 || type == GST_QOS_TYPE_THROTTLE)
            return GST_PAD_PROBE_OK;
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_qos(type, proportion, diff / 2, timestamp);
        gst_event_unref(event);
        return GST_PAD_PROBE_OK;
    }
};

// A film sought loosely tells a landing too late for its place by the
// decoder making no picture of the frames before the next keyframe:
// pictures made up without their references would pass for the place's.
// That is so from each seek's flush (and the load) until the decoder's
// first picture after it, which is of a keyframe or of the frames it
// refers to; from then on every frame has its references, and the decoder
// shows what it makes, as for any film. (A frame it could not make whole
// while playing on comes of damage; a gap in a transport stream is met
// before the decoder, see TransportGaps.)
struct CorruptAtLanding {
    GstElement* decoder;
    std::atomic<bool> landing{true};

    static void watch(GstElement* decoder) {
        g_object_set(decoder, "output-corrupt", FALSE, nullptr);
        auto* self = new CorruptAtLanding{decoder};
        GstPad* sink = gst_element_get_static_pad(decoder, "sink");
        GstPad* src = gst_element_get_static_pad(decoder, "src");
        if (!sink || !src) {
            delete self;
        } else {
            gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_FLUSH, &CorruptAtLanding::onFlush, self,
                              nullptr);
            gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, &CorruptAtLanding::onPicture, self,
                              [](gpointer data) { delete static_cast<CorruptAtLanding*>(data); });
        }
        if (sink)
            gst_object_unref(sink);
        if (src)
            gst_object_unref(src);
    }
    static GstPadProbeReturn onFlush(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<CorruptAtLanding*>(data);
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP &&
            !self->landing.exchange(true))
            g_object_set(self->decoder, "output-corrupt", FALSE, nullptr);
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onPicture(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<CorruptAtLanding*>(data);
        if (self->landing.exchange(false))
            g_object_set(self->decoder, "output-corrupt", TRUE, nullptr);
        return GST_PAD_PROBE_OK;
    }
};

} // namespace

// The decoder makes the pictures after the one shown ahead of the sink, a
// dozen of them, while the player stands and while the sink waits for a
// picture's time. Made only as the sink takes each one, a start would have
// the picture it stands on and the few the decoder holds, then wait for a
// decoder started cold, whose pictures on a busy machine all come too late
// and are dropped, the picture standing while the clock runs on (up to a
// second, when GStreamer's sink shows one anyway); a hold of the decoder
// while playing would cost pictures the same way.
//
// While the pipeline prerolls (its load, a seek) the queue is held to one
// picture, and it is let on to its dozen only once the player stands on
// the place: a preroll then reads the film hardly further than without it,
// so damage a little further on is met while the player stands before it
// (or plays into it), not on its way to the place, where it would count as
// a place that cannot be reached. The player is told when the queue is let
// on to make them, and when they are all made (the queue is full, or holds
// the stream's end): it counts as ready to start only then.
struct PicturesAhead {
    static constexpr guint kAhead = 12;

    std::function<void(bool)> making;
    GstElement* queue = nullptr;
    // A picture has come from the decoder since the pipeline was built.
    std::atomic<bool> pictureMade{false};

    std::mutex mutex;
    bool letOn = false;
    // Since the last flush, a picture has come to the queue, and the
    // stream's end (or the end a break leaves): a stream that brings no
    // picture (one this machine cannot decode) or whose end has come makes
    // none ahead.
    bool pictureCame = false;
    bool ended = false;
    bool underWay = false;

    ~PicturesAhead() {
        if (queue)
            gst_object_unref(queue);
    }
    // With the mutex held.
    void tell(bool makingNow) {
        if (std::exchange(underWay, makingNow) != makingNow && making)
            making(makingNow);
    }
    void hold() {
        {
            std::lock_guard lock(mutex);
            letOn = false;
            tell(false);
        }
        if (queue)
            g_object_set(queue, "max-size-buffers", 1u, nullptr);
    }
    void makeAhead() {
        {
            std::lock_guard lock(mutex);
            if (letOn || !queue)
                return;
            letOn = true;
            tell(pictureCame && !ended);
        }
        g_object_set(queue, "max-size-buffers", kAhead, nullptr);
    }
    static void watch(GstElement* queue, PicturesAhead* self) {
        self->queue = GST_ELEMENT(gst_object_ref(queue));
        g_signal_connect(queue, "overrun", G_CALLBACK(+[](GstElement*, gpointer data) {
                             auto* ahead = static_cast<PicturesAhead*>(data);
                             std::lock_guard lock(ahead->mutex);
                             if (ahead->letOn)
                                 ahead->tell(false);
                         }),
                         self);
        GstPad* pad = gst_element_get_static_pad(queue, "sink");
        gst_pad_add_probe(
            pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
            +[](GstPad*, GstPadProbeInfo* info, gpointer data) {
                auto* ahead = static_cast<PicturesAhead*>(data);
                if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
                    ahead->pictureMade = true;
                    std::lock_guard lock(ahead->mutex);
                    ahead->pictureCame = true;
                } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info)) {
                    std::lock_guard lock(ahead->mutex);
                    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
                        ahead->pictureCame = false;
                        ahead->ended = false;
                    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
                        ahead->ended = true;
                        ahead->tell(false);
                    }
                }
                return GST_PAD_PROBE_OK;
            },
            self, nullptr);
        gst_object_unref(pad);
    }
};

namespace {
// The one watch of the video decoders the pipeline plugs: each decoder's
// frames are counted (see DecodedFrames) and the lateness told to it is
// softened (see LateFrames).
void watchVideoDecoder(GstElement*, GstElement*, GstElement* element, gpointer frames) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!klass || !std::strstr(klass, "Decoder") || !std::strstr(klass, "Video"))
        return;
    static_cast<DecodedFrames*>(frames)->watchDecoder(element);
    if (!static_cast<DecodedFrames*>(frames)->time().seeksAccurately() &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "output-corrupt"))
        CorruptAtLanding::watch(element);
    if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &LateFrames::onEvent, nullptr, nullptr);
        gst_object_unref(pad);
    }
}

// Moves are numbered across the process, so that the pictures of a view's
// next pipeline (a file opened anew) come after those of the one before.
quint64 newMove() {
    static std::atomic<quint64> moves{0};
    return ++moves;
}

GQuark seeksQuark() {
    static const GQuark quark = g_quark_from_static_string("vardelos-seeks-before");
    return quark;
}

void dropTarget(gpointer data) {
    delete static_cast<SinkTarget*>(data);
}

// The test hook: a pipeline description for the sound (as "wavenc ! filesink
// location=..."), so that a test can hear what the player plays. Each %n in
// it is a number of its own for each pipeline made in the process, so that
// a window's players (and each file they open) write apart.
GstElement* makeAudioSink() {
    QByteArray hook = qgetenv("VARDELOS_PLAYER_AUDIO_SINK");
    if (!hook.isEmpty()) {
        static std::atomic<int> made{0};
        hook.replace("%n", QByteArray::number(++made));
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(hook.constData(), TRUE, &error);
        if (error) {
            qWarning("The player's audio sink \"%s\" cannot be made: %s", hook.constData(), error->message);
            g_error_free(error);
        }
        if (bin)
            return bin;
    }
    if (PlayerPipeline::hasSoundDevice())
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr))
            return sink;
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

GstElement* makeAudioFilter() {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description("audioconvert ! scaletempo ! audioconvert", TRUE, &error);
    if (error) {
        qWarning("The player cannot keep the pitch at other rates: %s", error->message);
        g_error_free(error);
    }
    return bin;
}
} // namespace

// Fits the pictures to the view: the input's caps (size and pixel aspect)
// come from the streaming thread, the view's size from the player's thread.
struct PlayerPipeline::Fit {
    std::mutex mutex;
    GstElement* filter = nullptr;
    QSize view;
    int width = 0;
    int height = 0;
    int parN = 1;
    int parD = 1;

    // The size the pictures take: as wide as they are seen, as large as fits
    // the view (the side that does not fill it rounded down to whole
    // pixels, as Qt fits a size).
    void apply() {
        if (width <= 0 || height <= 0)
            return;
        const QSize seen(std::max(1, int(std::lround(double(width) * parN / parD))), height);
        QSize box = view;
        if (box.width() < 16 || box.height() < 16)
            box = QSize(std::min(kWidestUnsized, seen.width()), seen.height());
        const QSize fitted = seen.scaled(box, Qt::KeepAspectRatio);
        const int w = std::max(2, fitted.width());
        const int h = std::max(2, fitted.height());
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, w,
                                            "height", G_TYPE_INT, h, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                                            nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }

    static GstPadProbeReturn onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
            return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        auto* fit = static_cast<Fit*>(data);
        std::lock_guard lock(fit->mutex);
        gst_structure_get_int(s, "width", &fit->width);
        gst_structure_get_int(s, "height", &fit->height);
        if (!gst_structure_get_fraction(s, "pixel-aspect-ratio", &fit->parN, &fit->parD) || fit->parN <= 0 ||
            fit->parD <= 0)
            fit->parN = fit->parD = 1;
        fit->apply();
        return GST_PAD_PROBE_OK;
    }
};

PlayerPipeline::PlayerPipeline(const QString& file, bool showsVideo, PictureView::Feed feed, GstClock* clock,
                               bool picturesAhead)
    : mTime(std::make_unique<FilmTime>()), mFrames(std::make_unique<DecodedFrames>(*mTime)),
      mGaps(std::make_unique<TransportGaps>()), mAhead(std::make_unique<PicturesAhead>()) {
    mPlaybin = gst_element_factory_make("playbin", nullptr);
    if (!mPlaybin) {
        qWarning("GStreamer's playbin is missing: no file can be played");
        return;
    }
    gst_object_ref_sink(mPlaybin);
    mTime->watch(mPlaybin);
    // Before the decoders' other watch: the frames it drops are never
    // given to the decoder.
    mGaps->watch(mPlaybin);
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded();
    int flags = kFlagAudio | kFlagSoftVolume;
    if (showsVideo) {
        flags |= kFlagVideo | kFlagNativeVideo;
        GError* error = nullptr;
        GstElement* video = gst_parse_bin_from_description(
            // Scaled down first and converted after: converting a full-size
            // picture costs its streaming thread several times more, enough
            // to fall behind the clock on a busy machine.
            //
            // The pictures after the one shown are made ahead (see
            // PicturesAhead), at the view's size, so that they weigh little.
            picturesAhead ? "videoscale name=scale ! videoconvert ! capsfilter name=fit ! "
                            "queue name=ahead max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! "
                            "appsink name=pictures"
                          : "videoscale name=scale ! videoconvert ! capsfilter name=fit ! appsink name=pictures",
            TRUE, &error);
        if (error) {
            qWarning("The player cannot show pictures: %s", error->message);
            g_error_free(error);
        }
        if (video) {
            mFit = new Fit;
            mFit->filter = gst_bin_get_by_name(GST_BIN(video), "fit");
            GstElement* scale = gst_bin_get_by_name(GST_BIN(video), "scale");
            GstPad* pad = gst_element_get_static_pad(scale, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &Fit::onCaps, mFit, nullptr);
            gst_object_unref(pad);
            gst_object_unref(scale);
            if (GstElement* queue = gst_bin_get_by_name(GST_BIN(video), "ahead")) {
                PicturesAhead::watch(queue, mAhead.get());
                gst_object_unref(queue);
            }
            GstElement* sink = gst_bin_get_by_name(GST_BIN(video), "pictures");
            GstAppSinkCallbacks callbacks{};
            callbacks.new_preroll = takePreroll;
            callbacks.new_sample = takeSample;
            mMove = newMove();
            mTarget = new Target(feed, mFrames.get(), mTime.get(), mMove);
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, mTarget, dropTarget);
            // The flush of a seek reaches the sink's pad once the sink has
            // handed over what it was handing (the pad's stream lock is
            // taken before its probes run): from then on its pictures are
            // of that seek.
            if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
                gst_pad_add_probe(
                    pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH,
                    +[](GstPad*, GstPadProbeInfo* info, gpointer target) {
                        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                        if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
                            static_cast<SinkTarget*>(target)->flushed();
                        return GST_PAD_PROBE_OK;
                    },
                    mTarget, nullptr);
                gst_object_unref(pad);
            }
            g_object_set(sink, "max-buffers", 2u, "drop", FALSE, "qos", TRUE, "max-lateness", gint64(20000000), nullptr);
            gst_object_unref(sink);
            fitTo(feed.size());
            g_object_set(mPlaybin, "video-sink", video, nullptr);
            g_signal_connect(mPlaybin, "deep-element-added", G_CALLBACK(watchVideoDecoder), mFrames.get());
        }
    }
    g_object_set(mPlaybin, "uri", uri.constData(), "flags", flags, "audio-sink", makeAudioSink(), nullptr);
    if (GstElement* filter = makeAudioFilter())
        g_object_set(mPlaybin, "audio-filter", filter, nullptr);
    // Base times are the player's: the pipeline never sets its own.
    gst_element_set_start_time(mPlaybin, GST_CLOCK_TIME_NONE);
    gst_pipeline_set_latency(GST_PIPELINE(mPlaybin), kLatencyNs);
    useClock(clock);
}

PlayerPipeline::~PlayerPipeline() {
    if (mBusWatch) {
        g_source_destroy(mBusWatch);
        g_source_unref(mBusWatch);
    }
    if (mPlaybin) {
        gst_element_set_state(mPlaybin, GST_STATE_NULL);
        // The stamps of its messages stop with this pipeline.
        GstBus* bus = gst_element_get_bus(mPlaybin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(mPlaybin);
    }
    if (mFit) {
        gst_object_unref(mFit->filter);
        delete mFit;
    }
}

quint32 PlayerPipeline::seeksBefore(GstMessage* message) {
    const gpointer stamp = gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(message), seeksQuark());
    return stamp ? GPOINTER_TO_UINT(stamp) - 1 : 0;
}

void PlayerPipeline::watchBus(GMainContext* context, int (*onMessage)(GstBus*, GstMessage*, void*), void* data) {
    GstBus* bus = gst_element_get_bus(mPlaybin);
    // Each end of the stream is stamped, on the thread that posts it, with
    // how many seeks had been sent by then.
    gst_bus_set_sync_handler(
        bus,
        +[](GstBus*, GstMessage* message, gpointer self) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
                gst_mini_object_set_qdata(
                    GST_MINI_OBJECT_CAST(message), seeksQuark(),
                    GUINT_TO_POINTER(static_cast<PlayerPipeline*>(self)->mSeeks.load() + 1), nullptr);
            return GST_BUS_PASS;
        },
        this, nullptr);
    mBusWatch = gst_bus_create_watch(bus);
    g_source_set_callback(mBusWatch, G_SOURCE_FUNC(onMessage), data, nullptr);
    g_source_attach(mBusWatch, context);
    gst_object_unref(bus);
}

void PlayerPipeline::pause() {
    // The frame the pause prerolls (the one after the last played) is a
    // move of its own, shown only should the player stand on it.
    if (mTarget)
        mTarget->standMove = mMove = newMove();
    gst_element_set_state(mPlaybin, GST_STATE_PAUSED);
    gst_element_get_state(mPlaybin, nullptr, nullptr, GST_SECOND);
}

bool PlayerPipeline::seek(qint64 placeNs, double rate, qint64 holdNs, bool overAnother, qint64 readToNs) {
    if (GST_STATE(mPlaybin) == GST_STATE_PLAYING || GST_STATE_PENDING(mPlaybin) == GST_STATE_PLAYING)
        gst_element_set_state(mPlaybin, GST_STATE_PAUSED);
    // A pause (or preroll) still under way on a busy machine ends first;
    // the preroll of a seek superseded is flushed instead.
    if (!overAnother)
        gst_element_get_state(mPlaybin, nullptr, nullptr, 5 * GST_SECOND);
    const int accurate = mTime->seeksAccurately() ? GST_SEEK_FLAG_ACCURATE : 0;
    const qint64 start = mTime->seekTarget(std::max<qint64>(0, placeNs));
    const qint64 stop = readToNs >= 0 && rate > 0.0 ? std::max(start, readToNs + mTime->originNs()) : -1;
    GstEvent* event = gst_event_new_seek(rate, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | accurate),
                                         GST_SEEK_TYPE_SET, static_cast<guint64>(start),
                                         // (The end a seek before set is cleared.)
                                         stop >= 0 || mEndsAtPlace ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                         stop >= 0 ? static_cast<guint64>(stop) : GST_CLOCK_TIME_NONE);
    ++mSeeks;
    // The place is held from here on, not before the pause above: the
    // picture that pause prerolled is of the run it stopped (a seek onto a
    // running clock lands close to where that run was, and a frame it had
    // reached past the place would pass for the seek's).
    const quint64 before = mMove;
    if (mTarget) {
        mMove = newMove();
        mTarget->newestSeek = mMove;
    }
    mFrames->holdPlace(holdNs, mMove);
    mAhead->hold();
    const bool sent = gst_element_send_event(mPlaybin, event);
    if (sent)
        mEndsAtPlace = stop >= 0;
    if (!sent && mTarget) {
        mMove = before;
        mTarget->newestSeek = mTarget->streamMove.load();
        mFrames->holdPlace(holdNs, before);
    }
    return sent;
}

void PlayerPipeline::onMakingAhead(std::function<void(bool)> making) {
    mAhead->making = std::move(making);
}

void PlayerPipeline::makePicturesAhead() {
    mAhead->makeAhead();
}

bool PlayerPipeline::hasMadePicture() const {
    return mAhead->pictureMade;
}

void PlayerPipeline::onPlayed(std::function<void(qint64, qint64)> played) {
    if (mTarget)
        mTarget->played = std::move(played);
}

bool PlayerPipeline::hasVideo() const {
    gint streams = 0;
    g_object_get(mPlaybin, "n-video", &streams, nullptr);
    return mTarget && streams > 0;
}

void PlayerPipeline::showPrerolls(bool show) {
    if (mTarget)
        mTarget->showsPrerolls = show;
}

bool PlayerPipeline::showsPrerolls() const {
    return !mTarget || mTarget->showsPrerolls;
}

bool PlayerPipeline::seekFurtherBack() {
    return hasVideo() && mTime->goFurtherBack();
}

void PlayerPipeline::knowKeyframes(const std::vector<qint64>& timesNs) {
    if (!timesNs.empty())
        mTime->knowKeyframes(timesNs);
}

FilmTime::LateBack PlayerPipeline::lateBack() const {
    return mTime->lateBack();
}

void PlayerPipeline::setLateBack(FilmTime::LateBack back) {
    mTime->setLateBack(back);
}

bool PlayerPipeline::wantsKeyframes() const {
    return mTime->skipsToKeyframes();
}

bool PlayerPipeline::step(int frames) {
    gst_element_get_state(mPlaybin, nullptr, nullptr, 5 * GST_SECOND);
    // The sink prerolls the step's frame within the stream it stands in.
    if (mTarget)
        mTarget->standMove = mMove = newMove();
    return gst_element_send_event(mPlaybin, gst_event_new_step(GST_FORMAT_BUFFERS, frames, 1.0, TRUE, FALSE));
}

bool PlayerPipeline::hasSettled() const {
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result = gst_element_get_state(mPlaybin, &state, &pending, 0);
    return (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL) &&
           pending == GST_STATE_VOID_PENDING;
}

void PlayerPipeline::useClock(GstClock* clock) {
    if (mPlaybin && clock)
        gst_pipeline_use_clock(GST_PIPELINE(mPlaybin), clock);
}

void PlayerPipeline::fitTo(QSize viewSize) {
    if (!mFit)
        return;
    std::lock_guard lock(mFit->mutex);
    mFit->view = viewSize;
    mFit->apply();
}

void PlayerPipeline::setVolume(int volume) {
    if (mPlaybin)
        g_object_set(mPlaybin, "volume", std::clamp(volume, 0, 255) / 255.0, nullptr);
}

void PlayerPipeline::chooseAudioStream(int audioTrack) {
    mWantedAudio = audioTrack;
    if (!mPlaybin || mWatchesAudio)
        return;
    mWatchesAudio = true;
    // Called on a streaming thread as each audio stream is linked, before
    // any of their data flows on.
    const auto onAudioChanged = +[](GstElement* playbin, gpointer self) {
        const int wanted = static_cast<PlayerPipeline*>(self)->mWantedAudio.load();
        gint streams = 0;
        gint current = -1;
        g_object_get(playbin, "n-audio", &streams, "current-audio", &current, nullptr);
        if (wanted >= 0 && wanted < streams && wanted != current)
            g_object_set(playbin, "current-audio", wanted, nullptr);
    };
    g_signal_connect(mPlaybin, "audio-changed", G_CALLBACK(onAudioChanged), this);
}

int PlayerPipeline::currentAudioStream() const {
    gint current = -1;
    g_object_get(mPlaybin, "current-audio", &current, nullptr);
    return current;
}

int PlayerPipeline::audioStreams() const {
    gint streams = 0;
    g_object_get(mPlaybin, "n-audio", &streams, nullptr);
    return streams;
}

double PlayerPipeline::queryDuration() const {
    gint64 duration = -1;
    if (!mPlaybin || mTime->guessesLength() || !gst_element_query_duration(mPlaybin, GST_FORMAT_TIME, &duration) ||
        duration <= mTime->originNs())
        return -1.0;
    return (duration - mTime->originNs()) / 1e9;
}

QString PlayerPipeline::reportError(GstMessage* message, const QString& file) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    qWarning("The player's pipeline for \"%s\" reports an error from %s: %s (%s)", qUtf8Printable(file),
             GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "", debug ? debug : "");
    const QString text = QString::fromUtf8(error ? error->message : "unknown error");
    g_clear_error(&error);
    g_free(debug);
    return text;
}

void PlayerPipeline::reportWarning(GstMessage* message, const QString& file) {
    GError* error = nullptr;
    gst_message_parse_warning(message, &error, nullptr);
    qWarning("The player's pipeline for \"%s\" warns: %s", qUtf8Printable(file), error ? error->message : "");
    g_clear_error(&error);
}

bool PlayerPipeline::hasSoundDevice() {
    static const bool has = [] {
        if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() &&
            (QFileInfo::exists(runtime + "/pulse/native") || QFileInfo::exists(runtime + "/pipewire-0")))
            return true;
        return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty();
    }();
    return has;
}
