#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconTCClock.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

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

// What the window holds on screen, and what a paint of all of it makes now:
// equal when every change was painted where it shows.
QImage onScreen(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage paintedAfresh(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(Clock, ARunningClockShowsWhatAPaintOfTheWholeClockShows) {
    // The clock lies over its panel, as in the window, with a label under
    // its lower edge: only what changed is painted again.
    QWidget window;
    window.resize(560, 110);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    auto* clock = new IconTCClock(&window);
    clock->setGeometry(20, 10, 516, 70);
    clock->ClockColor = 0xE0E0E0;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    const char* const shown[] = {
        "00:00:00:01", "00:00:00:02", "00:00:00:02", "00:00:00:24", "00:00:01:00", "00:00:09:24", "00:00:10:00",
        "00:59:59:24", "01:00:00:00", "11:11:11:11", "00:00:00:00",
        // The millisecond layout, and back.
        "00:00:00.000", "00:00:00.001", "00:00:00.999", "00:00:01.000", "00:00:01:00",
        // Texts the clock shows cell by cell, whatever they hold.
        "", "8", "88:88:88:88", "-00:00:01:00",
    };
    for (const char* text : shown) {
        SCOPED_TRACE(text);
        clock->showTimecode(QString::fromLatin1(text));
        EXPECT_EQ(clock->Timecode, QString::fromLatin1(text));
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(window) == paintedAfresh(window); }, 5000));
    }
}

} // namespace
