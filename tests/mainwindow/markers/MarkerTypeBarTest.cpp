// The marker-type button bar: its rebuild and the window's picture of the
// visible types, the widths, the hit test, presses and the scroll buttons.
#include "controls/IconGenericButtonLeftRight.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "model/MarkerType.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {
// Row IDs in MARKER_TYPES. The first test pairs 2 with the name Audio; 4 is the type it hides, so
// 4 is absent from its expected IDs.
constexpr qint64 kAudio = 2;
constexpr qint64 kNotes = 4;
} // namespace

TEST_F(MarkersFixture, RebuildShowsVisibleTypesInOrderWithTheSettingsButtonLast) {
    Window1* w = openWindow();
    setTypeFlag(kNotes, "MARKER_TYPE_VISABILITY", 0);
    // 99 is higher than the other types' sorting numbers, so type 2 moves from second place to the
    // end: 1, 3, 5, 6, 7, 2.
    setTypeFlag(kAudio, "SORTING_NUMBER", 99);
    // Stores a colour name that cannot be resolved, so that both fallbacks checked below come into
    // play for type 1.
    ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_COLOR = ? WHERE ID = ?",
                                 {QVariant("NoSuchColour"), QVariant(1)});
    lbMarkerTypes* b = bar();
    // The rows were changed directly in the database after the window opened, so the bar has to be
    // rebuilt before anything is read from it.
    b->DrawLozenges();
    const QStringList names = {"Choreo", "Video", "Lighting", "Pyro", "Automation", "Audio"};
    const QList<qint64> ids = {1, 3, 5, 6, 7, 2};
    ASSERT_EQ(b->columnCount(), 7);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->columns()[i].text, names[i]);
        EXPECT_EQ(b->columns()[i].tag, ids[i]);
        // Width: the name's width plus 3 paddings, 2 gaps and the glyph.
        EXPECT_EQ(b->columnWidthArray[i], b->StringLengthInPixels(names[i]) + 45);
        EXPECT_EQ(w->state().mMarkerTypesToDraw[i]->dbIndexID, ids[i]);
        // The window keys this map by the column's position written as text: "0" gives type 1 and
        // "5" gives type 2.
        EXPECT_EQ(w->state().dCurrentMarkerTypes2.value(QString::number(i)), ids[i]);
    }
    EXPECT_EQ(b->columns()[6].text, "    ");
    EXPECT_EQ(b->columns()[6].tag, -1);
    // The settings column is measured from "---", not from the four spaces it holds as text.
    EXPECT_EQ(b->columnWidthArray[6], b->StringLengthInPixels("---") + 45);
    qint64 sum = 0;
    for (qint64 width : b->columnWidthArray)
        sum += width;
    EXPECT_EQ(b->mSumOfColumnWidths, sum);
    // The centre is the right end of the bar less half the last column, cut to a whole number: a
    // sum of 500 and a last width of 61 give 469.
    EXPECT_EQ(b->XPosOfCentreOfSettingsButton, static_cast<qint64>(sum - b->columnWidthArray[6] / 2.0));
    EXPECT_EQ(w->state().mNumberOfVisibleMarkerTypes, 6);
    EXPECT_FALSE(ModuleGlobal::dMarkerTypeColor.contains(kNotes));
    // The bar draws an unknown colour black; the lanes take purple.
    EXPECT_EQ(b->columns()[0].color, 0x000000u);
    EXPECT_EQ(ModuleGlobal::dMarkerTypeColor.value(1), ModuleGlobal::Color5_Purple);
    EXPECT_EQ(ModuleGlobal::dMarkerTypeShape.value(6), "SquarePoint");
    EXPECT_EQ(w->form().TimerClearLozengeHighlight->runMode(), ModeTimer::Single);
}

TEST_F(MarkersFixture, BarWithoutVisibleTypesHoldsOnlyTheSettingsButton) {
    Window1* w = openWindow();
    // There is no WHERE clause, so every type is hidden.
    ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = ?", {QVariant(0)});
    bar()->DrawLozenges();
    ASSERT_EQ(bar()->columnCount(), 1);
    EXPECT_EQ(bar()->columns()[0].tag, -1);
    // With a single column the sum equals its width, so the centre is simply half of it.
    EXPECT_EQ(bar()->XPosOfCentreOfSettingsButton, static_cast<qint64>(bar()->columnWidthArray[0] / 2.0));
    EXPECT_EQ(w->state().mNumberOfVisibleMarkerTypes, 0);
    EXPECT_TRUE(w->state().mMarkerTypesToDraw.isEmpty());
    EXPECT_TRUE(ModuleGlobal::dMarkerTypeColor.isEmpty());
}

TEST_F(MarkersFixture, HitTestGivesBoundariesToTheRightHandColumn) {
    openWindow();
    lbMarkerTypes* b = bar();
    // Fixed widths make the edges independent of the font: the columns start at 0, 100 and 150,
    // and the last one ends at 230.
    b->columnWidthArray = {100, 50, 80};
    const struct {
        qint64 x;
        int column;
    } cases[] = {{0, 0}, {99, 0}, {100, 1}, {149, 1}, {150, 2}, {229, 2}, {230, 2}, {231, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // An x on a shared edge goes to the column on its right, so 100 gives 1. The outer edge
        // 230 has no right-hand neighbour and still counts as column 2; from 231 on the result is
        // -2.
        EXPECT_EQ(b->whatColumnWasClicked(c.x), c.column);
    }
}

TEST_F(MarkersFixture, PressRaisesTheTypeAndHighlightsItsColumn) {
    openWindow();
    lbMarkerTypes* b = bar();
    // The window's own handling (marker creation) is not wanted here.
    QObject::disconnect(b, &lbMarkerTypes::ButtonWasPressed, nullptr, nullptr);
    // The spy must come after the disconnect, which drops every connection of this signal and
    // would silence the spy too.
    QSignalSpy pressed(b, &lbMarkerTypes::ButtonWasPressed);
    pressBarColumn(2);
    ASSERT_EQ(pressed.size(), 1);
    // The signal carries the type's ID, not the column index: column 2 holds type 3. Taking the
    // entry out also empties the spy for the counts below.
    EXPECT_EQ(pressed.takeFirst().at(0).toLongLong(), 3);
    // Released: the pressed look is gone.
    EXPECT_EQ(b->mHighlightColumn, -1);
    // Press and release are sent separately here, because the highlight can only be seen while the
    // button is held.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(b->columnWidthArray[0] + 5), 15));
    EXPECT_EQ(b->mHighlightColumn, 1);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier,
                        QPoint(static_cast<int>(b->columnWidthArray[0] + 5), 15));
    pressBarColumn(b->columnCount() - 1);
    EXPECT_EQ(pressed.takeLast().at(0).toLongLong(), -1);
    // Beyond the last button: nothing.
    b->mHighlightColumn = 4;
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(b->mSumOfColumnWidths + 20), 15));
    // The one entry left is the press on column 1; the first and the settings press were already
    // taken out.
    EXPECT_EQ(pressed.size(), 1);
    // The 4 was set beforehand, so a press outside the columns that reset the highlight to -1
    // would fail here.
    EXPECT_EQ(b->mHighlightColumn, 4);
}

TEST_F(MarkersFixture, ScrollButtonsShowWhenTheButtonsDoNotFit) {
    Window1* w = openWindow();
    lbMarkerTypes* b = bar();
    IconGenericButtonLeftRight* left = w->form().IconLozengeScrollLeft;
    IconGenericButtonLeftRight* right = w->form().IconLozengeScrollRight;
    b->DrawLozenges();
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    for (int i = 0; i < 12; ++i)
        ModuleDatabase::dbaCreateMarkerType(10 + i, QStringLiteral("Marker type number %1").arg(i),
                                            "Color6_Blue", "Square", 1, 1, 0, false);
    b->DrawLozenges();
    // The rest of the test needs an overflow; without one the scroll position computed below would
    // not be positive.
    ASSERT_GT(b->mSumOfColumnWidths, b->width());
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    // This is the furthest scroll, with the last column's right edge on the bar's right edge: a
    // sum of 1500 in a width of 600 gives 900.
    b->setScrollPosition(b->mSumOfColumnWidths - b->width());
    b->LozengeNavigation();
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    // Presses count from the scrolled start.
    QObject::disconnect(b, &lbMarkerTypes::ButtonWasPressed, nullptr, nullptr);
    QSignalSpy pressed(b, &lbMarkerTypes::ButtonWasPressed);
    // Adding the scroll position to this x gives the sum less 5, which lies in the settings
    // column, hence the -1 below.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->width() - 5, 15));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.first().at(0).toLongLong(), -1);
}

TEST_F(MarkersFixture, BarPaintsPillsGlyphsAndDots) {
    openWindow();
    lbMarkerTypes* b = bar();
    b->DrawLozenges();
    QImage image(b->size(), QImage::Format_ARGB32);
    b->render(&image);
    // Inside the first pill's glyph (Choreo: an orange circle centred at
    // 20, 15): the type's colour.
    const QColor glyph = image.pixelColor(20, 15);
    // The mask removes the alpha byte that rgb() includes, leaving red, green and blue to compare.
    EXPECT_EQ(glyph.rgb() & 0xFFFFFF, ModuleGlobal::Color2_Orange);
    // The settings button's middle dot.
    const int settingsLeft = static_cast<int>(b->mSumOfColumnWidths - b->columnWidthArray.last());
    const QColor dot = image.pixelColor(settingsLeft + 2 + 10 + 7 + 2, 15);
    // A lightness threshold on the 0 to 255 scale is enough here; the dot's exact shade is not
    // checked.
    EXPECT_GT(dot.lightness(), 60);
}
