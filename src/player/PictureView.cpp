#include "player/PictureView.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace {
// A place at a frame's start belongs to that frame, although the frame's
// time may have been rounded to a little after it.
constexpr qint64 kRoundedNs = PictureView::kRoundedTimeNs;
constexpr qint64 kSamePlaceNs = 1'000'000;
// The smallest side the pipeline fits its pictures to.
constexpr int kSmallestFitted = 16;
// The places passed on the way that are kept: enough for any run of key
// repeats a player falls behind by.
constexpr std::size_t kMostPassed = 256;

qint64 toNs(double seconds) {
    return static_cast<qint64>(std::llround(seconds * 1e9));
}
} // namespace

struct PictureView::Feed::State {
    std::mutex mutex;
    std::optional<Picture> latest;
    // A picture handed over since the view last took one is on its way.
    bool posted = false;
    QSize size;
    QPointer<PictureView> view;
    // The place stood at, while standing: pictures that do not hold it are
    // kept aside, the last of them for a seek that finds no better.
    bool holding = false;
    qint64 holdNs = 0;
    bool held = false;
    // The place stood at was asked by a move (not a load's), and the view
    // has been given a picture of a place so asked since it was cleared.
    bool moved = false;
    bool given = false;
    // The places passed on the way since the view last showed the place it
    // stood at, oldest first (ns).
    std::vector<qint64> passed;
    std::optional<Picture> aside;
    // The latest picture handed over is that of a place passed on the way
    // that the player came to.
    bool latestOnTheWay = false;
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
    static bool spans(const Picture& picture, qint64 placeNs) {
        const qint64 at = placeNs + kRoundedNs;
        return picture.startNs <= at && (picture.endNs < 0 || picture.endNs > at);
    }
    bool holds(const Picture& picture) const {
        if (!holding || picture.startNs < 0)
            return true;
        return spans(picture, holdNs);
    }
    // The latest place passed on the way whose frame the picture is (of
    // those at placeNs, or of any for -1); -1 for none.
    std::ptrdiff_t passedBy(const Picture& picture, qint64 placeNs = -1) const {
        if (!holding || picture.startNs < 0)
            return -1;
        for (std::size_t i = passed.size(); i-- > 0;)
            if ((placeNs < 0 || std::abs(passed[i] - placeNs) <= kSamePlaceNs) && spans(picture, passed[i]))
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // Under the mutex.
    void post() {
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
    if (mState->madeForLarger(picture))
        return;
    // A picture of no place stood at (a frame a seek passed, or the frame of
    // a place passed on the way, which waits for the player to come there).
    if (!mState->holds(picture)) {
        mState->aside = std::move(picture);
        return;
    }
    mState->held = mState->holding;
    mState->passed.clear();
    mState->given = mState->given || (mState->holding && mState->moved && !picture.image.isNull());
    mState->latest = std::move(picture);
    mState->latestOnTheWay = false;
    ++mState->presented;
    mState->post();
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
    mState->aside.reset();
    mState->latest = Picture{};
    mState->latestOnTheWay = false;
    ++mState->presented;
    mState->post();
}

void PictureView::Feed::blankUnless(quint64 presented) const {
    if (!mState)
        return;
    std::lock_guard lock(mState->mutex);
    if (mState->holding || mState->presented != presented)
        return;
    mState->latest = Picture{};
    mState->latestOnTheWay = false;
    ++mState->presented;
    mState->post();
}

void PictureView::Feed::holdPlace(double place, bool moving) const {
    std::lock_guard lock(mState->mutex);
    const qint64 ns = toNs(place);
    // (Until the view has had a picture of a place so asked, as while a
    // film loads and the window puts it in its place, it shows none of a
    // place passed: it waits for the place.)
    if (moving && mState->holding && mState->moved && mState->given && !mState->held && ns != mState->holdNs) {
        mState->passed.push_back(mState->holdNs);
        if (mState->passed.size() > kMostPassed)
            mState->passed.erase(mState->passed.begin());
    } else if (!moving || !mState->holding || mState->held) {
        mState->passed.clear();
    }
    // The picture of the place a move asked, handed over but not yet taken
    // by the view, is of a place the player came to: a move on passes it
    // and it is still shown (with a key held down, each press can come
    // between a picture and the view, which would then show none while
    // held). A place a pause stood at is no such place: the window puts
    // the clock on its frame format's frame next, and the frame the pause
    // found may lie past that.
    const bool landedOnTheWay = moving && mState->holding && mState->moved && mState->held && mState->latest &&
                                !mState->latest->image.isNull() && mState->holds(*mState->latest);
    mState->holding = true;
    mState->moved = moving;
    mState->holdNs = ns;
    mState->held = false;
    // (The picture of a place passed that the player came to before this
    // was asked is still due.)
    if (mState->latest && !mState->latestOnTheWay && !mState->holds(*mState->latest)) {
        if (landedOnTheWay)
            mState->latestOnTheWay = true;
        else
            mState->latest.reset();
    }
    // A picture kept aside for the place before may hold this one: a paused
    // step whose frame the pipeline shows already makes it no more.
    std::optional<Picture> aside;
    aside.swap(mState->aside);
    if (aside && aside->startNs >= 0 && mState->holds(*aside)) {
        mState->held = true;
        mState->latest = std::move(aside);
        mState->latestOnTheWay = false;
        mState->post();
    } else if (aside && mState->passedBy(*aside) >= 0) {
        // Still the frame of a place passed, should the player have come
        // there.
        mState->aside = std::move(aside);
    }
}

void PictureView::Feed::followAll() const {
    std::lock_guard lock(mState->mutex);
    mState->holding = false;
    mState->passed.clear();
    mState->aside.reset();
}

void PictureView::Feed::seekLanded(double place) const {
    if (!mState)
        return;
    std::lock_guard lock(mState->mutex);
    if (!mState->holding || !mState->aside)
        return;
    const qint64 ns = toNs(place);
    if (std::abs(ns - mState->holdNs) <= kSamePlaceNs) {
        if (mState->held)
            return;
        mState->held = true;
        mState->latest = std::move(mState->aside);
        mState->latestOnTheWay = false;
    } else {
        const std::ptrdiff_t passed = mState->passedBy(*mState->aside, ns);
        if (passed < 0)
            return;
        // The frame of a place passed on the way, which the player came to:
        // shown, the places asked before it passed for good.
        mState->passed.erase(mState->passed.begin(), mState->passed.begin() + passed + 1);
        mState->given = true;
        mState->latest = std::move(mState->aside);
        mState->latestOnTheWay = true;
        ++mState->presented;
    }
    mState->aside.reset();
    mState->post();
}

bool PictureView::Feed::pictureOnItsWay() const {
    if (!mState)
        return false;
    std::lock_guard lock(mState->mutex);
    return mState->holding && mState->posted && mState->latest.has_value();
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
        mFeed.mState->latestOnTheWay = false;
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
        mFeed.mState->passed.clear();
        mFeed.mState->given = false;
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
        if (state.aside && state.madeForLarger(*state.aside))
            state.aside.reset();
    }
    if (mKeptForSize && !size().isEmpty()) {
        mKeptForSize = false;
        showPicture();
    }
    if (mResized)
        mResized(size());
}
