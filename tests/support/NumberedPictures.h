#pragma once

#include <QString>

// The picture filter (ffmpeg's lavfi) of a film whose pictures tell their
// frame: ten columns across the picture, white where the frame's number has
// a 1 in binary (the lowest bit on the left), on black.
inline QString numberedPictures(const QString& size, const QString& rate, double seconds) {
    QString picture = QStringLiteral("color=c=black:size=%1:rate=%2:duration=%3").arg(size, rate).arg(seconds);
    for (int bit = 0; bit < 10; ++bit)
        picture += QStringLiteral(",drawbox=x=iw/10*%1:y=0:w=iw/10:h=ih:color=white:t=fill:"
                                  "enable='eq(mod(floor(n/%2),2),1)'")
                       .arg(bit)
                       .arg(1 << bit);
    return picture;
}
