#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// The geometry of the video players in the movie area, as pure functions of
// the movie area's rectangle (window pixels) so that the main window only
// applies what they compute. A shown player gets a 16:9 frame: one player
// fills the area's width (or its height, taking the same number of pixels
// off both sides), two or three are stacked with 20-pixel margins and may
// stick out of a narrow area on both sides.
namespace MoviePlayerArrangement {

// Halves away from zero.
int nearest(double value);
// The fraction dropped toward zero.
int cut(double value);

// A file counts as audio when the last three characters of its name are
// "mp3", "swa", "wav" or "caf" in any letter case; anything else, even an
// empty or odd ending, counts as video. Only the name is looked at.
bool isVideo(const QString& file);

// Which players the layout names, by the video test of the three slots.
enum class Layout { None, Single, Two, Three };
struct Choice {
    Layout layout = Layout::None;
    // Slot numbers (0 primary, 1 secondary, 2 tertiary) of the named players,
    // top to bottom.
    QList<int> order;
};
Choice choose(bool primaryVideo, bool secondaryVideo, bool tertiaryVideo);

// One player filling the area.
QRect single(const QRect& area);
// Two or three players stacked, top to bottom.
QList<QRect> stacked(const QRect& area, int count);
// Where a parked player of a slot goes and how large it becomes.
QRect parked(int slot);

// The fixed place of a player by its control name; false for another name.
bool fixedPlace(const QString& controlName, QPoint* place);
// Where a player that is taken out of sight goes.
QPoint outOfSight();

// The multi-track view's timeline: its height, the scrollbar's top and the
// movie area's top and height for a window of that height.
struct TimelineHeights {
    int timelineHeight = 0;
    int scrollbarTop = 0;
    int moviesTop = 0;
    int moviesHeight = 0;
};
TimelineHeights timelineHeights(bool expanded, qint64 visibleMarkerTypes, int scrollbarHeight,
                                int topBarHeight, int bottomBarHeight, int windowHeight);

} // namespace MoviePlayerArrangement
