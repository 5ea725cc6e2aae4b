#pragma once

#include <QByteArray>
#include <QImage>

// A track's picture (its waveform) as the project stores it: PNG bytes.
// The bytes a picture was loaded from, or that ffmpeg wrote, are kept and
// written back unchanged; only a picture set from a QImage is encoded, once.
// Decoding waits for the first read of image(), so loading a track whose
// picture nobody looks at costs no decode.
class TrackPicture {
public:
    TrackPicture() = default;
    static TrackPicture fromPng(const QByteArray& png);
    static TrackPicture fromImage(const QImage& image);

    // A picture exists: PNG bytes or an image were given.
    bool exists() const { return !mPng.isEmpty() || !mImage.isNull(); }
    // The decoded picture, 32 bits with alpha also when the PNG has a
    // palette; a null image when none exists or the bytes are not a
    // readable picture.
    const QImage& image() const;
    // The PNG bytes to store: the original bytes when the picture was not
    // replaced, else the image encoded once. Empty when none exists.
    QByteArray pngBytes() const;
    int width() const { return image().width(); }
    int height() const { return image().height(); }
    void clear() { *this = TrackPicture(); }

private:
    mutable QByteArray mPng;
    mutable QImage mImage;
    mutable bool mDecoded = false;
};
