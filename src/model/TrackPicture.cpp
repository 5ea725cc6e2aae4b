/*
 * Holds a picture as PNG bytes or as an image and makes the other form when it is first asked for.
 */
#include "model/TrackPicture.h"

#include "model/WaveformDrawing.h"

#include <QBuffer>

TrackPicture TrackPicture::fromPng(const QByteArray& png) {
    TrackPicture p;
    p.mPng = png;
    p.mDecoded = png.isEmpty();
    return p;
}

TrackPicture TrackPicture::fromImage(const QImage& image) {
    TrackPicture p;
    p.mImage = image;
    p.mDecoded = true;
    return p;
}

const QImage& TrackPicture::image() const {
    if (!mDecoded) {
        // Set before the load, so unreadable bytes are tried once and the null image stays the
        // answer.
        mDecoded = true;
        QImage decoded;
        decoded.loadFromData(mPng);
        mImage = WaveformDrawing::toArgb32(decoded);
    }
    return mImage;
}

QByteArray TrackPicture::pngBytes() const {
    if (mPng.isEmpty() && !mImage.isNull()) {
        QBuffer buffer(&mPng);
        buffer.open(QIODevice::WriteOnly);
        mImage.save(&buffer, "PNG");
    }
    return mPng;
}
