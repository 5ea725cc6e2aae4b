/*
 * Drives the caption buttons with mouse events sent straight to the widgets and reads the result
 * from their public fields and signals. The fill tests hold a static function and a live button
 * against the same table, so the two must agree on every case in it. The cycle tests follow
 * OptionIndex and the text that Pressed carries from click to click. The desktop scheme is shared
 * state, so the fixture sets it back to light after each test.
 */
#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/IconMute.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QSignalSpy>

namespace {

class CaptionButtons : public CoreFixture {
protected:
    void TearDown() override {
        setSystemIsInDarkMode(false);
        CoreFixture::TearDown();
    }
};

TEST_F(CaptionButtons, FillTransparencyByDesktopSchemeAndForcedDarkness) {
    struct Case {
        bool systemDark;
        bool force;
        double normal;
        double pressed;
    };
    // Only a dark desktop with the dark appearance forced as well draws the
    // normal button opaque.
    const Case cases[] = {
        {false, true, 50, 0},
        {true, false, 50, 0},
        {false, false, 50, 0},
        {true, true, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dark " << c.systemDark << " force " << c.force);
        EXPECT_EQ(IconGenericButton::fillTransparency(false, c.systemDark, c.force), c.normal);
        EXPECT_EQ(IconGenericButton::fillTransparency(true, c.systemDark, c.force), c.pressed);
        // The same two inputs now reach the button through the shared settings instead of as
        // arguments.
        setSystemIsInDarkMode(c.systemDark);
        ModuleGlobal::ForceDarkModeAlways = c.force;
        IconGenericButton button;
        EXPECT_EQ(button.currentFillTransparency(), c.normal);
        // The pressed look is switched on through the field, without a mouse event. In the forced
        // dark case the value goes from 0 to 50, in the other three from 50 to 0.
        button.mHighlight = true;
        EXPECT_EQ(button.currentFillTransparency(), c.pressed);
    }
}

TEST_F(CaptionButtons, TransparencyOverrideHoldsInBothStates) {
    IconGenericButton button;
    // 20 is neither of the computed values 0 and 50, so neither can pass for the override.
    button.ButtonTransparancyOverRide = 20;
    EXPECT_EQ(button.currentFillTransparency(), 20);
    button.mHighlight = true;
    EXPECT_EQ(button.currentFillTransparency(), 20);
}

TEST_F(CaptionButtons, CycleWrapsFromTheLastOptionToTheFirst) {
    IconGenericCycleButton cycle;
    cycle.resize(150, 30);
    cycle.InitCycleButton({"A", "B", "C"}, 2);
    QSignalSpy spy(&cycle, &IconGenericCycleButton::Pressed);
    kit_test::click(&cycle);
    EXPECT_EQ(cycle.OptionIndex, 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "A");
    // The first click went from index 2 to 0 and told "A". Three more tell "B", "C" and, after a
    // second wrap, "A" again.
    kit_test::click(&cycle);
    kit_test::click(&cycle);
    kit_test::click(&cycle);
    QStringList told;
    for (const auto& args : spy)
        told << args.at(0).toString();
    EXPECT_EQ(told, QStringList({"A", "B", "C", "A"}));
}

TEST_F(CaptionButtons, CycleWithOneOptionStaysOnIt) {
    IconGenericCycleButton cycle;
    cycle.resize(150, 30);
    cycle.InitCycleButton({"Only"}, 0);
    QSignalSpy spy(&cycle, &IconGenericCycleButton::Pressed);
    kit_test::click(&cycle);
    kit_test::click(&cycle);
    EXPECT_EQ(cycle.OptionIndex, 0);
    // The index has nowhere to go, yet each click still raises Pressed with the option's text.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "Only");
}

TEST_F(CaptionButtons, CycleReleaseOutsideStillSteps) {
    IconGenericCycleButton cycle;
    cycle.resize(150, 30);
    cycle.InitCycleButton({"A", "B"}, 0);
    QSignalSpy spy(&cycle, &IconGenericCycleButton::Pressed);
    kit_test::press(&cycle, {10, 10});
    // The control is 150 wide, so x = 400 lies outside it; press and release still count as one
    // step from "A" to "B".
    kit_test::drag(&cycle, {400, 10});
    kit_test::release(&cycle, {400, 10});
    EXPECT_EQ(cycle.OptionIndex, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "B");
}

TEST_F(CaptionButtons, CycleWithoutOptionsTellsNothing) {
    IconGenericCycleButton cycle;
    cycle.resize(150, 30);
    QSignalSpy spy(&cycle, &IconGenericCycleButton::Pressed);
    kit_test::click(&cycle);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(cycle.mHighlight);
    cycle.grab(); // paints without an option
}

TEST_F(CaptionButtons, SetToOptionIgnoresCaseAndRefusesUnknownTexts) {
    IconGenericCycleButton cycle;
    cycle.InitCycleButton({"Off", "Broadcast", "Listen"}, 0);
    EXPECT_TRUE(cycle.SetToOption("LISTEN"));
    EXPECT_EQ(cycle.OptionIndex, 2);
    // "Listening" begins with the whole of "Listen", so comparing only the beginnings would accept
    // it. A refused text leaves the index at 2.
    EXPECT_FALSE(cycle.SetToOption("Listening"));
    EXPECT_EQ(cycle.OptionIndex, 2);
    EXPECT_FALSE(cycle.SetToOption(""));
    EXPECT_EQ(cycle.currentOption(), "Listen");
}

TEST_F(CaptionButtons, TogglePillFollowsTheCaptionAtTheDefaultSize) {
    IconMute toggle;
    toggle.ButtonCaption = "SOLO";
    EXPECT_DOUBLE_EQ(toggle.pillWidth(), KitPaint::textWidth(KitFont::named(0), "SOLO") + 6.0);
    // The caption drawn at 10 is narrower than the pill.
    EXPECT_LT(KitPaint::textWidth(KitFont::named(10), "SOLO"), toggle.pillWidth());
}

} // namespace
