#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>

// Reading what a control painted: how many pixels of a region are of a kind
// of colour. Anti-aliased text and lines blend into what lies under them,
// so the kinds are broad (reddish, a light grey) rather than exact values.
namespace kit_test {

template <typename Kind>
int countPixels(const QImage& image, const QRect& region, Kind kind) {
    int count = 0;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (kind(image.pixelColor(x, y)))
                ++count;
    return count;
}

inline bool isReddish(const QColor& c) {
    return c.alpha() > 128 && c.red() > 60 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
}

// A grey (the channels within a few steps of each other) at least this light.
inline bool isGreyFrom(const QColor& c, int lightest) {
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return c.alpha() > 128 && high - low <= 16 && low >= lightest;
}

} // namespace kit_test
