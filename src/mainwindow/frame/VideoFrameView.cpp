#include "mainwindow/frame/VideoFrameView.h"

#include <QMutex>
#include <QPainter>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <cmath>

struct VideoFrameView::Feed::State {
    QMutex mutex;
    // Null once the view is gone: nothing more reaches it.
    VideoFrameView* view = nullptr;
    QVideoFrame waiting;
    bool hasWaiting = false;
    // The frame last turned, turned again when the view changes size.
    QVideoFrame last;
    bool working = false;
    QSize target;
    // Raised by clear(): pictures of frames from before are dropped.
    quint64 generation = 0;
};

namespace {

using State = VideoFrameView::Feed::State;

// Limited-range YUV to RGB with the matrix of the frame's colour space.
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

QSize fitted(const QSize& source, const QSize& target) {
    if (source.isEmpty() || target.isEmpty())
        return {};
    QSize size = source.scaled(target, Qt::KeepAspectRatio);
    if (size.width() > source.width() || size.height() > source.height())
        size = source;
    return size.expandedTo(QSize(1, 1));
}

// Planar and semi-planar 4:2:0 frames, sampled straight into the picture.
QImage fromYuv420(const QVideoFrame& frame, const QSize& size, QVideoFrameFormat::PixelFormat format) {
    const int width = frame.width();
    const int height = frame.height();
    const uchar* y = frame.bits(0);
    const int yStride = frame.bytesPerLine(0);
    const uchar* u = nullptr;
    const uchar* v = nullptr;
    int uStride = 0;
    int vStride = 0;
    int step = 1;
    if (format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21) {
        const uchar* uv = frame.bits(1);
        uStride = vStride = frame.bytesPerLine(1);
        u = format == QVideoFrameFormat::Format_NV12 ? uv : uv + 1;
        v = format == QVideoFrameFormat::Format_NV12 ? uv + 1 : uv;
        step = 2;
    } else {
        const int uPlane = format == QVideoFrameFormat::Format_YV12 ? 2 : 1;
        const int vPlane = format == QVideoFrameFormat::Format_YV12 ? 1 : 2;
        u = frame.bits(uPlane);
        v = frame.bits(vPlane);
        uStride = frame.bytesPerLine(uPlane);
        vStride = frame.bytesPerLine(vPlane);
    }
    if (!y || !u || !v)
        return {};
    const YuvMatrix m = matrixOf(frame.surfaceFormat());
    QImage picture(size, QImage::Format_RGB32);
    for (int oy = 0; oy < size.height(); ++oy) {
        const int sy = std::min(height - 1, static_cast<int>((oy + 0.5) * height / size.height()));
        const uchar* yRow = y + static_cast<qsizetype>(sy) * yStride;
        const uchar* uRow = u + static_cast<qsizetype>(sy / 2) * uStride;
        const uchar* vRow = v + static_cast<qsizetype>(sy / 2) * vStride;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(oy));
        for (int ox = 0; ox < size.width(); ++ox) {
            const int sx = std::min(width - 1, static_cast<int>((ox + 0.5) * width / size.width()));
            double luma = yRow[sx];
            double cb = uRow[(sx / 2) * step] - 128.0;
            double cr = vRow[(sx / 2) * step] - 128.0;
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

void turnFrames(const std::shared_ptr<State>& state) {
    for (;;) {
        QVideoFrame frame;
        QSize target;
        quint64 generation = 0;
        {
            QMutexLocker lock(&state->mutex);
            if (!state->hasWaiting || !state->view) {
                state->working = false;
                return;
            }
            frame = state->waiting;
            state->waiting = QVideoFrame();
            state->hasWaiting = false;
            state->last = frame;
            target = state->target;
            generation = state->generation;
        }
        const QImage picture = VideoFrameView::pictureOf(frame, target);
        QMutexLocker lock(&state->mutex);
        VideoFrameView* view = state->view;
        // The view cannot go while the lock is held; once it has gone, what
        // was posted to it is dropped with it.
        if (view && !picture.isNull()) {
            QMetaObject::invokeMethod(
                view, [view, picture, generation] { view->showPicture(picture, generation); }, Qt::QueuedConnection);
        } else if (view) {
            // A layout read here knows nothing of: Qt's own conversion, which
            // belongs on the GUI thread.
            QMetaObject::invokeMethod(
                view,
                [view, frame, target, generation] {
                    const QImage whole = frame.toImage();
                    if (!whole.isNull())
                        view->showPicture(whole.scaled(fitted(whole.size(), target), Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation),
                                   generation);
                },
                Qt::QueuedConnection);
        }
    }
}

void offer(const std::shared_ptr<State>& state, const QVideoFrame& frame) {
    {
        QMutexLocker lock(&state->mutex);
        if (!state->view)
            return;
        state->waiting = frame;
        state->hasWaiting = true;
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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoFrameView::~VideoFrameView() {
    QMutexLocker lock(&m_feed.m_state->mutex);
    m_feed.m_state->view = nullptr;
    m_feed.m_state->waiting = QVideoFrame();
    m_feed.m_state->hasWaiting = false;
    m_feed.m_state->last = QVideoFrame();
}

void VideoFrameView::clear() {
    {
        QMutexLocker lock(&m_feed.m_state->mutex);
        ++m_feed.m_state->generation;
        m_feed.m_state->waiting = QVideoFrame();
        m_feed.m_state->hasWaiting = false;
        m_feed.m_state->last = QVideoFrame();
    }
    m_picture = QImage();
    update();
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

QImage VideoFrameView::pictureOf(const QVideoFrame& source, const QSize& target) {
    QVideoFrame frame = source;
    const QSize size = fitted(frame.size(), target);
    if (size.isEmpty() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage picture;
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
        picture = fromYuv420(frame, size, format);
        break;
    default: {
        const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
        if (imageFormat != QImage::Format_Invalid) {
            const QImage whole(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), imageFormat);
            picture = whole.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        break;
    }
    }
    frame.unmap();
    return picture;
}
