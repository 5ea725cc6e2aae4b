// The marker list: its rebuild from MARKERS, the geometry of scrolling and
// popups, clicks, the label and fade edits, and the note's fitting.
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/markers/MarkerListDelegate.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "support/InkBands.h"

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>

using ModuleGlobal::mPreferences;

namespace {
// The numbers go with the type names the rows show: Choreo, Audio, Video and Notes.
constexpr qint64 kChoreo = 1;
constexpr qint64 kAudio = 2;
constexpr qint64 kVideo = 3;
constexpr qint64 kNotes = 4;
} // namespace

// Gives each of the four types a different state (plain, synced, locked, hidden) and checks one
// rebuild against the list, the drawn markers and the position lookup.
TEST_F(MarkersFixture, RebuildListsMarkersOfVisibleTypesWithTheirTexts) {
    mPreferences->pUseFadeTimesForMarkers = true;
    mPreferences->pShowOffset = false;
    openOnTrack(120.0, 25);
    setTypeFlag(kAudio, "MARKER_TYPE_CLOUDSYNC", 2);  // listens to a sync file
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);   // locked
    setTypeFlag(kNotes, "MARKER_TYPE_VISABILITY", 0); // hidden
    // The markers are added out of time order, so the expected order of the rows comes from the
    // rebuild's sorting. At 25 frames per second 62.12 s reads as 1 min 2 s and 3 frames.
    addMarker(62.12, kVideo, "locked one", false, 0.0);
    addMarker(0.99, kChoreo, "carry", true, 2.0); // 24.75 frames round to a full second
    addMarker(5.0, kAudio, "", false, 2.5);
    addMarker(7.0, kNotes, "hidden", true, 0.0);
    addMarker(7.5, kChoreo, "Bob's", false, 0.5);
    // Cleared after the setup so that the check at the end speaks for the rebuild alone.
    App().SaveNeeded = false;
    rebuild();
    // A locked type puts brackets round time and type but not round the note. A synced type gets
    // the arrow after its name. Fades lose needless zeros, so 0.5 reads ".5", and a fade of zero
    // is left blank.
    const QList<Row> expected = {
        {"00:00:01:00", "Choreo", "carry", "2", true},
        {"00:00:05:00", QStringLiteral("Audio \u21E4"), "", "2.5", false},
        {"00:00:07:13", "Choreo", "Bob's", ".5", false},
        {"[00:01:02:03]", "[Video]", "locked one", "", false},
    };
    EXPECT_EQ(rows(), expected);
    // Row i of the list and entry i of mMarkersToDraw must be the same marker, because the other
    // handlers use a row number as an index into it.
    const auto& drawn = window->state().mMarkersToDraw;
    ASSERT_EQ(drawn.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list()->rowTag(i), drawn[i]->markerUID);
    // The listed marker with the largest ID is the newest; the hidden one
    // (larger still) does not count.
    EXPECT_TRUE(drawn[2]->MostRecentlyAdded);
    // Counting the flags makes sure that no second marker carries one; the check above looks at a
    // single marker only.
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const auto& m) { return m->MostRecentlyAdded; }),
              1);
    // The lookup leads from a position written as text to the row: "5.0" keeps its decimal and
    // gives row 1. The fallback of -1 is no valid row, so a missing key fails.
    EXPECT_EQ(ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue.value("5.0", -1), 1);
    EXPECT_EQ(ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue.value("7.5", -1), 2);
    EXPECT_FALSE(window->form().LabelAddVardelosHint->isVisible());
    EXPECT_TRUE(window->form().LabelMarkerTime3->isVisible());
    // A rebuild writes nothing.
    EXPECT_FALSE(App().SaveNeeded);
}

namespace {

// A row as the list's model holds it: each cell's roles and values.
using CellData = QMap<int, QVariant>;
// One expected row together with the two ids that the list keeps in cell roles and does not show
// as text.
struct ListedMarker {
    const char* time;
    const char* type;
    qint64 typeId;
    const char* note;
    const char* fade;
    qint64 id;
};

// itemData returns all the roles a cell holds, so a role or value left over from an earlier
// rebuild shows up as a difference. Comparing only the visible texts would miss it.
QList<QList<CellData>> cellsOf(const lbMarkersList* list) {
    QList<QList<CellData>> rows;
    for (int row = 0; row < list->rowCount(); ++row) {
        QList<CellData> cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->model()->itemData(list->model()->index(row, column));
        rows << cells;
    }
    return rows;
}

// The marker's id belongs to the TIME cell and the type's id to the TYPE cell; NOTE and FADE hold
// text and nothing else. An empty text still counts as a display value, so a blank fade has to be
// set and not just left out.
QList<QList<CellData>> cellsFor(std::initializer_list<ListedMarker> markers) {
    QList<QList<CellData>> rows;
    for (const ListedMarker& m : markers)
        rows << QList<CellData>{{{Qt::DisplayRole, QString::fromUtf8(m.time)},
                                 {MarkerListDelegate::kMarkerIdRole, QVariant(m.id)}},
                                {{Qt::DisplayRole, QString::fromUtf8(m.type)},
                                 {MarkerListDelegate::kMarkerTypeRole, QVariant(m.typeId)}},
                                {{Qt::DisplayRole, QString::fromUtf8(m.note)}},
                                {{Qt::DisplayRole, QString::fromUtf8(m.fade)}}};
    return rows;
}

} // namespace

// Whatever the list held before (as many rows, other markers in them, more
// or fewer rows), a rebuild leaves each cell with exactly its own texts and
// roles and the stored selection.
TEST_F(MarkersFixture, EveryRebuildLeavesEachCellWithOnlyItsOwnValues) {
    mPreferences->pUseFadeTimesForMarkers = true;
    mPreferences->pShowOffset = false;
    openOnTrack(120.0, 25);
    // The ids are kept because rows change places during the test; the id is what ties a cell to
    // its marker from one rebuild to the next.
    const qint64 a = addMarker(1.0, kChoreo, "a", false, 2.0);
    const qint64 b = addMarker(2.0, kAudio, "b", true, 0.0);
    const qint64 c = addMarker(3.0, kVideo, "c", false, 0.5);
    // An ASSERT inside a lambda leaves only the lambda. A failed update is reported, but the test
    // goes on to the comparisons.
    const auto update = [](const char* sql, qint64 id) {
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QString::fromLatin1(sql), {QVariant(id)}));
    };
    rebuild();
    EXPECT_EQ(cellsOf(list()), cellsFor({{"00:00:01:00", "Choreo", kChoreo, "a", "2", a},
                                         {"00:00:02:00", "Audio", kAudio, "b", "", b},
                                         {"00:00:03:00", "Video", kVideo, "c", ".5", c}}));
    EXPECT_EQ(list()->selectedRows(), QList<int>{1});

    // As many rows, each now showing another marker or other values.
    setTypeFlag(kChoreo, "MARKER_TYPE_EDITABLE", 0);
    // These statements change the table behind the window's back, so the list shows them only
    // after the next rebuild.
    update("UPDATE MARKERS SET NOTE = 'bb', FADE = 1.5, M_SELECTED = 'False' WHERE ID = ?", b);
    update("UPDATE MARKERS SET POSITION = 0.5, M_SELECTED = 'True' WHERE ID = ?", c);
    rebuild();
    // Marker c moves to 0.5 s, which is 12.5 frames and rounds to 13, and so jumps from the last
    // row to the first. All three rows now show a different marker than before, and a gains
    // brackets from its locked type.
    EXPECT_EQ(cellsOf(list()), cellsFor({{"00:00:00:13", "Video", kVideo, "c", ".5", c},
                                         {"[00:00:01:00]", "[Choreo]", kChoreo, "a", "2", a},
                                         {"00:00:02:00", "Audio", kAudio, "bb", "1.5", b}}));
    // The selection follows M_SELECTED, which moved from b to c, and not the row that was selected
    // before.
    EXPECT_EQ(list()->selectedRows(), QList<int>{0});

    // Fewer rows, then more.
    ASSERT_TRUE(ModuleDatabase::dbaRemoveRow(QStringLiteral("MARKERS"), QStringLiteral("ID"), QVariant(a)));
    rebuild();
    // With a gone, b moves up into its row, so the brackets that stood there must not remain.
    EXPECT_EQ(cellsOf(list()), cellsFor({{"00:00:00:13", "Video", kVideo, "c", ".5", c},
                                         {"00:00:02:00", "Audio", kAudio, "bb", "1.5", b}}));
    const qint64 d = addMarker(4.0, kNotes, "d", true);
    const qint64 e = addMarker(5.0, kChoreo, "", false, 3.0);
    rebuild();
    EXPECT_EQ(cellsOf(list()), cellsFor({{"00:00:00:13", "Video", kVideo, "c", ".5", c},
                                         {"00:00:02:00", "Audio", kAudio, "bb", "1.5", b},
                                         {"00:00:04:00", "Notes", kNotes, "d", "", d},
                                         {"[00:00:05:00]", "[Choreo]", kChoreo, "", "3", e}}));
    // Rows 0 and 2 are c and d, the two markers stored as selected; the unselected row between
    // them has to stay out.
    EXPECT_EQ(list()->selectedRows(), (QList<int>{0, 2}));
    // The newest marker is e, which was inserted last. Its type is locked, but a locked type is
    // still listed and so still counts.
    EXPECT_TRUE(window->state().mMarkersToDraw[3]->MostRecentlyAdded);

    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    rebuild();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_TRUE(window->form().LabelAddVardelosHint->isVisible());
}

// Frames are rounded before the time is split up: at 24 frames per second 3.99 s is 95.76 frames,
// rounds to 96 and reads as a full 4 seconds. A rate of 1000 shows milliseconds after a dot in
// place of frames.
TEST_F(MarkersFixture, TimeTextFollowsFrameFormatAndOffsetDisplay) {
    const struct {
        qint64 fps;
        bool showOffset;
        double position;
        const char* time;
    } cases[] = {
        {25, false, 3.5, "00:00:03:13"},    {24, false, 3.99, "00:00:04:00"},
        {30, false, 3661.1, "01:01:01:03"}, {1000, false, 3.25, "00:00:03.250"},
        {25, true, 3.5, "00:00:13:13"}, // the track's offset of 10 s shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        mPreferences->pShowOffset = c.showOffset;
        // Each case opens a new track, since frame rate and offset are given when the track is
        // made. Its length of 7200 s leaves room for the marker beyond one hour.
        openOnTrack(7200.0, c.fps, 10.0);
        addMarker(c.position, kChoreo);
        rebuild();
        ASSERT_EQ(rows().size(), 1);
        EXPECT_EQ(rows().first().time, QString::fromLatin1(c.time));
        // The window goes before the rows it was built from, and both tables are emptied so that
        // the next case lists only its own marker.
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    }
}

// A list whose markers are all hidden must look the same as one without markers: no rows, nothing
// to draw, and the hint visible.
TEST_F(MarkersFixture, EmptyOrHiddenOnlyListShowsTheHint) {
    openOnTrack();
    addMarker(1.0, kNotes);
    setTypeFlag(kNotes, "MARKER_TYPE_VISABILITY", 0);
    rebuild();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_TRUE(window->state().mMarkersToDraw.isEmpty());
    EXPECT_TRUE(window->form().LabelAddVardelosHint->isVisible());
    // The lookup has to be emptied along with the rows, or a position could still lead to a row
    // that no longer exists.
    EXPECT_TRUE(ModuleGlobal::dMkrToDrawPositionInSeconds_ArrayValue.isEmpty());
    // Fade timing is off, but with no row the FADE heading keeps its state.
    EXPECT_TRUE(window->form().LabelMarkerTime3->isVisible());
}

// No markers are added, so these results come from the list's measurements alone and not from
// existing rows.
TEST_F(MarkersFixture, ScrollTargetAndRowCentres) {
    openOnTrack();
    lbMarkersList* l = list();
    const struct {
        int rowHeight;
        int height;
        qint64 row;
        // The targets equal the row less a quarter of the rows that fit, cut toward zero: 677 / 30
        // / 4 is 5.64, so row 10 gives 4.36 and then 4, and row 0 gives -5. Negative targets are
        // returned as they are.
        int target;
    } cases[] = {
        {30, 677, 10, 4},
        {30, 677, 3, -2},
        {30, 677, 0, -5},
        {20, 677, 50, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        l->verticalHeader()->setDefaultSectionSize(c.rowHeight);
        l->resize(512, c.height);
        l->mScrollPosition = c.row;
        EXPECT_EQ(l->cMidScrollToPosition(), c.target);
    }
    l->verticalHeader()->setDefaultSectionSize(30);
    // A centre is the row times the row height plus half a row: 4 x 30 + 15 = 135.
    EXPECT_EQ(l->centreYPosOfRow(0), 15);
    EXPECT_EQ(l->centreYPosOfRow(4), 135);
    l->resize(513, 677);
    EXPECT_EQ(l->centreXPosOfColumn(), 256);
    // The widths add up to 492, leaving 20 of the 512 pixels unassigned. TIME and TYPE take the
    // first 195, which is where the notes begin.
    EXPECT_EQ(lbMarkersList::columnWidthsFor(512), (QList<int>{90, 105, 270, 27}));
}

// A rebuild may not throw the user back to the top. Sixty rows keep row 20 a possible first row
// both before and after.
TEST_F(MarkersFixture, RebuildKeepsTheFirstVisibleRowWhileTheListIsLongEnough) {
    openOnTrack(600.0);
    for (int i = 0; i < 60; ++i)
        addMarker(1.0 + i, kChoreo);
    rebuild();
    list()->setScrollPosition(20);
    // Without this check a list that never scrolled could make the comparison below meaningless.
    ASSERT_EQ(list()->scrollPosition(), 20);
    rebuild();
    EXPECT_EQ(list()->scrollPosition(), 20);
}

// The figures 290 and 60 are the popup's width and height, and 145 is half of that width. All
// positions are in screen coordinates.
TEST_F(MarkersFixture, PopupPlacementCentresOnTheListAndStaysInTheWindow) {
    Window1* w = openOnTrack(600.0);
    for (int i = 0; i < 40; ++i)
        addMarker(1.0 + i, kChoreo);
    rebuild();
    lbMarkersList* l = list();
    const QWidget* content = w->centralWidget();
    const QPoint origin = content->mapToGlobal(QPoint(0, 0));
    const QPoint at = l->mapTo(content, QPoint(0, 0));
    // popupLocationSetter takes its row from mRow, which a click normally sets, so it has to be
    // set before the call.
    l->mRow = 0;
    l->popupLocationSetter();
    EXPECT_EQ(l->popupTopY, origin.y() + at.y() + l->rowHeight() / 2 + 10);
    // The popup is centred on the list unless that would carry it past the window's right edge;
    // then it ends at that edge.
    const qint64 left =
        std::min<qint64>(origin.x() + at.x() + l->width() / 2 - 145, origin.x() + content->width() - 290);
    EXPECT_EQ(l->popupLeftX, left);
    // A row far down: the popup ends at the window's bottom edge.
    l->mRow = 39;
    l->popupLocationSetter();
    EXPECT_EQ(l->popupTopY, origin.y() + content->height() - 60);
}

// Follows one click through its effects: row and column are noted, the playhead moves, and the
// selection reaches the markers in memory and the table.
TEST_F(MarkersFixture, ClickOnTimeMovesThePlayheadAndStoresTheSelection) {
    Window1* w = openOnTrack();
    addMarker(3.0, kChoreo);
    addMarker(8.0, kAudio);
    rebuild();
    clickCell(1, 0);
    EXPECT_EQ(list()->mRow, 1);
    EXPECT_EQ(list()->mColumn, 0);
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 8.0);
    // The click's selection reached the markers and MARKERS.
    EXPECT_FALSE(list()->mWasClicked);
    EXPECT_TRUE(w->state().mMarkersToDraw[1]->mSelected);
    EXPECT_EQ(stored().at(1).selected, "True");
    EXPECT_EQ(stored().at(0).selected, "False");
    // The sync of markers stays switched off while the pointer is over the list, and Leave
    // switches it back on.
    EXPECT_FALSE(w->state().SyncMarkers);
    EXPECT_EQ(list()->mouseDownTime.size(), 1);
    // Leaving the list lets the sync run again.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the flag can be checked straight away and
    // the event may live on the stack.
    QCoreApplication::sendEvent(list(), &leave);
    EXPECT_TRUE(w->state().SyncMarkers);
}

// The selection is handed on to the markers and the table only when mWasClicked announces it.
// Selecting through code alone does not raise that flag, so both keep their old state.
TEST_F(MarkersFixture, SelectionMadeByCodeIsNotStored) {
    openOnTrack();
    addMarker(3.0, kChoreo);
    rebuild();
    list()->setSelectedRowIndex(0);
    EXPECT_EQ(stored().at(0).selected, "False");
    EXPECT_FALSE(window->state().mMarkersToDraw[0]->mSelected);
}

TEST_F(MarkersFixture, NoteClickEditsTheLabelLiterally) {
    Window1* w = openOnTrack();
    addMarker(3.0, kChoreo, "old");
    rebuild();
    // The label mixes both kinds of quotes, so it comes back unchanged only if the text is never
    // pasted into an SQL statement.
    entries.popupAnswers << MarkerDialogs::typed("Bob's \"big\" cue");
    clickCell(0, 2);
    ASSERT_EQ(entries.popups.size(), 1);
    EXPECT_EQ(entries.popups.first().caption, "label");
    EXPECT_EQ(entries.popups.first().text, "old");
    // The click itself works out popupLeftX and popupTopY, so the request has to match what the
    // list now holds.
    EXPECT_EQ(entries.popups.first().position,
              QPoint(static_cast<int>(list()->popupLeftX), static_cast<int>(list()->popupTopY)));
    EXPECT_EQ(stored().at(0).note, "Bob's \"big\" cue");
    EXPECT_EQ(rows().at(0).note, "Bob's \"big\" cue");
    // Index 0 means exactly one snapshot, the one the undo further down goes back to.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_TRUE(App().SaveNeeded);
    // The NOTE click neither moves the playhead nor hands a selection on.
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 0.0);
    EXPECT_EQ(list()->mColumn, 2);
    // Undo brings the old label back.
    markers().Undo_FromStack();
    EXPECT_EQ(stored().at(0).note, "old");
}

// A cancelled edit takes the same path as a confirmed one, only with the old text. This differs
// from creation, where a cancel drops the marker.
TEST_F(MarkersFixture, NoteClickClosedWithoutEntryWritesTheOldLabelBack) {
    openOnTrack();
    addMarker(3.0, kChoreo, "keep");
    rebuild();
    entries.popupAnswers << MarkerDialogs::cancelled();
    clickCell(0, 2);
    EXPECT_EQ(stored().at(0).note, "keep");
    // Still a snapshot and an unsaved change, as for any entry.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_TRUE(App().SaveNeeded);
}

// The lock is checked before the snapshot as well as before the popup, so a refused click leaves
// no undo step behind.
TEST_F(MarkersFixture, NoteClickOnALockedMarkerOpensNothing) {
    openOnTrack();
    addMarker(3.0, kVideo, "fixed");
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    clickCell(0, 2);
    EXPECT_TRUE(entries.popups.isEmpty());
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
}

// A column name cannot be bound as a value, so it has to be one the list accepts, and others
// return false. The text itself may contain SQL and is stored character for character.
TEST_F(MarkersFixture, UpdateDBRecordWritesOnlyTheListsTextColumns) {
    openOnTrack();
    const qint64 id = addMarker(3.0, kChoreo, "a");
    rebuild();
    EXPECT_TRUE(list()->UpdateDBRecord(QString::number(id), "NOTE", "x'); DROP TABLE MARKERS; --"));
    EXPECT_EQ(stored().at(0).note, "x'); DROP TABLE MARKERS; --");
    // As a column name this text would slip a second assignment into the statement; the position
    // check at the end shows that it was not carried out.
    EXPECT_FALSE(list()->UpdateDBRecord(QString::number(id), "POSITION = 0, NOTE", "y"));
    EXPECT_FALSE(list()->UpdateDBRecord(QString::number(id), "TRACK_LIST_INDEX_LOOKUP", "9"));
    EXPECT_EQ(stored().size(), 1);
    EXPECT_DOUBLE_EQ(stored().at(0).position, 3.0);
}

// Whole seconds are dropped before the comparison: 1100000000 ns counts as 100000000 and edits,
// while 1200000000 counts as 200000000 and does not. The limit of 181000000 itself still edits.
TEST(MarkerListRules, DoubleClickLooksOnlyAtThePartBelowOneSecond) {
    const struct {
        qint64 ns;
        bool edits;
    } cases[] = {
        {150000000, true},  {181000000, true},  {181000001, false},
        {200000000, false}, {1100000000, true}, {1200000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns);
        EXPECT_EQ(Window1Markers::doubleClickIntervalEdits(c.ns), c.edits);
    }
}

// A note that fits at 15 keeps that size. Otherwise the sizes are tried downwards and the result
// is one below the first that fits: a column as wide as the text at 14 gives 13. If 12 is still
// too wide, the result is 11 and fits is false.
TEST(MarkerListRules, NoteShrinksOneSizeBelowTheFirstThatFits) {
    const QString note = QStringLiteral("A rather long note for the column");
    // Widths are cut to whole pixels, as column widths are. A column exactly as wide as the text
    // counts as fitting.
    const auto width = [&](int size) {
        return static_cast<int>(std::trunc(KitPaint::textWidth(KitFont::named(size), note)));
    };
    const struct {
        int column;
        int size;
        bool fits;
    } cases[] = {
        {width(15), 15, true}, {width(14), 13, true},      {width(13), 12, true},
        {width(12), 11, true}, {width(12) - 1, 11, false},
    };
    // The cases need each size to measure narrower than the one above.
    for (int size = 15; size > 12; --size)
        if (width(size - 1) >= width(size))
            GTEST_SKIP() << "the installed font measures two sizes alike";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const MarkerListDelegate::NoteFit fit = MarkerListDelegate::fitNote(note, c.column);
        EXPECT_EQ(fit.pixelSize, c.size);
        EXPECT_EQ(fit.fits, c.fits);
    }
}

namespace {
// The note cell of a 420 x 44 row as the list's delegate draws it on black.
QImage drawnNote(const QString& note) {
    // Four columns with the note in the third, as in the list, because the delegate treats a cell
    // by its column.
    QStandardItemModel model(1, 4);
    model.setItem(0, 2, new QStandardItem(note));
    MarkerListDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 420, 44);
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. The fill gives ink a known background and makes two
    // drawings comparable.
    image.fill(Qt::black);
    QPainter p(&image);
    delegate.paint(&p, option, model.index(0, 2));
    return image;
}
} // namespace

// A note of megabytes is drawn as its start would be, without laying the rest out.
TEST(MarkerListRules, AHugeNoteIsDrawnAsItsVisibleStart) {
    QString huge;
    huge.reserve(5 * 1024 * 1024);
    while (huge.size() < 5 * 1024 * 1024)
        huge += QStringLiteral("Strobe on the downbeat, ");
    // Compares the two drawings pixel by pixel. The first 20000 characters run far beyond a 420
    // pixel row, so whatever differs after them could not be seen.
    EXPECT_EQ(drawnNote(huge), drawnNote(huge.left(20000)));
}

// A note that breaks its line is drawn in two lines, each in the row.
TEST(MarkerListRules, ANoteBreaksItsLineAtALineBreak) {
    // Letters without ascenders or descenders leave a gap between lines.
    EXPECT_EQ(inkBands(drawnNote(QStringLiteral("ace ace"))), 1);
    const QImage broken = drawnNote(QStringLiteral("ace ace\nace"));
    // Two separate bands of ink mean two lines. They stay apart only because these letters have no
    // strokes reaching up or down into the gap.
    EXPECT_EQ(inkBands(broken), 2);
    // The second line ends above the row's bottom.
    EXPECT_EQ(inkBands(broken, QRect(0, broken.height() - 1, broken.width(), 1), 0), 0);
    // The word is far narrower than 400 pixels, so it is the line break alone that makes fits
    // false.
    EXPECT_FALSE(MarkerListDelegate::fitNote(QStringLiteral("ace\nace"), 400).fits);
}

TEST_F(MarkersFixture, AMarkerWithAHugeLabelIsListedAndDrawn) {
    openOnTrack();
    const QString huge(5 * 1024 * 1024, QLatin1Char('x'));
    addMarker(3.0, kChoreo, huge);
    rebuild();
    ASSERT_EQ(rows().size(), 1);
    // The list keeps the note at full length; shortening is a matter for drawing only.
    EXPECT_EQ(rows()[0].note, huge);
    // Grabbing the window paints it, which takes the long note through the list's drawing and not
    // just through the model.
    EXPECT_FALSE(window->grab().isNull());
}

TEST_F(MarkersFixture, DoubleClickEditsTheClickedCell) {
    mPreferences->pUseFadeTimesForMarkers = true;
    openOnTrack();
    addMarker(3.0, kChoreo, "a");
    rebuild();
    lbMarkersList* l = list();
    // Sets what a first press would have left behind: the row, the column and a fresh time stamp.
    // The time stamp makes the interval short enough to count as an edit.
    const auto doubleClickOn = [&](int column) {
        l->mRow = 0;
        l->mColumn = column;
        l->mouseDownTime = {lbMarkersList::nowNanoseconds()};
        markers().ListboxMarkers_DoubleClick();
    };
    // FADE: a time in seconds, stored and shown as the fade's text.
    entries.popupAnswers = {MarkerDialogs::typed("2.5")};
    doubleClickOn(3);
    ASSERT_EQ(entries.popups.size(), 1);
    EXPECT_EQ(entries.popups.last().caption, "fade");
    EXPECT_EQ(rows().at(0).fade, "2.5");
    // An edited fade has to agree in three places: the cell, the table and the marker in memory.
    EXPECT_DOUBLE_EQ(stored().at(0).fade, 2.5);
    EXPECT_DOUBLE_EQ(window->state().mMarkersToDraw[0]->markerFade, 2.5);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    // An unreadable fade: the reader's message, nothing changed, no snapshot.
    entries.popupAnswers = {MarkerDialogs::typed("soon")};
    // The answer is read before the snapshot is taken, so a text that is no time must leave the
    // undo index at 0.
    doubleClickOn(3);
    EXPECT_DOUBLE_EQ(stored().at(0).fade, 2.5);
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
    EXPECT_EQ(messages.all().size(), 1);
    // NOTE: the label.
    entries.popupAnswers = {MarkerDialogs::typed("b")};
    doubleClickOn(2);
    EXPECT_EQ(stored().at(0).note, "b");
    // TIME: nothing.
    const qsizetype asked = entries.popups.size();
    // Comparing with the number of popups asked so far shows that no new one came, without
    // clearing the record.
    doubleClickOn(0);
    EXPECT_EQ(entries.popups.size(), asked);
    // Fade timing off: a FADE double-click opens nothing.
    mPreferences->pUseFadeTimesForMarkers = false;
    doubleClickOn(3);
    EXPECT_EQ(entries.popups.size(), asked);
}

// Cancelling keeps the default as it was, while confirming an empty field sets it to 0.0; the two
// must not be treated alike.
TEST_F(MarkersFixture, FadeHeadingSetsTheDefaultFade) {
    openOnTrack();
    const struct {
        double before;
        PopupEntryResult answer;
        double after;
    } cases[] = {
        {0.0, MarkerDialogs::typed("2.5"), 2.5},
        {1.5, MarkerDialogs::cancelled(), 1.5},
        {1.5, MarkerDialogs::typed("1.5"), 1.5},
        {2.0, MarkerDialogs::typed(""), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        mPreferences->pUseFadeTimeDefault = c.before;
        entries.popupAnswers = {c.answer};
        markers().LabelMarkerTime3_MouseDown(0, 0);
        EXPECT_DOUBLE_EQ(mPreferences->pUseFadeTimeDefault, c.after);
        EXPECT_EQ(entries.popups.last().validationMask, "99.9");
        // Four characters is exactly the length of the mask, as in 12.5.
        EXPECT_EQ(entries.popups.last().maximumCharacters, 4);
        EXPECT_EQ(entries.popups.last().caption, "default fade time");
    }
}

// Without a selection the step starts from the playhead, with one from the first selected row:
// rows 1 and 3 give 2 for down and 0 for up. Down from the last row stays there.
TEST_F(MarkersFixture, ArrowKeysStepTheSelectionAndThePlayhead) {
    Window1* w = openOnTrack();
    addMarker(10.0, kChoreo);
    addMarker(20.0, kChoreo);
    // Two markers share the time 20.0. With the playhead on them, down takes the first of the
    // pair, row 1, and up takes the last, row 2.
    addMarker(20.0, kAudio);
    addMarker(30.0, kChoreo);
    rebuild();
    const struct {
        const char* name;
        QList<int> selected;
        double playhead;
        const char* key;
        int expectedRow; // -1: nothing changes
    } cases[] = {
        {"none, between, down", {}, 15.0, "Down", 1},
        {"none, between, up", {}, 15.0, "Up", 0},
        {"none, on equal markers, down", {}, 20.0, "Down", 1},
        {"none, on equal markers, up", {}, 20.0, "Up", 2},
        {"none, after the last, down", {}, 31.0, "Down", -1},
        {"none, before the first, up", {}, 5.0, "Up", -1},
        {"rows 1 and 3, down", {1, 3}, 0.0, "Down", 2},
        {"rows 1 and 3, up", {1, 3}, 0.0, "Up", 0},
        {"last row, down", {3}, 0.0, "Down", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list()->clearSelection();
        for (int r : c.selected)
            list()->setRowSelected(r, true);
        setPlayhead(c.playhead);
        list()->ArrowKeyUpAction(QString::fromLatin1(c.key));
        // With no marker in that direction the key must leave both the selection and the playhead
        // alone, so there is no row to look up.
        if (c.expectedRow < 0) {
            EXPECT_EQ(list()->selectedRows(), c.selected);
            EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, c.playhead);
            continue;
        }
        EXPECT_EQ(list()->selectedRows(), QList<int>{c.expectedRow});
        EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds,
                         w->state().mMarkersToDraw[c.expectedRow]->markerPositionSeconds);
        // Unlike a plain selection by code, a step with the arrow keys is stored.
        EXPECT_EQ(stored().at(c.expectedRow).selected, "True");
    }
    // The list's own arrow keys do the same.
    list()->setSelectedRowIndex(0);
    // Sends a real key press, which shows that the widget passes the key on; the loop above calls
    // the action directly.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(list()->selectedRows(), QList<int>{1});
}

// A pending mWasClicked would make any selection change look like the user's. Rebuilding and
// deselecting both change the selection, so they must neither act on the flag nor use it up.
TEST_F(MarkersFixture, RebuildAndDeselectionWriteNothingEvenWithAClickPending) {
    openOnTrack();
    addMarker(3.0, kChoreo, "", true);
    addMarker(4.0, kChoreo, "", true);
    rebuild();
    // A click on a row that raised no selection change leaves its flag.
    list()->mWasClicked = true;
    App().SaveNeeded = false;
    rebuild();
    EXPECT_EQ(list()->selectedRows(), (QList<int>{0, 1}));
    markers().DeSelectAllMarkers();
    EXPECT_TRUE(list()->selectedRows().isEmpty());
    EXPECT_FALSE(window->state().mMarkersToDraw[0]->mSelected);
    // Deselecting clears the list and the markers in memory but not the table, so both rows are
    // still stored as selected.
    EXPECT_EQ(stored().at(0).selected, "True");
    EXPECT_EQ(stored().at(1).selected, "True");
    EXPECT_FALSE(App().SaveNeeded);
    // The next selection change is handed on as the click's.
    EXPECT_TRUE(list()->mWasClicked);
    // This change does use up the flag: it is lowered, and the table now follows the list, with
    // row 0 off and row 1 on.
    list()->setSelectedRowIndex(1);
    EXPECT_FALSE(list()->mWasClicked);
    EXPECT_EQ(stored().at(0).selected, "False");
    EXPECT_EQ(stored().at(1).selected, "True");
}

TEST_F(MarkersFixture, PointerIsATextCursorOverTheNotes) {
    openOnTrack();
    addMarker(3.0, kChoreo);
    rebuild();
    // The limits depend on the width: at 512 the columns before the notes take 90 + 105 = 195
    // pixels, and 195 itself still belongs to them.
    list()->resize(512, 677);
    const auto moveTo = [&](int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), list()->viewport()->mapToGlobal(QPointF(x, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The events go to the viewport because that is where a scrolling Qt view receives the
        // mouse; its cursor is also the one that is read back.
        QCoreApplication::sendEvent(list()->viewport(), &move);
        return list()->viewport()->cursor().shape();
    };
    EXPECT_EQ(moveTo(195), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(196), Qt::IBeamCursor);
    EXPECT_EQ(moveTo(464), Qt::IBeamCursor); // 195 + 0.527 x 512 = 464.8
    EXPECT_EQ(moveTo(465), Qt::ArrowCursor);
}

// Uses real mouse events, so row, column and time stamp come from the presses themselves and are
// not set by hand.
TEST_F(MarkersFixture, DoubleClickOnAFadeCellAsksForTheFade) {
    mPreferences->pUseFadeTimesForMarkers = true;
    openOnTrack();
    addMarker(3.0, kChoreo, "a", false, 1.0);
    rebuild();
    // Ending the entry with Tab counts as confirming it, just as Return does.
    entries.popupAnswers = {MarkerDialogs::tabbed("4")};
    // visualRect is given in the viewport's coordinates, which is why the clicks below are sent to
    // the viewport.
    const QRect cell = list()->visualRect(list()->model()->index(0, 3));
    // The first press of a double-click is a click of its own.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(entries.popups.isEmpty());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(entries.popups.size(), 1);
    EXPECT_EQ(entries.popups.first().caption, "fade");
    EXPECT_EQ(entries.popups.first().text, "1");
    EXPECT_DOUBLE_EQ(stored().at(0).fade, 4.0);
    EXPECT_EQ(rows().at(0).fade, "4");
}
