#include "player/PictureView.h"

#include <QPainter>
#include <QPointer>
#include <mutex>
#include <optional>

struct PictureView::Feed::State {
    std::mutex mutex;
    std::optional<Picture> latest;
    // A picture handed over since the view last took one is on its way.
    bool posted = false;
    QSize size;
    QPointer<PictureView> view;
};

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    mFeed.mState = std::make_shared<Feed::State>();
    mFeed.mState->view = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureView::~PictureView() {
    std::lock_guard lock(mFeed.mState->mutex);
    mFeed.mState->view = nullptr;
}

void PictureView::Feed::present(Picture picture) const {
    std::lock_guard lock(mState->mutex);
    mState->latest = std::move(picture);
    if (mState->posted || !mState->view)
        return;
    mState->posted = true;
    // Queued: the view takes whatever is latest when the GUI thread comes to it.
    QMetaObject::invokeMethod(mState->view.data(), &PictureView::takeLatest, Qt::QueuedConnection);
}

QSize PictureView::Feed::size() const {
    std::lock_guard lock(mState->mutex);
    return mState->size;
}

void PictureView::takeLatest() {
    std::optional<Picture> latest;
    {
        std::lock_guard lock(mFeed.mState->mutex);
        latest.swap(mFeed.mState->latest);
        mFeed.mState->posted = false;
    }
    if (!latest)
        return;
    mShown = std::move(*latest);
    ++mPicturesShown;
    update();
    emit pictureShown();
}

void PictureView::clear() {
    {
        std::lock_guard lock(mFeed.mState->mutex);
        mFeed.mState->latest.reset();
    }
    mShown = Picture{};
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mShown.image.isNull())
        return;
    const QSize size = mShown.image.size();
    painter.drawImage(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), mShown.image);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    {
        std::lock_guard lock(mFeed.mState->mutex);
        mFeed.mState->size = size();
    }
    if (mResized)
        mResized(size());
}
