// Which frame holds a moment, at every frame rate the players meet, from a
// rate and from a picture's own time span.
#include "player/FrameGrid.h"

#include <gtest/gtest.h>

namespace {
struct Rate {
    const char* name;
    double stored;   // as a container carries it
    double exact;    // the film's real rate
};
const Rate kRates[] = {
    {"23.976", 23.976, 24000.0 / 1001}, {"23.98", 23.98, 24000.0 / 1001}, {"24", 24.0, 24.0},
    {"25", 25.0, 25.0},                 {"29.97", 29.97, 30000.0 / 1001}, {"30", 30.0, 30.0},
    {"50", 50.0, 50.0},                 {"59.94", 59.94, 60000.0 / 1001}, {"60", 60.0, 60.0},
};
} // namespace

TEST(FrameGrid, SnapsStoredRatesToTheFilmsRealRate) {
    for (const Rate& r : kRates) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(FrameGrid::snappedRate(r.stored), r.exact, 1e-9);
    }
    EXPECT_NEAR(FrameGrid::snappedRate(12.5), 12.5, 1e-12);
    EXPECT_EQ(FrameGrid::snappedRate(0.0), 0.0);
    EXPECT_FALSE(FrameGrid::ofRate(-1.0).isKnown());
}

// A moment at a frame's start is that frame's; a moment a microsecond
// before it is the frame before; the middle is the frame's own; frames far
// into a long film still count right.
TEST(FrameGrid, AMomentBelongsToTheFrameWhoseSpanHoldsIt) {
    for (const Rate& r : kRates) {
        SCOPED_TRACE(r.name);
        for (const qint64 origin : {qint64(0), qint64(1'400'000)}) {
            const FrameGrid grid = FrameGrid::ofRate(r.stored, origin);
            for (const qint64 frame : {qint64(0), qint64(1), qint64(37), qint64(1000), qint64(215'999)}) {
                const double start = origin + frame * 1e6 / r.exact;
                EXPECT_EQ(grid.frameAt(start), frame) << "at the start of " << frame;
                EXPECT_EQ(grid.frameAt(start + 0.5e6 / r.exact), frame);
                if (frame > 0) {
                    EXPECT_EQ(grid.frameAt(start - 1.0), frame - 1);
                }
            }
            EXPECT_EQ(grid.frameAt(origin - 500'000.0), 0) << "before the first frame";
        }
    }
}

// A picture's timestamp and duration, rounded to the microsecond as the
// pipeline gives them, name its frame, and the grid made from one picture
// names the others.
TEST(FrameGrid, APicturesOwnTimeSpanNamesItsFrame) {
    for (const Rate& r : kRates) {
        SCOPED_TRACE(r.name);
        const double frameUs = 1e6 / r.exact;
        const FrameGrid byRate = FrameGrid::ofRate(r.stored);
        const FrameGrid byPicture =
            FrameGrid::ofPicture(qint64(7 * frameUs), qint64(frameUs));
        for (const qint64 frame : {qint64(0), qint64(7), qint64(500), qint64(86'399)}) {
            for (const double shift : {-0.9, 0.0, 0.9}) {
                const auto start = static_cast<qint64>(frame * frameUs + shift);
                const auto duration = static_cast<qint64>(frameUs);
                EXPECT_EQ(byRate.frameOf(start, duration), frame);
                EXPECT_EQ(byPicture.frameOf(start, duration), frame);
            }
        }
    }
    EXPECT_FALSE(FrameGrid::ofPicture(0, 0).isKnown());
    EXPECT_EQ(FrameGrid{}.frameAt(1.0), -1);
}
