// The track list: rows, prefixes, the hint, row positions, database writes,
// drag reorder and its look.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace ModuleGlobal;

// column() reads the text the widget shows and sortingNumbers() reads the value stored in
// TRACK_LIST, so a test can tell a change on screen from one written to the database.
class TrackList : public TracksFixture {
protected:
    QStringList column(int c) const {
        QStringList out;
        const lbSourceList* list = window->form().lbSources;
        for (int row = 0; row < list->rowCount(); ++row)
            out << list->cellText(row, c);
        return out;
    }
    // The numbers come back in the order of the ids passed in, not in table order. A test
    // therefore names the ids in the order it expects and compares with 1, 2, 3. An id without a
    // row gives 0, since an invalid QVariant converts to 0.
    QList<qint64> sortingNumbers(const QList<qint64>& ids) const {
        QList<qint64> out;
        for (qint64 id : ids)
            out << trackColumn(id, "SORTING_NUMBER").toLongLong();
        return out;
    }
};

// The tracks go in as 5, 2, 9, so insertion order and sorting order differ and the list cannot
// pass by showing rows as they were added.
TEST_F(TrackList, RowsFollowSortingNumberWithTheIdAsTag) {
    const qint64 five = addTrack("Five", 5);
    const qint64 two = addTrack("Two", 2);
    const qint64 nine = addTrack("Nine", 9);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    EXPECT_EQ(column(1), QStringList({"Two", "Five", "Nine"}));
    // The prefix counts rows from one and does not show the stored 2, 5 and 9.
    EXPECT_EQ(column(0), QStringList({"1.", "2.", "3."}));
    EXPECT_EQ(list->rowTag(0), two);
    EXPECT_EQ(list->rowTagText(1), QString::number(five));
    EXPECT_EQ(list->rowTag(2), nine);
    EXPECT_EQ(list->item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
}

// The cases share one window and run in order. The unknown style expects what the case before it
// left behind, so moving a case can change what the next one should show.
TEST_F(TrackList, PrefixStyles) {
    const struct {
        const char* style;
        QStringList prefixes;
    } cases[] = {
        {"No Prefix", {"", "", ""}},
        {"'[1]' Track Name", {"[1]", "[2]", "[3]"}},
        {"'1-' Track Name", {"1 -", "2 -", "3 -"}},
        // Another text leaves the prefixes as they were.
        {"Roman", {"1 -", "2 -", "3 -"}},
        {"'1.' Track Name", {"1.", "2.", "3."}},
    };
    addTrack("A", 1);
    addTrack("B", 2);
    addTrack("C", 3);
    Window1* w = openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        mPreferences->pTrackNumbering = QString::fromLatin1(c.style);
        // Setting the preference alone does not touch the rows; this call rewrites column 0 from
        // it.
        w->form().lbSources->UpdatePrefixPreference();
        EXPECT_EQ(column(0), c.prefixes);
    }
}

TEST_F(TrackList, HintShowsExactlyWhileTheListIsEmpty) {
    Window1* w = openWindow();
    FormLabel* hint = w->form().LabelAddTracksHint;
    // isVisible() is true only when the parents are shown as well, so this check also needs
    // openWindow() to have shown the window.
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
              "Drag and drop media files here to create new tracks \nor use the buttons below.");
    addTrack("A", 1);
    w->form().lbSources->LoadListboxFromDB();
    EXPECT_FALSE(hint->isVisible());
    // The rows are removed directly in the database, so the list and the hint catch up only
    // through the reload that follows.
    ModuleDatabase::RemoveAllRows("TRACK_LIST", {}, {});
    w->form().lbSources->LoadListboxFromDB();
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(TrackList, RowUnderAPosition) {
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    EXPECT_EQ(list->whatRowWasClicked(0), -1); // an empty list
    addTrack("A", 1);
    addTrack("B", 2);
    addTrack("C", 3);
    list->LoadListboxFromDB();
    // A row is 25 pixels high: 24 is the last pixel of row 0, 25 the first of row 1, and 74 the
    // last of row 2. From 75 on there is no row and the answer is -1, while a position slightly
    // above the list still counts as row 0.
    const struct { int y, row; } cases[] = {{0, 0}, {24, 0}, {25, 1}, {74, 2}, {75, -1}, {-3, 0}, {400, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(list->whatRowWasClicked(c.y), c.row);
    }
}

TEST_F(TrackList, RowUnderAPositionCountsTheScrollPosition) {
    for (int i = 1; i <= 60; ++i)
        addTrack(QStringLiteral("T%1").arg(i), i);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // The scroll bar counts pixels. Scrolled by 250, y 0 is content position 250, which is row 10,
    // and y 30 is 280, which falls in row 11 (275 to 299). Sixty rows make the content 1500 pixels
    // high; with few rows setValue() would clamp the 250.
    list->verticalScrollBar()->setValue(250);
    EXPECT_EQ(list->whatRowWasClicked(0), 10);
    EXPECT_EQ(list->whatRowWasClicked(30), 11);
}

TEST_F(TrackList, UpdateDbRecordByTheKindOfValue) {
    const qint64 id = addTrack("Song", 4);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    const QString tag = QString::number(id);
    // The cases write to the same row one after another. The last one expects 12.25 because the
    // case before it stored that value, so these two must stay together.
    const struct {
        const char* column;
        QVariant value;
        QVariant stored;
    } cases[] = {
        {"TRACK_NAME", QVariant(QStringLiteral("Renamed")), QVariant(QStringLiteral("Renamed"))},
        {"SORTING_NUMBER", QVariant(7), QVariant(qint64(7))},
        {"SORTING_NUMBER", QVariant(qint64(8)), QVariant(qint64(8))},
        {"PERSISTANT_USER_POSITION", QVariant(12.25), QVariant(12.25)},
        // A Boolean changes nothing, but counts as a write.
        {"PERSISTANT_USER_POSITION", QVariant(true), QVariant(12.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Both flags are cleared for each case, or the first write would satisfy the checks of all
        // later ones.
        App().SaveNeeded = false;
        AutoBackupChangesToSave = false;
        list->UpdateDBRecord(tag, QString::fromLatin1(c.column), c.value);
        EXPECT_EQ(trackColumn(id, c.column), c.stored);
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_TRUE(AutoBackupChangesToSave);
    }
    // No such track: nothing written, nothing marked.
    App().SaveNeeded = false;
    AutoBackupChangesToSave = false;
    // The table holds one track, so id + 1 matches no row; 0 is tried as a second id without one.
    list->UpdateDBRecord(QString::number(id + 1), "TRACK_NAME", QStringLiteral("X"));
    list->UpdateDBRecord("0", "TRACK_NAME", QStringLiteral("X"));
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(AutoBackupChangesToSave);
    // A column the table does not have is refused with the database message.
    list->UpdateDBRecord(tag, "NO_SUCH_COLUMN", QStringLiteral("X"));
    // This has to stop the test on failure, because first() on an empty list is not allowed.
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard.first().startsWith("DB Error: "));
}

TEST_F(TrackList, SaveRowOrderNumbersTheRowsFromOne) {
    const qint64 a = addTrack("A", 5);
    const qint64 b = addTrack("B", 10);
    const qint64 c = addTrack("C", 20);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // Moving row 2 to the top gives C, A, B on screen. The save then replaces 20, 5 and 10 with 1,
    // 2 and 3, closing the gaps between the old numbers.
    list->moveRow(2, 0);
    // Cleared after the move, so that a set flag can come only from the save.
    App().SaveNeeded = false;
    list->SaveRowOrderToDB();
    EXPECT_EQ(sortingNumbers({c, a, b}), QList<qint64>({1, 2, 3}));
    EXPECT_TRUE(App().SaveNeeded);
}

namespace {
// The button is the one that caused the event, the buttons are those held after it. A move during
// a drag therefore has no button but the left one held, and a release has the left button and none
// held. sendEvent() delivers before it returns and takes no ownership, so the event can live on
// the stack.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}
} // namespace

TEST_F(TrackList, DraggingARowRenumbersAtOnceAndIsStoredWhenThePointerLeaves) {
    const qint64 a = addTrack("A", 1);
    const qint64 b = addTrack("B", 2);
    const qint64 c = addTrack("C", 3);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    // A scroll area gets its mouse events through the viewport, so they are sent there; the leave
    // event further down goes to the list itself.
    QWidget* rows = list->viewport();
    // Drag the first row onto the last.
    sendMouse(rows, QEvent::MouseButtonPress, {50, 12}, Qt::LeftButton, Qt::LeftButton);
    // At 25 pixels a row, y 40 lies in row 1 and y 62 in row 2, so the target follows the pointer
    // at each move.
    sendMouse(rows, QEvent::MouseMove, {50, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(list->dragTargetRow(), 1);
    sendMouse(rows, QEvent::MouseMove, {50, 62}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(list->dragTargetRow(), 2);
    sendMouse(rows, QEvent::MouseButtonRelease, {50, 62}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(column(1), QStringList({"B", "C", "A"}));
    EXPECT_EQ(column(0), QStringList({"1.", "2.", "3."}));
    // The id and the selection travel with the dragged row, while the prefixes are counted afresh
    // from the top.
    EXPECT_EQ(list->rowTag(2), a);
    EXPECT_EQ(list->selectedRowIndexes(), QList<int>({2}));
    EXPECT_TRUE(list->mWasReOrdered);
    // The table keeps the old order while the pointer stays over the list.
    EXPECT_EQ(sortingNumbers({a, b, c}), QList<qint64>({1, 2, 3}));

    // Leaving the list is what writes the new order and clears mWasReOrdered.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    EXPECT_EQ(sortingNumbers({b, c, a}), QList<qint64>({1, 2, 3}));
    EXPECT_FALSE(list->mWasReOrdered);

    // Leaving again without a drag writes nothing.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("UPDATE TRACK_LIST SET SORTING_NUMBER = 9 WHERE ID = ?", {a}));
    // A stands in the third row, so a second write of the order would turn the 9 back into 3.
    QApplication::sendEvent(list, &leave);
    EXPECT_EQ(trackColumn(a, "SORTING_NUMBER").toLongLong(), 9);
}

TEST_F(TrackList, PrefixColumnIs42PixelsWideAndTheNameTakesTheRest) {
    addTrack("A", 1);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    EXPECT_EQ(list->columnWidth(0), 42);
    // The list is 230 pixels wide at first, which leaves 188 for the name; at 300 it leaves 258.
    // Only the name column takes up the change.
    EXPECT_EQ(list->columnWidth(1), 230 - 42);
    list->resize(300, list->height());
    EXPECT_EQ(list->columnWidth(0), 42);
    EXPECT_EQ(list->columnWidth(1), 258);
}

TEST_F(TrackList, SelectedRowsArePaintedWithATintAndBoldText) {
    addTrack("A", 1);
    addTrack("B", 2);
    Window1* w = openWindow();
    lbSourceList* list = w->form().lbSources;
    list->selectOnlyRow(1);
    // The image starts fully transparent, so the alpha read at the end is just what the background
    // paint added: 255 * 0.1 is 25.5, rounded to 26.
    QImage image(50, 25, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    EXPECT_FALSE(w->tracks().lbSources_CellBackgroundPaint(p, image.rect(), 0, 1));
    EXPECT_TRUE(w->tracks().lbSources_CellBackgroundPaint(p, image.rect(), 1, 1));
    // The text paint returns false for both rows; the difference lies in the font and pen it
    // leaves on the painter. The plain row goes first, so bold cannot be left over from the
    // selected one.
    EXPECT_FALSE(w->tracks().lbSources_CellTextPaint(p, 0, 1));
    EXPECT_FALSE(p.font().bold());
    EXPECT_EQ(p.font().pixelSize(), 15);
    EXPECT_FALSE(w->tracks().lbSources_CellTextPaint(p, 1, 1));
    EXPECT_TRUE(p.font().bold());
    EXPECT_EQ(p.pen().color(), QColor(0xE3, 0xE3, 0xE3));
    p.end();
    // The tint: the text colour at 10 % opacity.
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), qRound(255 * 0.1));
}
