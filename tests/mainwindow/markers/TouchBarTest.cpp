// The Touch Bar's model: which marker types get a button, their colours,
// the items made on demand, and a press by name.
#include "mainwindow/markers/TouchBar.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/MyNSTouchBar.h"
#include "mainwindow/markers/lbMarkerTypes.h"

namespace {
constexpr qint64 kAudio = 2;
constexpr qint64 kVideo = 3;
constexpr qint64 kPyro = 6;
} // namespace

TEST_F(MarkersFixture, TouchBarShowsTheFirstSevenVisibleUnlockedTypes) {
    openWindow();
    ASSERT_TRUE(TouchBar::BuildAppTouchBar());
    EXPECT_EQ(TouchBar::current()->defaultItemIdentifiers,
              (QStringList{"Choreo", "Audio", "Video", "Notes", "Lighting", "Pyro", "Automation"}));
    // An eighth type and more: still the first seven.
    ModuleDatabase::dbaCreateMarkerType(8, "Extra", "Color1_Yellow", "Circle", 1, 1, 0, false);
    // A locked and a hidden type drop out, and the next ones move up.
    setTypeFlag(kAudio, "MARKER_TYPE_EDITABLE", 0);
    setTypeFlag(kVideo, "MARKER_TYPE_VISABILITY", 0);
    ModuleDatabase::dbaCreateMarkerType(9, "Last", "Color1_Yellow", "Circle", 1, 1, 0, false);
    // The rebuild of the on-screen bar rebuilds the Touch Bar.
    bar()->DrawLozenges();
    EXPECT_EQ(TouchBar::current()->defaultItemIdentifiers,
              (QStringList{"Choreo", "Notes", "Lighting", "Pyro", "Automation", "Extra", "Last"}));
    // The locked type keeps its on-screen button.
    EXPECT_EQ(bar()->lozenges().at(1).name, "Audio");

    ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ?", {QVariant(0)});
    ASSERT_TRUE(TouchBar::BuildAppTouchBar());
    EXPECT_TRUE(TouchBar::current()->defaultItemIdentifiers.isEmpty());
}

TEST_F(MarkersFixture, TouchBarItemsCarryTheDarkenedColourDividedByAHundred) {
    openWindow();
    ModuleDatabase::dbaCreateMarkerType(8, "Odd", "NotAColour", "Circle", 1, 1, 0, false);
    ASSERT_TRUE(TouchBar::BuildAppTouchBar());
    const auto bar = TouchBar::current();
    const auto pyro = bar->makeItemForIdentifier("PYRO");
    ASSERT_NE(pyro, nullptr);
    EXPECT_EQ(pyro->title, "PYRO");
    EXPECT_EQ(pyro->customizationLabel, "Test Item");
    EXPECT_EQ(pyro->visibilityPriority, 1000.0F);
    EXPECT_EQ(pyro->imageScaling, 2);
    const quint32 dark = ModuleDatabase::dbaMarkerColorLookupTouchbar(kPyro);
    EXPECT_NEAR(pyro->bezelColor.redF(), ((dark >> 16) & 0xFF) / 100.0, 1e-4);
    EXPECT_NEAR(pyro->bezelColor.greenF(), ((dark >> 8) & 0xFF) / 100.0, 1e-4);
    EXPECT_NEAR(pyro->bezelColor.blueF(), (dark & 0xFF) / 100.0, 1e-4);
    // Divided by 100, not 255: a channel of 66 gives 0.66.
    EXPECT_NEAR(MyNSTouchBar::bezelColorFor(0x004200).greenF(), 0.66, 1e-4);
    // An unknown colour name: a black button.
    const auto odd = bar->makeItemForIdentifier("Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->bezelColor, QColor::fromRgbF(0.0F, 0.0F, 0.0F, 1.0F));
    // Asked again: a second item, both kept.
    bar->makeItemForIdentifier("Odd");
    EXPECT_EQ(bar->Items.size(), 3);
    EXPECT_EQ(bar->makeItemForIdentifier("Nobody"), nullptr);
}

TEST_F(MarkersFixture, TouchBarPressCreatesAMarkerOfEveryTypeOfThatName) {
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    openOnTrack();
    ModuleDatabase::dbaCreateMarkerType(8, "pyro", "Color1_Yellow", "Circle", 1, 1, 0, false);
    bar()->DrawLozenges();
    setPlayhead(3.0);
    TouchBar::buttonPressed("Pyro");
    QList<qint64> types;
    for (const Stored& s : stored())
        types << s.type;
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (QList<qint64>{kPyro, 8}));
    // A title no qualifying type bears any more (renamed, hidden, locked).
    setTypeFlag(kPyro, "MARKER_TYPE_EDITABLE", 0);
    ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_NAME = ? WHERE ID = ?",
                                 {QVariant("Fire"), QVariant(8)});
    TouchBar::buttonPressed("Pyro");
    EXPECT_EQ(stored().size(), 2);
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(MarkersFixture, TouchBarPressWithoutAMainWindowDoesNothing) {
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    ASSERT_EQ(Window1::existing(), nullptr);
    TouchBar::buttonPressed("Choreo");
    EXPECT_EQ(Window1::existing(), nullptr);
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount("MARKERS", QString(), QVariant()), 0);
}
