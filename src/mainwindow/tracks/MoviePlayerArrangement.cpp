#include "mainwindow/tracks/MoviePlayerArrangement.h"

#include <algorithm>
#include <cmath>

namespace MoviePlayerArrangement {

namespace {
constexpr double kHeightPerWidth = 0.5625;
constexpr double kWidthPerHeight = 1.7777777777777777;
constexpr int kMargin = 20;
constexpr int kLaneHeight = 26;
constexpr int kTimelineHeight = 150;
constexpr int kScrollbarTop = 204;
constexpr int kMoviesGap = 8;

// A low window in the multi-track view can leave no room at all: a player
// is then given no size rather than a negative one.
int size(int value) {
    return std::max(0, value);
}
} // namespace

int nearest(double value) {
    return static_cast<int>(std::round(value));
}

int cut(double value) {
    return static_cast<int>(std::trunc(value));
}

bool isVideo(const QString& file) {
    const QString ending = file.right(3);
    for (const char* audio : {"mp3", "swa", "wav", "caf"})
        if (ending.compare(QLatin1String(audio), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

Choice choose(bool primaryVideo, bool secondaryVideo, bool tertiaryVideo) {
    Choice c;
    if (primaryVideo)
        c.order << 0;
    if (secondaryVideo)
        c.order << 1;
    if (tertiaryVideo)
        c.order << 2;
    switch (c.order.size()) {
    case 3:
        c.layout = Layout::Three;
        break;
    case 2:
        c.layout = Layout::Two;
        break;
    case 1:
        c.layout = Layout::Single;
        break;
    default:
        c.layout = Layout::None;
        break;
    }
    return c;
}

QRect single(const QRect& area) {
    double w = area.width();
    double h = w * kHeightPerWidth;
    if (h > area.height()) {
        // The same number of pixels comes off both sides, so the frame ends
        // wider than 16:9 (and, d being cut, up to a pixel higher than the area).
        const int d = cut(h - area.height());
        h -= d;
        w -= d;
    }
    const int height = size(nearest(h));
    const int width = size(nearest(w));
    const int top = height < area.height() ? area.top() + cut((area.height() - height) / 2.0) : area.top();
    const int left = width < area.width() ? area.left() + cut((area.width() - width) / 2.0) : area.left();
    return QRect(left, top, width, height);
}

QList<QRect> stacked(const QRect& area, int count) {
    // An area lower than its margins leaves the players no height.
    const double h = std::max(0.0, (area.height() - (count + 1) * kMargin) / static_cast<double>(count));
    const double w = h * kWidthPerHeight;
    const double x = area.width() / 2.0 - w / 2.0;
    const int height = nearest(h);
    const int width = nearest(w);
    const int left = area.left() + nearest(x);
    QList<QRect> out;
    for (int i = 0; i < count; ++i)
        out << QRect(left, area.top() + (i + 1) * kMargin + i * height, size(width), size(height));
    return out;
}

QRect parked(int slot) {
    // Height 192 and width 108, as the parking has always made them.
    return QRect(500 * slot, -1000, 108, 192);
}

bool fixedPlace(const QString& controlName, QPoint* place) {
    if (controlName == QLatin1String("MoviePlayerPrimary"))
        *place = QPoint(231, 75);
    else if (controlName == QLatin1String("MoviePlayerSecondary"))
        *place = QPoint(231, 481);
    else if (controlName == QLatin1String("MoviePlayerTertiary"))
        *place = QPoint(596, 481);
    else
        return false;
    return true;
}

QPoint outOfSight() {
    return QPoint(-10000, -10000);
}

TimelineHeights timelineHeights(bool expanded, qint64 visibleMarkerTypes, int scrollbarHeight,
                                int topBarHeight, int bottomBarHeight, int windowHeight) {
    const int lanes = expanded ? kLaneHeight * static_cast<int>(visibleMarkerTypes) : 0;
    TimelineHeights t;
    t.timelineHeight = kTimelineHeight + lanes;
    t.scrollbarTop = kScrollbarTop + lanes;
    t.moviesTop = scrollbarHeight + t.timelineHeight + topBarHeight + kMoviesGap;
    t.moviesHeight = size(windowHeight - t.moviesTop - bottomBarHeight);
    return t;
}

} // namespace MoviePlayerArrangement
