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

    // A picture with its time span in the film's own time, and the move of
    // the player it came from (see Feed).
    struct Picture {
        QImage image;
        qint64 startUs = -1;
        qint64 durationUs = 0;
        // The same span to the nanosecond; an end of -1 when not known.
        qint64 startNs = -1;
        qint64 endNs = -1;
        // The seek, step or pause after which the pipeline made it: moves
        // are numbered in the order they were made, across all pipelines
        // (0: of none).
        quint64 move = 0;
        // Made as the pipeline came to stand (a preroll), not played.
        bool prerolled = false;
    };

    // A handle that outlives the view, for the pipeline's threads.
    //
    // A picture the pipeline made as it came to stand (a preroll) is shown
    // only once the player tells that the move it came from has landed (the
    // pipeline came to the place asked and settled there), and only if no
    // newer move has landed first: the frames of a seek superseded by
    // another, those a seek found on its way to the right frame, the frame
    // a pause prerolls and a load's picture of the film's start are never
    // seen. A landing that brought no picture of its own leaves the picture
    // shown. The pictures played are shown as they come while playing, and
    // none while standing (those of a run stopped).
    class Feed {
    public:
        void present(Picture picture) const;
        // The size pictures should have, readable from any thread; empty
        // until the view has had one.
        QSize size() const;
        // Standing from now on (see above): set before the player is
        // asked to stop or to move while standing. A picture played that
        // the view has yet to take is not shown.
        void stand() const;
        // Shows every picture played again (playing).
        void followAll() const;
        // The move (see Picture) has landed: its picture, if one was handed
        // over, is shown, unless a newer move has landed already.
        void landed(quint64 move) const;
        // Standing, a picture has been handed over to be shown and the view
        // has not yet taken it: what is seen is about to change.
        bool pictureOnItsWay() const;
        // How many pictures have been handed over to be shown so far.
        quint64 presented() const;
        // No picture (black) from now on until the next one; blankUnless()
        // only while playing (not standing) and when no picture has been
        // handed over since `presented` was read, as when the last picture
        // of a stream that broke has stood too long to be of the clock's
        // place.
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
