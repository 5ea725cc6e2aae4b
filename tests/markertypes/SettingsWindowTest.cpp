// The marker-type settings window: its list, the visibility and lock
// toggles, reordering by drag, and opening the editor.
#include "MarkerTypesFixture.h"

#include "core/database/ModuleDatabase.h"
#include "markertypes/ContainerMarkerSettings.h"
#include "markertypes/MarkerTypeNameField.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/lbMarkerSettingsList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace {

// sendEvent delivers the event before it returns, so a test can check the result on its next line
// without running an event loop. The button argument is the one that changed, buttons those held
// after the change: a release therefore passes the left button and then NoButton.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event{type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier};
    QApplication::sendEvent(w, &event);
}

// A press (and release) on a cell of the list, in the cell's middle.
void clickCell(lbMarkerSettingsList* list, int row, int column) {
    const QPoint at = list->cellRect(row, column).center();
    mouse(list->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(list->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// The target point is read before the press, so toRow means the row as it stood before anything
// moved. With fromRow equal to toRow the pointer goes 12 pixels down and back.
void dragRow(lbMarkerSettingsList* list, int fromRow, int fromColumn, int toRow) {
    const QPoint from = list->cellRect(fromRow, fromColumn).center();
    const QPoint to = list->cellRect(toRow, fromColumn).center();
    mouse(list->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move reports no changed button, just the left one as held. The first step of 12 pixels
    // exceeds Qt's default start distance of 10 for a drag.
    mouse(list->viewport(), QEvent::MouseMove, from + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    mouse(list->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(list->viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class SettingsWindowTest : public MarkerTypesFixture {
protected:
    // The tests share one window instance. It is deleted after Escape or Done, so a pointer
    // returned here must not be used past that point.
    WindowSettings01MarkerTypes* open() {
        auto* window = WindowSettings01MarkerTypes::instance();
        window->show();
        return window;
    }
    // Row tags hold the database id as decimal text. An id without a row gives -1, which is no
    // valid index for the cell calls.
    int rowOf(lbMarkerSettingsList* list, qint64 id) {
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->RowTag(r) == QString::number(id))
                return r;
        return -1;
    }
    // Takes the order from the database and not from the list, so that comparing the two shows
    // whether the list displays what is stored.
    QStringList namesInSortingOrder() {
        QStringList names;
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(
            QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"), QString(), QVariant());
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
            names << rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
        return names;
    }
};

// The types are written before open(), so the first fill of the list has to pick them up. The
// fixture brings seven types; Out and In make nine.
TEST_F(SettingsWindowTest, ListShowsEveryTypeWithItsStateInTheTags) {
    const qint64 out = addMarkerType(QStringLiteral("Out"), 9, 1, temp.file(QStringLiteral("Out.xml")));
    const qint64 in = addMarkerType(QStringLiteral("In"), 8, 2, temp.file(QStringLiteral("In.xml")));
    // A listening type saved unlocked by an older version still has no lock tag.
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = 1 WHERE ID = ?"), {QVariant(in)});
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = 0 WHERE ID = ?"),
        {QVariant(typeId(QStringLiteral("Video")))});
    auto* list = open()->lbMarkerSettings1;
    ASSERT_EQ(list->RowCount(), 9);
    QStringList names;
    for (int r = 0; r < list->RowCount(); ++r)
        names << list->CellText(r, 0);
    EXPECT_EQ(names, namesInSortingOrder());
    EXPECT_EQ(list->ColumnWidths(), QStringLiteral("130, 60, 60, 60, 60"));

    // Cell tag 2 follows MARKER_TYPE_EDITABLE, so "1" there means the type can be edited. An
    // invalid QVariant stands for no tag at all, as for In, whose stored 1 must not show.
    const struct {
        qint64 id;
        QVariant visible, lock, sync;
    } cases[] = {
        {typeId(QStringLiteral("Audio")), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("-")},
        {typeId(QStringLiteral("Video")), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("-")},
        {out, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("\u21F6")},
        {in, QStringLiteral("1"), QVariant(), QStringLiteral("\u21E4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const int row = rowOf(list, c.id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->CellTag(row, 1), c.visible);
        EXPECT_EQ(list->CellTag(row, 2), c.lock);
        EXPECT_EQ(list->CellTag(row, 3), c.sync);
    }
}

// A border belongs to the column on its right: 129 is in column 0 and 130 in column 1. The last
// column starts at 130 + 3 * 60 = 310 and ends at 369. Positions outside the columns also give 0,
// so a result of 0 does not prove that the name was hit.
TEST_F(SettingsWindowTest, ColumnUnderX) {
    lbMarkerSettingsList list;
    EXPECT_EQ(list.whatColumnWasClicked(50), 0) << "no widths before the first DrawRows";
    list.DrawRows();
    const struct {
        int x, column;
    } cases[] = {{-5, 0},  {0, 0},   {129, 0}, {130, 1}, {189, 1},
                 {190, 2}, {310, 4}, {369, 4}, {370, 0}, {500, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(list.whatColumnWasClicked(c.x), c.column);
    }
}

// The cases run in order on one window and one database, so each before value relies on what
// earlier clicks left: hide takes Audio from 1 to 0, show again takes it back, and lock and unlock
// pair up likewise. Moving or dropping a case can break those after it.
TEST_F(SettingsWindowTest, ClicksToggleVisibilityAndLockAndRefreshTheMainWindow) {
    const qint64 listener = addMarkerType(QStringLiteral("In"), 8, 2, temp.file(QStringLiteral("In.xml")));
    const qint64 audio = typeId(QStringLiteral("Audio"));
    const struct {
        const char* name;
        qint64 id;
        int column;
        int timelineHeight;
        const char* dbColumn;
        QVariant before, after;
        QStringList calls;
    } cases[] = {
        {"hide",
         audio,
         1,
         150,
         "MARKER_TYPE_VISABILITY",
         1,
         0,
         {QStringLiteral("DrawLozenges"), QStringLiteral("UpdateMarkersToListbox")}},
        {"show again in the expanded timeline",
         audio,
         1,
         176,
         "MARKER_TYPE_VISABILITY",
         0,
         1,
         {QStringLiteral("DrawLozenges"), QStringLiteral("UpdateMarkersToListbox"),
          QStringLiteral("AutoArrangeTimelineHeight")}},
        {"lock",
         audio,
         2,
         150,
         "MARKER_TYPE_EDITABLE",
         1,
         0,
         {QStringLiteral("DrawLozenges"), QStringLiteral("UpdateMarkersToListbox"),
          QStringLiteral("setScroll 7")}},
        {"unlock",
         audio,
         2,
         150,
         "MARKER_TYPE_EDITABLE",
         0,
         1,
         {QStringLiteral("DrawLozenges"), QStringLiteral("UpdateMarkersToListbox"),
          QStringLiteral("setScroll 7")}},
        {"a listening type stays locked", listener, 2, 150, "MARKER_TYPE_EDITABLE", 0, 0, {}},
        {"the name changes nothing", audio, 0, 150, "MARKER_TYPE_VISABILITY", 1, 1, {}},
    };
    auto* window = open();
    auto* list = window->lbMarkerSettings1;
    // The lock cases expect this 7 back as "setScroll 7": their refresh has to restore the scroll
    // position. The visibility cases expect no such call.
    mainWindowHost.scroll = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindowHost.calls.clear();
        mainWindowHost.timeline = c.timelineHeight;
        // Cleared for each case, so the checks below see the effect of this one click. A click
        // that changes nothing must leave the call list empty and SaveNeeded false.
        App().SaveNeeded = false;
        const QString column = QString::fromLatin1(c.dbColumn);
        ASSERT_EQ(typeColumn(c.id, column).toLongLong(), c.before.toLongLong());
        clickCell(list, rowOf(list, c.id), c.column);
        const QVariant stored = typeColumn(c.id, column);
        EXPECT_EQ(stored.toLongLong(), c.after.toLongLong());
        // toLongLong would also accept the text "1", so the type is checked separately to catch a
        // value stored as text.
        EXPECT_EQ(stored.typeId(), QMetaType::LongLong) << "written as an integer";
        EXPECT_EQ(mainWindowHost.calls, c.calls);
        EXPECT_EQ(App().SaveNeeded, !c.calls.isEmpty());
        // The name column is no toggle, and the listening type's lock must ignore its click. That
        // type's tag is checked after the loop, where it still has to be invalid and not "0".
        if (c.column == 1 || (c.column == 2 && !c.calls.isEmpty())) {
            EXPECT_EQ(list->CellTag(rowOf(list, c.id), c.column).toString(), c.after.toString());
        }
    }
    EXPECT_FALSE(list->CellTag(rowOf(list, listener), 2).isValid());
}

// The click works from the cell's tag, not from the stored value. The last case shows it: the case
// before left 0 in the database, the tag is set to "1", and the click writes 0, where flipping the
// stored 0 would give 1.
TEST_F(SettingsWindowTest, AnEmptyOrOddTagBecomesOneOrZero) {
    auto* list = open()->lbMarkerSettings1;
    const qint64 audio = typeId(QStringLiteral("Audio"));
    const int row = rowOf(list, audio);
    const struct {
        QVariant tag;
        qint64 after;
    } cases[] = {{QVariant(), 1},
                 {QStringLiteral(""), 1},
                 {QStringLiteral("0"), 1},
                 {QStringLiteral("2"), 0},
                 {QStringLiteral("1"), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag.toString().toStdString());
        list->setCellTag(row, 1, c.tag);
        clickCell(list, row, 1);
        EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_VISABILITY")).toLongLong(), c.after);
    }
}

// QList::move(0, 3) states the rule for a drop: the dragged row takes the target's index and the
// rows between shift up by one, so A, B, C, D becomes B, C, D, A.
TEST_F(SettingsWindowTest, DragByTheNameReordersAndRenumbersEveryType) {
    auto* window = open();
    auto* list = window->lbMarkerSettings1;
    const QStringList before = namesInSortingOrder();
    ASSERT_EQ(before.first(), QStringLiteral("Choreo"));

    // From a column other than the name nothing moves (the press is a
    // click of the lock, twice to leave it as it was).
    dragRow(list, 0, 2, 3);
    dragRow(list, 0, 2, 3);
    EXPECT_EQ(namesInSortingOrder(), before);
    for (int r = 0; r < list->RowCount(); ++r)
        EXPECT_EQ(list->CellText(r, 0), before[r]);

    // The lock clicks above refreshed the main window too; without clearing, their calls would
    // spoil the comparison below, which allows a single DrawLozenges.
    mainWindowHost.calls.clear();
    dragRow(list, 0, 0, 3);
    QStringList expected = before;
    expected.move(0, 3);
    EXPECT_EQ(namesInSortingOrder(), expected);
    for (int r = 0; r < list->RowCount(); ++r) {
        EXPECT_EQ(list->CellText(r, 0), expected[r]);
        // The id in the row tag has to travel with the name, or the number would be read from
        // another type.
        EXPECT_EQ(typeColumn(list->RowTag(r).toLongLong(), QStringLiteral("SORTING_NUMBER")).toLongLong(),
                  r + 1);
    }
    EXPECT_EQ(mainWindowHost.calls, QStringList{QStringLiteral("DrawLozenges")});
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(SettingsWindowTest, ADropInPlaceStillNumbersOneToN) {
    // Gaps and repeats in the stored numbers.
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET SORTING_NUMBER = SORTING_NUMBER * 10"));
    // A type numbered 3 has 30 after the first update and now drops to 20, the same as one that
    // was numbered 2.
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET SORTING_NUMBER = 20 WHERE SORTING_NUMBER = 30"));
    auto* list = open()->lbMarkerSettings1;
    const int rows = list->RowCount();
    // Dropping a row on itself keeps it in place, yet the drop still has to write the numbers 1 to
    // n anew.
    dragRow(list, 1, 0, 1);
    QList<qint64> numbers;
    for (int r = 0; r < rows; ++r)
        numbers << typeColumn(list->RowTag(r).toLongLong(), QStringLiteral("SORTING_NUMBER")).toLongLong();
    QList<qint64> expected;
    for (int r = 1; r <= rows; ++r)
        expected << r;
    EXPECT_EQ(numbers, expected);
}

// The handler is called with coordinates directly, so no mouse event is involved. The hand appears
// for x from 0 to 149 and for y from 1 to the last pixel of the last row; y 0 is already outside.
TEST_F(SettingsWindowTest, OpenHandOnlyOverNamesOfRows) {
    auto* window = open();
    auto* list = window->lbMarkerSettings1;
    const int bottom = list->DefaultRowHeight * list->RowCount();
    const struct {
        int x, y;
        Qt::CursorShape shape;
    } cases[] = {
        {0, 1, Qt::OpenHandCursor}, {149, 5, Qt::OpenHandCursor},         {150, 5, Qt::ArrowCursor},
        {10, 0, Qt::ArrowCursor},   {10, bottom - 1, Qt::OpenHandCursor}, {10, bottom, Qt::ArrowCursor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.x).arg(c.y).toStdString());
        window->lbMarkerSettings1_MouseMove(c.x, c.y);
        EXPECT_EQ(list->viewport()->cursor().shape(), c.shape);
    }
}

TEST_F(SettingsWindowTest, EditAndSyncCellsOpenTheEditorOfThatType) {
    auto* window = open();
    // Away from the screen's origin, so that the offset check below fails if the panel ignores the
    // window's position.
    window->move(100, 80);
    auto* list = window->lbMarkerSettings1;
    const qint64 notes = typeId(QStringLiteral("Notes"));
    for (int column : {3, 4}) {
        SCOPED_TRACE(column);
        clickCell(list, rowOf(list, notes), column);
        WindowMarkerDetailsPanel* panel = WindowMarkerDetailsPanel::existing();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(window->mDBindexID, notes);
        EXPECT_EQ(panel->C->mMarkerTypeDBIndexOnOpen, notes);
        EXPECT_EQ(panel->C->TextField1->text(), QStringLiteral("Notes"));
        EXPECT_EQ(panel->frameGeometry().topLeft(), window->frameGeometry().topLeft() + QPoint(0, 350));
        // Cancel leaves the deletion of the panel to a deferred event. Sending such events by hand
        // makes it happen now, so the second round gets a new panel and not the first one.
        panel->C->IconGenericButtonCancel_Pressed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(WindowMarkerDetailsPanel::existing(), nullptr);
    }
}

// An id of -1 in both window and panel marks a type that has no row yet, so saving adds a row:
// seven types become eight, with the new one last at row 7.
TEST_F(SettingsWindowTest, NewTypeOpensAnEmptyEditorAndAddLandsInTheList) {
    auto* window = open();
    window->IconAddAdd1_Pressed();
    WindowMarkerDetailsPanel* panel = WindowMarkerDetailsPanel::existing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window->mDBindexID, -1);
    EXPECT_EQ(panel->C->mMarkerTypeDBIndexOnOpen, -1);
    // An apostrophe ends a text literal in SQL, so this name arrives whole only if the save binds
    // or escapes it.
    panel->C->TextField1->setText(QStringLiteral("Rock 'n' Roll"));
    ASSERT_TRUE(panel->C->SaveAction());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowMarkerDetailsPanel::existing(), nullptr);
    auto* list = window->lbMarkerSettings1;
    ASSERT_EQ(list->RowCount(), 8);
    EXPECT_EQ(list->CellText(7, 0), QStringLiteral("Rock 'n' Roll"));
}

TEST_F(SettingsWindowTest, EscapeClosesTheWindowAndNoOtherKeyDoes) {
    auto* window = open();
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_A);
    // Runs any pending deletion first; otherwise a window closed by Return or A could still be
    // found by existing().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(WindowSettings01MarkerTypes::existing(), window);
    EXPECT_TRUE(window->isVisible());
    mainWindowHost.calls.clear();
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowSettings01MarkerTypes::existing(), nullptr);
    EXPECT_EQ(mainWindowHost.calls, QStringList{QStringLiteral("settingsOpen 0")});
    // The next opening is a fresh window.
    EXPECT_EQ(open()->mDBindexID, 0);
}

TEST_F(SettingsWindowTest, DoneClosesTheWindow) {
    auto* window = open();
    window->IconGenericButtonDone_Pressed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowSettings01MarkerTypes::existing(), nullptr);
}

TEST_F(SettingsWindowTest, EyeShowsTheTypeColourWhenShownAndGreyWhenHidden) {
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = 0 WHERE ID = ?"),
        {QVariant(typeId(QStringLiteral("Video")))});
    auto* list = open()->lbMarkerSettings1;
    const QImage picture = list->viewport()->grab().toImage();
    const struct {
        const char* name;
        ModuleGlobal::Color eye;
    } cases[] = {{"Audio", ModuleGlobal::Color7_Cyan},
                 {"Video", ModuleGlobal::uiColour5_ButtonCancel},
                 {"Pyro", ModuleGlobal::Color8_Green}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect cell = list->cellRect(rowOf(list, typeId(QString::fromLatin1(c.name))), 1);
        // Inside the eye's white, left of its pupil.
        const QPoint at = cell.topLeft() + QPoint(17 + 7, 4 + 12);
        // The grabbed image counts device pixels: at a ratio of 2 the point is read at twice its
        // coordinates. The mask drops the alpha byte, which is 255 for an opaque pixel, so that
        // the rest compares with a plain red-green-blue value.
        EXPECT_EQ(picture.pixelColor(at * picture.devicePixelRatio()).rgb() & 0xFFFFFF, c.eye);
    }
}
