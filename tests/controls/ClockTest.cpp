#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconTCClock.h"

#include <QSignalSpy>

#include <cmath>

namespace {

class Clock : public CoreFixture {
protected:
    QFontMetricsF metrics{IconTCClock::clockFont()};

    QStringList texts(const QString& timecode) {
        QStringList result;
        for (const IconTCClock::Cell& c : IconTCClock::cells(metrics, timecode, 516))
            result << c.text;
        return result;
    }
};

TEST_F(Clock, LayoutFollowsTheColonAtIndexEightOrLater) {
    EXPECT_TRUE(IconTCClock::usesFrameLayout("00:00:00:00"));
    EXPECT_TRUE(IconTCClock::usesFrameLayout("00:00:00:000"));
    EXPECT_FALSE(IconTCClock::usesFrameLayout("00:00:00.000"));
    EXPECT_FALSE(IconTCClock::usesFrameLayout("00:00:00;00"));
    EXPECT_FALSE(IconTCClock::usesFrameLayout(""));
}

TEST_F(Clock, CellsShowTheTextWithTheClocksOwnSeparators) {
    struct Case {
        const char* timecode;
        QStringList cells;
    };
    const Case cases[] = {
        {"01:23:45:12", {"0", "1", ":", "2", "3", ":", "4", "5", ":", "1", "2"}},
        {"00:02:03.456", {"0", "0", ":", "0", "2", ":", "0", "3", ".", "4", "5", "6"}},
        // Twelve characters with a colon at 8: the frame layout shows two of the last three digits.
        {"00:00:00:123", {"0", "0", ":", "0", "0", ":", "0", "0", ":", "1", "2"}},
        // No colon at 8: millisecond layout, a point, and nothing in the last cell.
        {"00:00:00;00", {"0", "0", ":", "0", "0", ":", "0", "0", ".", "0", "0", ""}},
        // Other characters in places 2 and 5 still show colons.
        {"00 11 22:33", {"0", "0", ":", "1", "1", ":", "2", "2", ":", "3", "3"}},
        {"", {"", "", ":", "", "", ":", "", "", ".", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timecode);
        EXPECT_EQ(texts(QString::fromLatin1(c.timecode)), c.cells);
    }
}

TEST_F(Clock, CellsAreCentredAndDoNotMoveWithTheDigits) {
    const double digit = metrics.horizontalAdvance("8");
    const double colon = metrics.horizontalAdvance(":");
    const double t = metrics.horizontalAdvance("88:88:88:88");
    const auto a = IconTCClock::cells(metrics, "11:11:11:11", 516);
    const auto b = IconTCClock::cells(metrics, "00:00:00:00", 516);
    ASSERT_EQ(a.size(), 11);
    EXPECT_EQ(a.first().x, std::trunc(516 / 2.0 - t / 2.0));
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a.at(i).x, b.at(i).x);
        if (i > 0) {
            const bool afterSeparator = i - 1 == 2 || i - 1 == 5 || i - 1 == 8;
            EXPECT_EQ(a.at(i).x, std::trunc(a.at(i - 1).x + (afterSeparator ? colon : digit)));
        }
    }
}

TEST_F(Clock, NarrowControlStartsLeftOfItsEdge) {
    const auto cells = IconTCClock::cells(metrics, "00:00:00:00", 100);
    EXPECT_LT(cells.first().x, 0);
}

TEST_F(Clock, PressRaisesAtMouseDownAndReleaseEndsTheLook) {
    IconTCClock clock;
    clock.resize(516, 70);
    QSignalSpy spy(&clock, &IconTCClock::Pressed);
    kit_test::press(&clock, {100, 30});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(clock.mHighlight);
    kit_test::release(&clock, {600, 30});
    EXPECT_FALSE(clock.mHighlight);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
