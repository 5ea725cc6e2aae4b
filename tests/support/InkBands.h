#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

// The runs of rows of an area of a picture that hold ink, pixels whose
// brightness lies well apart from the background's: the lines of a text
// drawn there, when its letters leave a gap between lines.
inline int inkBands(const QImage& image, const QRect& area, int backgroundGray, int apart = 80) {
    int bands = 0;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = std::abs(qGray(image.pixel(x, y)) - backgroundGray) > apart;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

inline int inkBands(const QImage& image, int backgroundGray = 0) {
    return inkBands(image, image.rect(), backgroundGray);
}
