#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <cstddef>
#include <memory>

class QVideoFrame;
class QVideoFrameFormat;

// Where a player shows its pictures. A decoded frame is turned into a
// picture of the view's own size on a worker thread, straight from its
// planes, and only that small picture is drawn here: the GUI thread never
// converts or scales a whole frame, which for full-HD video took tens of
// milliseconds a frame and more on a busy machine. A frame that arrives
// while the one before is still being turned waits, and a newer one takes
// its place; a GUI thread that is late takes only the newest picture made:
// the view shows the latest picture, never a queue of them. A view with no
// size yet turns nothing; it keeps the latest frame for its first size.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);
    ~VideoFrameView() override;

    // A handle that outlives the view, for a caller on another thread:
    // present() hands over a decoded frame from any thread (the player's
    // sink, on its own thread); the picture follows on the GUI thread.
    class Feed {
    public:
        void present(const QVideoFrame& frame) const;
        struct State;

    private:
        friend class VideoFrameView;
        std::shared_ptr<State> m_state;
    };
    Feed feed() const { return m_feed; }

    // No picture (black) until the next frame.
    void clear();

    // Where the frames of a film lie in their own time, in microseconds:
    // frame n from originUs + n * frameUs up to the next one (frameUs 0:
    // not known).
    struct FrameGrid {
        qint64 originUs = 0;
        double frameUs = 0.0;
        bool isKnown() const { return frameUs > 0.0; }
        // The frame that holds a moment (0 for one before the first).
        qint64 frameAt(double us) const;
        // The frame a picture shows, by the time it carries; -1 for none.
        qint64 frameOf(qint64 startUs, qint64 endUs) const;
    };
    // From now on shows only that frame of the grid: at once when it is
    // among the last pictures made (true), else when it comes. Until
    // showAllFrames(), which shows the newest frame handed over if it was
    // kept from the view. A paused player going back to a frame shows it
    // while its seek decodes it again, and none of the frames past it that
    // its pause brings.
    bool showOnlyFrame(qint64 frame, const FrameGrid& grid);
    void showAllFrames();
    // How many of the last pictures are kept for that.
    static constexpr std::size_t kRecentPictures = 4;

    // The width of a pixel of the frames over its height, which Qt's frames
    // do not carry (its GStreamer sink drops the pixel-aspect-ratio of the
    // caps): 64/45 for 16:9 PAL stored 720 x 576. Pictures are drawn at the
    // frame's width times this by its height; 1 (square) until told. The
    // picture shown is made anew at once.
    void setPixelAspect(double aspect);
    double pixelAspect() const;
    // The picture drawn now, and how many have been drawn (for tests).
    QImage picture() const { return m_picture; }
    int picturesShown() const { return m_picturesShown; }
    // How many frames have been turned into pictures, and how many of them
    // on the GUI thread (for tests).
    int conversions() const;
    int conversionsOnGuiThread() const;

    // A frame as a picture that fits into target keeping the proportions it
    // is seen in, its size with the width times pixelAspect (never larger
    // than that size), read straight from its planes (every
    // layout the GStreamer sink hands over: planar, semi-planar and packed
    // YUV of 8 to 16 bits, grey, 32-bit RGB), or made by Qt for any other;
    // a null image for a frame that cannot be read or no target. Any thread.
    static QImage pictureOf(const QVideoFrame& frame, const QSize& target, double pixelAspect = 1.0);

    // The planes of a frame, as mapped.
    struct Planes {
        int count = 0;
        const uchar* bits[4] = {};
        int bytesPerLine[4] = {};
    };
    // The same from planes already mapped, in the layout and colours that
    // format gives; a null image for a layout not read from planes.
    static QImage pictureOf(const QVideoFrameFormat& format, const Planes& planes, const QSize& target,
                            double pixelAspect = 1.0);

    // Takes a picture made from a frame handed over since the last clear()
    // (a picture of an older generation is dropped).
    void showPicture(const QImage& picture, quint64 generation);

signals:
    // A new picture has been drawn.
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Feed m_feed;
    QImage m_picture;
    int m_picturesShown = 0;
};
