#include "mainwindow/frame/VideoFrameView.h"

#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

struct VideoFrameView::Feed::State {
    QMutex mutex;
    // Null once the view is gone: nothing more reaches it.
    VideoFrameView* view = nullptr;
    QVideoFrame waiting;
    bool hasWaiting = false;
    // The generation the waiting frame was handed over in.
    quint64 waitingGeneration = 0;
    // The frame last handed over, turned (again) when the view changes size.
    QVideoFrame last;
    bool working = false;
    QSize target;
    double pixelAspect = 1.0;
    // Raised by clear(): pictures of frames from before are dropped.
    quint64 generation = 0;
    // The newest picture not yet taken by the view, and whether the view
    // has been told of it: a busy GUI thread takes only the newest, once.
    QImage ready;
    quint64 readyGeneration = 0;
    qint64 readyStartUs = -1;
    qint64 readyEndUs = -1;
    bool readyPosted = false;
    // The last pictures made, with the times of their frames, newest last.
    struct Recent {
        qint64 startUs = -1;
        qint64 endUs = -1;
        QImage picture;
    };
    std::deque<Recent> recent;
    // While not -1, only pictures of this frame of the grid are shown;
    // whether a frame was kept from the view since.
    qint64 onlyFrame = -1;
    VideoFrameView::FrameGrid grid;
    bool keptFromView = false;
    std::atomic<int> conversions{0};
    std::atomic<int> guiThreadConversions{0};
    QThread* guiThread = nullptr;
};

namespace {

using State = VideoFrameView::Feed::State;

// YUV to RGB with the matrix and range of the frame's colour space.
struct YuvMatrix {
    double rv, gu, gv, bu;
    bool fullRange;
};

YuvMatrix matrixOf(const QVideoFrameFormat& format) {
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return {1.5748, -0.1873, -0.4681, 1.8556, full};
    case QVideoFrameFormat::ColorSpace_BT2020:
        return {1.4746, -0.1646, -0.5714, 1.8814, full};
    default:
        // Unknown: pictures of standard definition use BT.601, larger ones BT.709.
        if (format.frameHeight() > 576)
            return {1.5748, -0.1873, -0.4681, 1.8556, full};
        return {1.402, -0.344136, -0.714136, 1.772, full};
    }
}

inline uchar clamp255(double v) {
    return static_cast<uchar>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

QSize fitted(const QSize& frame, const QSize& target, double pixelAspect) {
    if (frame.isEmpty() || target.isEmpty() || !(pixelAspect > 0.0))
        return {};
    // The frame as it is seen: pixels wider than high (anamorphic) widen it.
    const QSize source(std::max(1, static_cast<int>(std::lround(frame.width() * pixelAspect))),
                       frame.height());
    QSize size = source.scaled(target, Qt::KeepAspectRatio);
    if (size.width() > source.width() || size.height() > source.height())
        size = source;
    return size.expandedTo(QSize(1, 1));
}

// How the samples of a layout are stored: bytes, 16-bit words with the
// value in their high bits (P010, P016, Y16), or 16-bit words holding
// 10 bits in their low bits (planar 10-bit). Read on the 8-bit scale.
enum class Depth { Byte, HighBitsOfWord, TenBitsOfWord };

// Where one component of a pixel lies: in a plane, a number of bytes into
// each row, a step of bytes from one sample to the next, and sampled every
// 2^xShift columns and 2^yShift rows.
struct Channel {
    int plane = -1;
    int offset = 0;
    int step = 1;
    int xShift = 0;
    int yShift = 0;
};

// The components of a layout: Y, Cb, Cr for YUV (no Cb/Cr for grey), or
// R, G, B and A for RGB.
struct Layout {
    bool yuv = true;
    Depth depth = Depth::Byte;
    Channel c[4];
    // RGB with an alpha that is not yet multiplied in.
    bool straightAlpha = false;
};

std::optional<Layout> layoutOf(QVideoFrameFormat::PixelFormat format) {
    using F = QVideoFrameFormat;
    Layout l;
    const auto planar = [&l](int uPlane, int vPlane, int yShift, int step) {
        l.c[0] = {0, 0, step, 0, 0};
        l.c[1] = {uPlane, 0, step, 1, yShift};
        l.c[2] = {vPlane, 0, step, 1, yShift};
    };
    const auto semiPlanar = [&l](int step, bool vFirst) {
        l.c[0] = {0, 0, step, 0, 0};
        l.c[1] = {1, vFirst ? step : 0, 2 * step, 1, 1};
        l.c[2] = {1, vFirst ? 0 : step, 2 * step, 1, 1};
    };
    const auto packed422 = [&l](int y, int u, int v) {
        l.c[0] = {0, y, 2, 0, 0};
        l.c[1] = {0, u, 4, 1, 0};
        l.c[2] = {0, v, 4, 1, 0};
    };
    const auto rgb = [&l](int r, int g, int b, int a) {
        l.yuv = false;
        l.c[0] = {0, r, 4, 0, 0};
        l.c[1] = {0, g, 4, 0, 0};
        l.c[2] = {0, b, 4, 0, 0};
        if (a >= 0)
            l.c[3] = {0, a, 4, 0, 0};
    };
    switch (format) {
    case F::Format_YUV420P:
        planar(1, 2, 1, 1);
        break;
    case F::Format_YV12:
        planar(2, 1, 1, 1);
        break;
    case F::Format_YUV422P:
        planar(1, 2, 0, 1);
        break;
    case F::Format_YUV420P10:
        planar(1, 2, 1, 2);
        l.depth = Depth::TenBitsOfWord;
        break;
    case F::Format_NV12:
        semiPlanar(1, false);
        break;
    case F::Format_NV21:
        semiPlanar(1, true);
        break;
    case F::Format_P010:
    case F::Format_P016:
        semiPlanar(2, false);
        l.depth = Depth::HighBitsOfWord;
        break;
    case F::Format_AYUV:
    case F::Format_AYUV_Premultiplied:
        // 4:4:4 (ProRes, and H.264 or VP9 4:4:4) comes packed as A, Y, U, V.
        l.c[0] = {0, 1, 4, 0, 0};
        l.c[1] = {0, 2, 4, 0, 0};
        l.c[2] = {0, 3, 4, 0, 0};
        break;
    case F::Format_UYVY:
        packed422(1, 0, 2);
        break;
    case F::Format_YUYV:
        packed422(0, 1, 3);
        break;
    case F::Format_Y8:
        l.c[0] = {0, 0, 1, 0, 0};
        break;
    case F::Format_Y16:
        l.c[0] = {0, 0, 2, 0, 0};
        l.depth = Depth::HighBitsOfWord;
        break;
    // The names of the 32-bit RGB layouts give the order of their bytes.
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
        rgb(1, 2, 3, 0);
        l.straightAlpha = format == F::Format_ARGB8888;
        break;
    case F::Format_XRGB8888:
        rgb(1, 2, 3, -1);
        break;
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
        rgb(2, 1, 0, 3);
        l.straightAlpha = format == F::Format_BGRA8888;
        break;
    case F::Format_BGRX8888:
        rgb(2, 1, 0, -1);
        break;
    case F::Format_ABGR8888:
        rgb(3, 2, 1, 0);
        l.straightAlpha = true;
        break;
    case F::Format_XBGR8888:
        rgb(3, 2, 1, -1);
        break;
    case F::Format_RGBA8888:
        rgb(0, 1, 2, 3);
        l.straightAlpha = true;
        break;
    case F::Format_RGBX8888:
        rgb(0, 1, 2, -1);
        break;
    default:
        return std::nullopt;
    }
    return l;
}

inline double sampleAt(const uchar* at, Depth depth) {
    switch (depth) {
    case Depth::Byte:
        return *at;
    case Depth::HighBitsOfWord:
        return (at[0] | (at[1] << 8)) / 256.0;
    case Depth::TenBitsOfWord:
        return (at[0] | (at[1] << 8)) / 4.0;
    }
    return 0.0;
}

// The planes of a frame of a known layout, sampled straight into a picture
// of the given size: each picture pixel takes the frame's pixel under its
// centre.
QImage sampled(const QVideoFrameFormat& format, const VideoFrameView::Planes& planes, const Layout& layout,
               const QSize& size) {
    const int width = format.frameWidth();
    const int height = format.frameHeight();
    const int channels = layout.c[3].plane >= 0 ? 4 : (layout.c[1].plane >= 0 ? 3 : 1);
    // Where each column of the picture reads in each channel's rows.
    std::vector<int> columns[4];
    for (int i = 0; i < channels; ++i) {
        const Channel& c = layout.c[i];
        if (c.plane >= planes.count || !planes.bits[c.plane])
            return {};
        columns[i].resize(size.width());
        for (int ox = 0; ox < size.width(); ++ox) {
            const int sx = std::min(width - 1, static_cast<int>((ox + 0.5) * width / size.width()));
            columns[i][ox] = c.offset + (sx >> c.xShift) * c.step;
        }
    }
    const YuvMatrix m = matrixOf(format);
    QImage picture(size, QImage::Format_RGB32);
    for (int oy = 0; oy < size.height(); ++oy) {
        const int sy = std::min(height - 1, static_cast<int>((oy + 0.5) * height / size.height()));
        const uchar* rows[4] = {};
        for (int i = 0; i < channels; ++i) {
            const Channel& c = layout.c[i];
            rows[i] = planes.bits[c.plane] + static_cast<qsizetype>(sy >> c.yShift) * planes.bytesPerLine[c.plane];
        }
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(oy));
        for (int ox = 0; ox < size.width(); ++ox) {
            double s[4] = {0.0, 0.0, 0.0, 255.0};
            for (int i = 0; i < channels; ++i)
                s[i] = sampleAt(rows[i] + columns[i][ox], layout.depth);
            if (!layout.yuv) {
                // Drawn over the view's black, as a picture with alpha would be.
                const double a = layout.straightAlpha ? s[3] / 255.0 : 1.0;
                out[ox] = qRgb(clamp255(s[0] * a), clamp255(s[1] * a), clamp255(s[2] * a));
                continue;
            }
            double luma = s[0];
            double cb = channels > 1 ? s[1] - 128.0 : 0.0;
            double cr = channels > 1 ? s[2] - 128.0 : 0.0;
            if (!m.fullRange) {
                luma = (luma - 16.0) * 255.0 / 219.0;
                cb *= 255.0 / 224.0;
                cr *= 255.0 / 224.0;
            }
            out[ox] = qRgb(clamp255(luma + m.rv * cr), clamp255(luma + m.gu * cb + m.gv * cr),
                           clamp255(luma + m.bu * cb));
        }
    }
    return picture;
}

void takeReady(const std::shared_ptr<State>& state);

// Under the state's lock: whether a picture of the frame may be shown now.
bool mayShow(State& state, qint64 startUs, qint64 endUs) {
    if (state.onlyFrame < 0 || state.grid.frameOf(startUs, endUs) == state.onlyFrame)
        return true;
    state.keptFromView = true;
    return false;
}

void turnFrames(const std::shared_ptr<State>& state) {
    // The view's own thread, kept with the state: a picture may be started
    // while the application object is already going (at quit), when it can
    // no longer be asked.
    const bool onGuiThread = QThread::currentThread() == state->guiThread;
    for (;;) {
        QVideoFrame frame;
        QSize target;
        double pixelAspect = 1.0;
        quint64 generation = 0;
        {
            QMutexLocker lock(&state->mutex);
            if (!state->hasWaiting || !state->view || state->target.isEmpty()) {
                state->working = false;
                return;
            }
            frame = state->waiting;
            state->waiting = QVideoFrame();
            state->hasWaiting = false;
            target = state->target;
            pixelAspect = state->pixelAspect;
            generation = state->waitingGeneration;
        }
        state->conversions.fetch_add(1);
        if (onGuiThread)
            state->guiThreadConversions.fetch_add(1);
        const QImage picture = VideoFrameView::pictureOf(frame, target, pixelAspect);
        QMutexLocker lock(&state->mutex);
        VideoFrameView* view = state->view;
        // The view cannot go while the lock is held; once it has gone, what
        // was posted to it is dropped with it.
        // A picture of a frame handed over before the last clear() is
        // neither shown nor kept.
        if (!view || picture.isNull() || generation != state->generation)
            continue;
        const qint64 startUs = frame.startTime();
        const qint64 endUs = frame.endTime();
        if (startUs >= 0 && pixelAspect == state->pixelAspect) {
            state->recent.push_back({startUs, endUs, picture});
            if (state->recent.size() > VideoFrameView::kRecentPictures)
                state->recent.pop_front();
        }
        if (!mayShow(*state, startUs, endUs))
            continue;
        state->ready = picture;
        state->readyGeneration = generation;
        state->readyStartUs = startUs;
        state->readyEndUs = endUs;
        if (!state->readyPosted) {
            state->readyPosted = true;
            QMetaObject::invokeMethod(view, [state] { takeReady(state); }, Qt::QueuedConnection);
        }
    }
}

void takeReady(const std::shared_ptr<State>& state) {
    QImage picture;
    quint64 generation = 0;
    VideoFrameView* view = nullptr;
    {
        QMutexLocker lock(&state->mutex);
        state->readyPosted = false;
        picture = state->ready;
        state->ready = QImage();
        generation = state->readyGeneration;
        view = state->view;
        // Made before the view was told to show only one frame.
        if (!picture.isNull() && !mayShow(*state, state->readyStartUs, state->readyEndUs))
            return;
    }
    if (view && !picture.isNull())
        view->showPicture(picture, generation);
}

void offer(const std::shared_ptr<State>& state, const QVideoFrame& frame) {
    {
        QMutexLocker lock(&state->mutex);
        if (!state->view)
            return;
        // Kept for the view's first size: until then nothing is turned.
        state->last = frame;
        if (state->target.isEmpty() || !mayShow(*state, frame.startTime(), frame.endTime()))
            return;
        state->waiting = frame;
        state->hasWaiting = true;
        state->waitingGeneration = state->generation;
        if (state->working)
            return;
        state->working = true;
    }
    QThreadPool::globalInstance()->start([state] { turnFrames(state); });
}

} // namespace

void VideoFrameView::Feed::present(const QVideoFrame& frame) const {
    if (m_state && frame.isValid())
        offer(m_state, frame);
}

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent) {
    m_feed.m_state = std::make_shared<Feed::State>();
    m_feed.m_state->view = this;
    m_feed.m_state->guiThread = thread();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoFrameView::~VideoFrameView() {
    QMutexLocker lock(&m_feed.m_state->mutex);
    m_feed.m_state->view = nullptr;
    m_feed.m_state->waiting = QVideoFrame();
    m_feed.m_state->hasWaiting = false;
    m_feed.m_state->last = QVideoFrame();
    m_feed.m_state->ready = QImage();
    m_feed.m_state->recent.clear();
}

void VideoFrameView::clear() {
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        ++m_feed.m_state->generation;
        m_feed.m_state->waiting = QVideoFrame();
        m_feed.m_state->hasWaiting = false;
        m_feed.m_state->last = QVideoFrame();
        m_feed.m_state->ready = QImage();
        m_feed.m_state->recent.clear();
        m_feed.m_state->onlyFrame = -1;
        m_feed.m_state->keptFromView = false;
    }
    m_picture = QImage();
    update();
}

namespace {
// Frames' times come in whole microseconds, cut from the player's
// nanoseconds, and places are reckoned in doubles: times this close count
// as one. Far less than the distance between the frames of two frame rates
// (a millisecond's place is never nearer than 33 us to the start of a frame
// at 29.97 fps).
constexpr double kTimeSlackUs = 4.0;
} // namespace

qint64 VideoFrameView::FrameGrid::frameAt(double us) const {
    if (!isKnown())
        return -1;
    // A moment a hair before a frame's start is a place at that start.
    return std::max<qint64>(0, static_cast<qint64>(std::floor((us - originUs + kTimeSlackUs) / frameUs)));
}

qint64 VideoFrameView::FrameGrid::frameOf(qint64 startUs, qint64 endUs) const {
    if (!isKnown() || startUs < 0)
        return -1;
    // By its end: the first picture of a paused seek carries the place
    // sought as its start (GStreamer cuts the frame there), and one that
    // ends where the place begins is cut to nothing, but each keeps its
    // frame's end. A picture without an end, by its start.
    if (endUs < startUs)
        return frameAt(static_cast<double>(startUs));
    return std::max<qint64>(
        0, static_cast<qint64>(std::ceil((static_cast<double>(endUs - originUs) - kTimeSlackUs) / frameUs)) - 1);
}

bool VideoFrameView::showOnlyFrame(qint64 frame, const FrameGrid& grid) {
    QImage picture;
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        State& state = *m_feed.m_state;
        state.onlyFrame = frame;
        state.grid = grid;
        state.keptFromView = false;
        for (const State::Recent& r : state.recent)
            if (grid.frameOf(r.startUs, r.endUs) == frame)
                picture = r.picture;
        if (picture.isNull())
            return false;
    }
    m_picture = picture;
    ++m_picturesShown;
    update();
    emit pictureShown();
    return true;
}

void VideoFrameView::showAllFrames() {
    QVideoFrame last;
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        State& state = *m_feed.m_state;
        if (state.onlyFrame < 0)
            return;
        state.onlyFrame = -1;
        // The newest frame is shown, if it was kept from the view.
        if (state.keptFromView)
            last = state.last;
        state.keptFromView = false;
    }
    if (last.isValid())
        m_feed.present(last);
}

void VideoFrameView::showPicture(const QImage& picture, quint64 generation) {
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        if (generation != m_feed.m_state->generation)
            return;
    }
    m_picture = picture;
    ++m_picturesShown;
    update();
    emit pictureShown();
}

int VideoFrameView::conversions() const {
    return m_feed.m_state->conversions.load();
}

int VideoFrameView::conversionsOnGuiThread() const {
    return m_feed.m_state->guiThreadConversions.load();
}

void VideoFrameView::setPixelAspect(double aspect) {
    if (!(aspect > 0.0))
        aspect = 1.0;
    QVideoFrame last;
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        if (m_feed.m_state->pixelAspect == aspect)
            return;
        m_feed.m_state->pixelAspect = aspect;
        m_feed.m_state->recent.clear();
        last = m_feed.m_state->last;
    }
    if (last.isValid())
        m_feed.present(last);
}

double VideoFrameView::pixelAspect() const {
    QMutexLocker lock(&m_feed.m_state->mutex);
    return m_feed.m_state->pixelAspect;
}

void VideoFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QVideoFrame last;
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        m_feed.m_state->target = size() * devicePixelRatioF();
        last = m_feed.m_state->last;
    }
    // The picture shown is drawn to the new size at once, and made anew
    // for it from the frame it came from.
    if (last.isValid())
        m_feed.present(last);
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    const QSize shown = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect where(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, m_picture);
}

QImage VideoFrameView::pictureOf(const QVideoFrame& source, const QSize& target, double pixelAspect) {
    QVideoFrame frame = source;
    const QSize size = fitted(frame.size(), target, pixelAspect);
    if (size.isEmpty())
        return {};
    if (!layoutOf(frame.pixelFormat())) {
        // A layout read here knows nothing of (never one the GStreamer sink
        // hands over): Qt's own conversion, on this same thread. The size
        // already has the proportions the frame is seen in.
        const QImage whole = frame.toImage();
        return whole.isNull() ? QImage()
                              : whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
    }
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    Planes planes;
    planes.count = std::min(frame.planeCount(), 4);
    for (int i = 0; i < planes.count; ++i) {
        planes.bits[i] = frame.bits(i);
        planes.bytesPerLine[i] = frame.bytesPerLine(i);
    }
    const QImage picture = pictureOf(frame.surfaceFormat(), planes, target, pixelAspect);
    frame.unmap();
    return picture;
}

QImage VideoFrameView::pictureOf(const QVideoFrameFormat& format, const Planes& planes, const QSize& target,
                                 double pixelAspect) {
    const QSize size = fitted(format.frameSize(), target, pixelAspect);
    const std::optional<Layout> layout = layoutOf(format.pixelFormat());
    if (size.isEmpty() || !layout)
        return {};
    return sampled(format, planes, *layout, size);
}
