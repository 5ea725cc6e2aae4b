#include "player/PictureView.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <mutex>
#include <optional>

namespace {
// The smallest side the pipeline fits its pictures to.
constexpr int kSmallestFitted = 16;
} // namespace

struct PictureView::Feed::State {
    std::mutex mutex;
    // The picture to show next, once the view comes to it.
    std::optional<Picture> latest;
    // A picture handed over since the view last took one is on its way.
    bool posted = false;
    QSize size;
    QPointer<PictureView> view;
    bool standing = false;
    // The preroll of the newest move handed over, waiting for that move to
    // land.
    std::optional<Picture> waiting;
    // The newest move whose picture has been given to be shown, or that
    // has landed: no picture of an older one is shown after it.
    quint64 shownMove = 0;
    quint64 presented = 0;

    bool sized() const { return size.width() > 0 && size.height() > 0; }
    // A picture made for a larger view than this one is now: one still on
    // its way when the view shrank. The pipeline makes the next at the new
    // size. (A view too small to fit pictures to is given them at the
    // film's own size; I420's even sides may round a picture up a pixel.)
    bool madeForLarger(const Picture& picture) const {
        return size.width() >= kSmallestFitted && size.height() >= kSmallestFitted && !picture.image.isNull() &&
               (picture.image.width() > size.width() + 2 || picture.image.height() > size.height() + 2);
    }
    // Under the mutex.
    void show(Picture picture) {
        shownMove = std::max(shownMove, picture.move);
        latest = std::move(picture);
        ++presented;
        if (posted || !view)
            return;
        posted = true;
        // Queued: the view takes whatever is latest when the GUI thread comes to it.
        QMetaObject::invokeMethod(view.data(), &PictureView::takeLatest, Qt::QueuedConnection);
    }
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
    if (mState->madeForLarger(picture) || picture.move < mState->shownMove)
        return;
    if (picture.prerolled) {
        if (!mState->waiting || mState->waiting->move <= picture.move)
            mState->waiting = std::move(picture);
    } else if (!mState->standing) {
        mState->show(std::move(picture));
    }
}

void PictureView::Feed::landed(quint64 move) const {
    if (!mState)
        return;
    std::lock_guard lock(mState->mutex);
    if (move <= mState->shownMove)
        return;
    mState->shownMove = move;
    std::optional<Picture> waiting;
    waiting.swap(mState->waiting);
    if (waiting && waiting->move == move)
        mState->show(std::move(*waiting));
    else if (waiting && waiting->move > move)
        mState->waiting = std::move(waiting);
}

quint64 PictureView::Feed::presented() const {
    if (!mState)
        return 0;
    std::lock_guard lock(mState->mutex);
    return mState->presented;
}

void PictureView::Feed::blank() const {
    if (!mState)
        return;
    std::lock_guard lock(mState->mutex);
    mState->waiting.reset();
    mState->show(Picture{});
}

void PictureView::Feed::blankUnless(quint64 presented) const {
    if (!mState)
        return;
    std::lock_guard lock(mState->mutex);
    if (mState->standing || mState->presented != presented)
        return;
    mState->show(Picture{});
}

void PictureView::Feed::stand() const {
    std::lock_guard lock(mState->mutex);
    mState->standing = true;
    // A picture played and not yet taken is of the run stopped: the stand
    // shows the picture of its landing instead.
    if (mState->latest && !mState->latest->prerolled && !mState->latest->image.isNull())
        mState->latest.reset();
}

void PictureView::Feed::followAll() const {
    std::lock_guard lock(mState->mutex);
    mState->standing = false;
}

bool PictureView::Feed::pictureOnItsWay() const {
    if (!mState)
        return false;
    std::lock_guard lock(mState->mutex);
    return mState->standing && mState->posted && mState->latest.has_value();
}

QSize PictureView::Feed::size() const {
    std::lock_guard lock(mState->mutex);
    return mState->size;
}

void PictureView::takeLatest() {
    std::optional<Picture> latest;
    bool sized;
    {
        std::lock_guard lock(mFeed.mState->mutex);
        latest.swap(mFeed.mState->latest);
        mFeed.mState->posted = false;
        sized = mFeed.mState->sized();
    }
    if (!latest)
        return;
    mShown = std::move(*latest);
    // A blank is no picture shown: the view only goes black.
    if (mShown.image.isNull()) {
        mKeptForSize = false;
        update();
        return;
    }
    // A view of no size yet shows nothing: it keeps the latest picture for
    // its first size.
    mKeptForSize = !sized;
    if (sized)
        showPicture();
}

void PictureView::showPicture() {
    ++mPicturesShown;
    update();
    emit pictureShown();
}

void PictureView::clear() {
    {
        std::lock_guard lock(mFeed.mState->mutex);
        mFeed.mState->latest.reset();
        mFeed.mState->waiting.reset();
    }
    mShown = Picture{};
    mNote.clear();
    mKeptForSize = false;
    update();
}

void PictureView::setNote(const QString& note) {
    mNote = note;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (mShown.image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        if (!mNote.isEmpty()) {
            painter.setPen(QColor(200, 200, 200));
            painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, mNote);
        }
        return;
    }
    // Black only where the picture does not cover: filling the whole view
    // first would write each frame's pixels twice.
    const QSize size = mShown.image.size();
    const QRect picture(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    for (const QRect& border : QRegion(rect()).subtracted(picture))
        painter.fillRect(border, Qt::black);
    painter.drawImage(picture.topLeft(), mShown.image);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    {
        std::lock_guard lock(mFeed.mState->mutex);
        Feed::State& state = *mFeed.mState;
        state.size = size();
        if (state.latest && state.madeForLarger(*state.latest))
            state.latest.reset();
        if (state.waiting && state.madeForLarger(*state.waiting))
            state.waiting.reset();
    }
    if (mKeptForSize && !size().isEmpty()) {
        mKeptForSize = false;
        showPicture();
    }
    if (mResized)
        mResized(size());
}
