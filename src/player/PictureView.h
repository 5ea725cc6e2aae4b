#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

// Where a pipeline player shows its pictures. The pipeline makes each
// picture at the view's size already (converted and scaled on its own
// threads), so the GUI thread only draws it. Pictures are handed over from
// the pipeline's threads through a Feed; the view keeps the latest only and
// draws it centred on black.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    // How far after a place a frame's start may come, by the rounding of its
    // time (a file's time scale, an edit list), and still be the frame of
    // that place: far less than the gap between a frame's start and a place
    // of another frame format that falls just before it.
    static constexpr qint64 kRoundedTimeNs = 10'000;

    // A picture with its time span in the film's own time.
    struct Picture {
        QImage image;
        qint64 startUs = -1;
        qint64 durationUs = 0;
        // The same span to the nanosecond; an end of -1 when not known.
        qint64 startNs = -1;
        qint64 endNs = -1;
    };

    // A handle that outlives the view, for the pipeline's threads.
    class Feed {
    public:
        void present(Picture picture) const;
        // The size pictures should have, readable from any thread; empty
        // until the view has had one.
        QSize size() const;
        // Standing at a place (seconds of the film's own time): from now on
        // the view shows only pictures whose time span holds it, and keeps
        // its last picture meanwhile, so that the frames a pause or a seek
        // passes through on its way are never seen. A move on (`moving`,
        // as a step or a jump while standing) made before the picture of
        // the place before came passes that place on its way (as with an
        // arrow key held down, each press asking for the next frame before
        // the player has shown the last), and so does every place passed
        // since the view last showed the place it stood at. The newest
        // place wins: a picture of a place passed is kept aside, and shown
        // only once the player has come to that place (see seekLanded), never
        // after the picture of a place asked after it. Nothing is passed so
        // until the view has shown the picture of a place a move asked since
        // it was cleared (a load's places are no places on the way). The
        // picture of the place before that was handed over and not yet
        // taken is of a place the player came to: a move on still shows it.
        void holdPlace(double place, bool moving = false) const;
        // Shows every picture again (playing).
        void followAll() const;
        // The pipeline's seek or step to that place has landed. At the
        // place stood at: if none of its pictures held the place (a place
        // before a film's first frame or at its end), the last one it made
        // is the best there is. At a place passed on the way (the player
        // came to it while newer places were asked): its picture, kept
        // aside, is shown now, and the places passed before it are passed
        // for good.
        void seekLanded(double place) const;
        // Standing, a picture of the place has been handed over and the
        // view has not yet taken it: what is seen is about to change.
        bool pictureOnItsWay() const;
        // How many pictures have been handed over to be shown so far.
        quint64 presented() const;
        // No picture (black) from now on until the next one; blankUnless()
        // only while playing (not standing at a place) and when no picture
        // has been handed over since `presented` was read, as when the last
        // picture of a stream that broke has stood too long to be of the
        // clock's place.
        void blank() const;
        void blankUnless(quint64 presented) const;
        struct State;

    private:
        friend class PictureView;
        std::shared_ptr<State> mState;
    };
    Feed feed() const { return mFeed; }

    // No picture (black) until the next one; forgets a note.
    void clear();
    // A short note drawn where there is no picture (as: the film's picture
    // cannot be decoded here), so that a view without one does not pass for
    // a black film. Kept until clear() or another note.
    void setNote(const QString& note);
    const QString& note() const { return mNote; }

    // What is drawn now (for tests and the transport); a view of no size
    // yet keeps its latest picture here, and draws and counts it as shown
    // at its first size.
    const QImage& picture() const { return mShown.image; }
    qint64 shownFrameStartUs() const { return mShown.startUs; }
    qint64 shownFrameDurationUs() const { return mShown.durationUs; }
    int picturesShown() const { return mPicturesShown; }

    // Called with the view's new size (the player makes its pictures so).
    void onResized(std::function<void(QSize)> listener) { mResized = std::move(listener); }

signals:
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeLatest();
    void showPicture();

    Feed mFeed;
    Picture mShown;
    QString mNote;
    int mPicturesShown = 0;
    bool mKeptForSize = false;
    std::function<void(QSize)> mResized;
};
