// The marker list's context menu: what it offers, moves, fades, retyping,
// range selections, lock and unlock, delete, and the batch rename.
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/MyNSTouchBar.h"
#include "mainwindow/markers/TouchBar.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"

#include <QMenu>

using ModuleGlobal::mPreferences;

namespace {
// Marker type IDs, as stored in the ID column of MARKER_TYPES. A new marker gets one of them, and
// retyping is checked by comparing them with the stored type.
constexpr qint64 kChoreo = 1;
constexpr qint64 kAudio = 2;
constexpr qint64 kVideo = 3;

// Separators become "-", so the expected lists check the grouping of the items as well as their
// order.
QStringList texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

// Runs menu items without showing a menu: the menu is built for a simulated click, the action is
// found by its text and handed straight to the handler.
class MarkerMenuTest : public MarkersFixture {
protected:
    // Builds the menu for the row and column of a last click, with the rows
    // selected, and runs the item of that text (of the Cue Type submenu when
    // asked). False when no menu was offered or no such item.
    bool choose(int row, int column, const QList<int>& selected, const QString& item, bool cueType = false) {
        // The click and the selection are set separately, so a test can click a row that is not
        // selected. Earlier selections are cleared, which makes each call independent of the one
        // before.
        list()->mRow = row;
        list()->mColumn = column;
        list()->clearSelection();
        for (int r : selected)
            list()->setRowSelected(r, true);
        QMenu menu;
        if (!markers().ListboxMarkers_ConstructContextualMenu(menu, 0, 0))
            return false;
        QMenu* source = &menu;
        if (cueType) {
            source = nullptr;
            // The Cue Type entry is recognised by having a submenu, not by its title.
            for (QAction* a : menu.actions())
                if (a->menu())
                    source = a->menu();
            if (!source)
                return false;
        }
        // The text is compared exactly, case included, which the test with "Pyro" and "pyro"
        // needs. True means that the item was found and run, not that it changed something.
        for (QAction* a : source->actions())
            if (a->text() == item) {
                // The action belongs to the local menu, so it has to be handled before this method
                // returns and the menu is destroyed.
                markers().ListboxMarkers_ContextualMenuAction(a);
                return true;
            }
        return false;
    }
    QList<double> positions() const {
        QList<double> out;
        for (const Stored& s : stored())
            out << s.position;
        return out;
    }
};

TEST_F(MarkerMenuTest, MenuOffersItsItemsByTheClickedCell) {
    openOnTrack();
    addMarker(2.0, kChoreo);
    addMarker(4.0, kVideo);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    const QStringList full = {"Rename...",
                              "-",
                              "Move Vardelo To...",
                              "Move Vardelo By...",
                              "-",
                              QStringLiteral("Select Similar \u21E1"),
                              QStringLiteral("Select Similar \u21E3"),
                              "-",
                              QStringLiteral("Select All \u21E1"),
                              QStringLiteral("Select All \u21E3"),
                              "-",
                              "Cue Type",
                              "-",
                              "Lock Vardelo Type",
                              "-",
                              "Delete Vardelo(s)"};
    QStringList withFade = full;
    // Both inserts go to index 2, so the second lands before the first: "Rename...", "-", "Fade
    // Time...", "-", "Move Vardelo To...".
    withFade.insert(2, "-");
    withFade.insert(2, "Fade Time...");
    // Two markers exist, so row 0 is the editable Choreo, row 1 the locked Video, and row 7 lies
    // beyond the list.
    const struct {
        const char* name;
        int row;
        int column;
        bool fades;
        QStringList items; // empty: no menu
    } cases[] = {
        {"editable, fade timing off", 0, 0, false, full},
        {"editable, fade timing on", 0, 3, true, withFade},
        {"locked type", 1, 1, false, {"Unlock Vardelo Type"}},
        {"last click in NOTE", 0, 2, false, {}},
        {"last click on a row the list no longer has", 7, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mPreferences->pUseFadeTimesForMarkers = c.fades;
        // Set to true before each build, so that false afterwards proves the build cleared it,
        // even in the cases where no menu is offered.
        window->state().SyncMarkers = true;
        list()->mRow = c.row;
        list()->mColumn = c.column;
        QMenu menu;
        const bool offered = markers().ListboxMarkers_ConstructContextualMenu(menu, 0, 0);
        EXPECT_EQ(offered, !c.items.isEmpty());
        if (offered) {
            EXPECT_EQ(texts(menu), c.items);
        }
        // Every build holds the marker sync off.
        EXPECT_FALSE(window->state().SyncMarkers);
    }
    // The Cue Type submenu: every visible type, locked ones included.
    list()->mRow = 0;
    list()->mColumn = 0;
    // Hiding Audio while Video is still locked separates the two flags: the submenu must lose the
    // first and keep the second.
    setTypeFlag(kAudio, "MARKER_TYPE_VISABILITY", 0);
    QMenu menu;
    ASSERT_TRUE(markers().ListboxMarkers_ConstructContextualMenu(menu, 0, 0));
    const QMenu* cueType = nullptr;
    for (QAction* a : menu.actions())
        if (a->menu())
            cueType = a->menu();
    ASSERT_NE(cueType, nullptr);
    EXPECT_EQ(texts(*cueType), (QStringList{"Choreo", "Video", "Notes", "Lighting", "Pyro", "Automation"}));
}

TEST_F(MarkerMenuTest, EmptyListOffersNoMenu) {
    openOnTrack();
    QMenu menu;
    EXPECT_FALSE(markers().ListboxMarkers_ConstructContextualMenu(menu, 0, 0));
    // The sync is held off even when the list is empty and no menu comes up.
    EXPECT_FALSE(window->state().SyncMarkers);
}

TEST_F(MarkerMenuTest, MoveToAndMoveByShiftTheSelectedMarkers) {
    // Rows 0 and 2 are selected in every case, the markers at 2.0 and 10.0. The Audio marker at
    // 8.0 is not, so an 8.0 from it appears in every result.
    const struct {
        const char* name;
        const char* item;
        bool showOffset;
        PopupEntryResult answer;
        // Expected positions in time order, which can differ from the order of creation. For
        // "-5s", 2 - 5 is held at 0 and 10 - 5 gives 5, so with the unmoved 8 the list reads 0, 5,
        // 8. For "1m55s" both moved markers stop at the clip length of 60.
        QList<double> after;
    } cases[] = {
        {"by one second", "Move Vardelo By...", true, MarkerDialogs::typed("00:00:01:00"), {3.0, 8.0, 11.0}},
        {"by minus one second",
         "Move Vardelo By...",
         true,
         MarkerDialogs::typed("-00:00:01:00"),
         {1.0, 8.0, 9.0}},
        {"earlier than the start", "Move Vardelo By...", true, MarkerDialogs::typed("-5s"), {0.0, 5.0, 8.0}},
        {"past the end", "Move Vardelo By...", true, MarkerDialogs::typed("1m55s"), {8.0, 60.0, 60.0}},
        {"to, offset shown",
         "Move Vardelo To...",
         true,
         MarkerDialogs::typed("00:00:20:00"),
         {8.0, 10.0, 18.0}},
        {"unchanged prefill",
         "Move Vardelo By...",
         true,
         MarkerDialogs::typed("00:00:00:00"),
         {2.0, 8.0, 10.0}},
        {"closed", "Move Vardelo By...", true, MarkerDialogs::cancelled(), {2.0, 8.0, 10.0}},
        {"unreadable", "Move Vardelo By...", true, MarkerDialogs::typed("soon"), {2.0, 8.0, 10.0}},
        // With the offset not shown, a target is read as the column shows it.
        {"to, offset hidden",
         "Move Vardelo To...",
         false,
         MarkerDialogs::typed("00:00:04:00"),
         {4.0, 8.0, 12.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mPreferences->pShowOffset = c.showOffset;
        // The track has an offset of 10 s. With the offset shown, a typed target of 20 s means 20
        // - 10 = 10 on the track, so the clicked marker moves from 2 to 10 and the other from 10
        // to 18. With it hidden, 4 s is taken as it stands: a shift of 2, giving 4 and 12.
        openOnTrack(60.0, 25, 10.0);
        addMarker(2.0, kChoreo);
        addMarker(8.0, kAudio);
        addMarker(10.0, kChoreo);
        rebuild();
        // Taken after the setup, so that the check below counts the snapshot of this move alone.
        const qint64 undoBefore = ModuleUndoStack::undoStackIndex;
        entries.popupAnswers = {c.answer};
        ASSERT_TRUE(choose(0, 0, {0, 2}, QString::fromLatin1(c.item)));
        EXPECT_EQ(positions(), c.after);
        // A snapshot whatever the entry.
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, undoBefore + 1);
        // The window goes first, then its tracks and markers, then the undo stack, so the next
        // case does not find markers or snapshots of this one.
        destroyWindow();
        ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
        ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
        ModuleUndoStack::uClearOutUndoStack();
    }
}

TEST_F(MarkerMenuTest, MoveSelectsTheClickedMarkerAndKeepsTheSelection) {
    Window1* w = openOnTrack(60.0);
    addMarker(2.0, kChoreo);
    addMarker(8.0, kAudio);
    addMarker(10.0, kChoreo);
    rebuild();
    entries.popupAnswers = {MarkerDialogs::typed("00:00:30:00")};
    // The clicked row (1) is not selected: rows 0 and 2 move, the shift is
    // measured from the clicked marker.
    ASSERT_TRUE(choose(1, 0, {0, 2}, "Move Vardelo By..."));
    EXPECT_EQ(positions(), (QList<double>{8.0, 32.0, 40.0}));
    // The moved markers are found again at their new rows after sorting and stay selected, and the
    // clicked one joins them. Having been unselected when the move began, it stays at 8.0.
    EXPECT_EQ(list()->selectedRows(), (QList<int>{0, 1, 2}));
    // The playhead goes to the clicked marker, not to one of those that moved.
    EXPECT_DOUBLE_EQ(w->state().mPlayheadPositionInSeconds, 8.0);
}

TEST_F(MarkerMenuTest, SelectedMarkersOfLockedTypesStayPut) {
    openOnTrack(60.0);
    addMarker(2.0, kChoreo);
    addMarker(4.0, kVideo);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    entries.popupAnswers = {MarkerDialogs::typed("00:00:10:00")};
    // The selection includes the locked marker, but only the Choreo one moves, from 2 to 12. This
    // swaps the rows: Video is now row 0 and Choreo row 1.
    ASSERT_TRUE(choose(0, 0, {0, 1}, "Move Vardelo By..."));
    EXPECT_EQ(positions(), (QList<double>{4.0, 12.0}));
    // Row 1 is clicked because the Choreo marker is there now; on the locked row the menu would
    // offer nothing but the unlock item.
    ASSERT_TRUE(choose(1, 0, {0, 1}, QStringLiteral("Audio"), true));
    EXPECT_EQ(stored().at(0).type, kVideo);
    EXPECT_EQ(stored().at(1).type, kAudio);
}

TEST_F(MarkerMenuTest, FadeTimeSetsTheSelectedFades) {
    // The fade item is offered only while this preference is on, so it is set before the menu is
    // built.
    mPreferences->pUseFadeTimesForMarkers = true;
    openOnTrack();
    addMarker(2.0, kChoreo, "", false, 1.0);
    addMarker(4.0, kAudio, "", false, 0.0);
    addMarker(6.0, kAudio, "", false, 0.0);
    rebuild();
    entries.popupAnswers = {MarkerDialogs::typed("3")};
    ASSERT_TRUE(choose(0, 3, {0, 1}, "Fade Time..."));
    // The entry starts with the fade of the clicked row, 1.0 shown as "1", although the other
    // selected marker has 0.
    EXPECT_EQ(entries.popups.last().text, "1");
    EXPECT_EQ(entries.popups.last().caption, "fade");
    EXPECT_DOUBLE_EQ(stored().at(0).fade, 3.0);
    EXPECT_DOUBLE_EQ(stored().at(1).fade, 3.0);
    EXPECT_DOUBLE_EQ(stored().at(2).fade, 0.0);
    EXPECT_EQ(rows().at(1).fade, "3");
}

TEST_F(MarkerMenuTest, CueTypeRetypesByTheChosenTypeItself) {
    openOnTrack();
    addMarker(2.0, kChoreo);
    addMarker(4.0, kChoreo);
    // A type named like a fixed item, and two names differing in case.
    ModuleDatabase::dbaCreateMarkerType(8, "Rename...", "Color1_Yellow", "Circle", 1, 1, 0, false);
    ModuleDatabase::dbaCreateMarkerType(9, "pyro", "Color1_Yellow", "Circle", 1, 1, 0, false);
    rebuild();
    // The submenu entry has the same text as the fixed rename item. The handler must go by the
    // action itself; matching the text would open the rename entry instead.
    ASSERT_TRUE(choose(0, 0, {0, 1}, "Rename...", true));
    EXPECT_EQ(stored().at(0).type, 8);
    EXPECT_EQ(stored().at(1).type, 8);
    EXPECT_TRUE(entries.popups.isEmpty()); // no rename asked
    // Type 6 is "Pyro" and type 9 is "pyro". Looking the type up without regard to case could
    // return the wrong one of the two.
    ASSERT_TRUE(choose(0, 0, {0}, "Pyro", true));
    EXPECT_EQ(stored().at(0).type, 6);
    ASSERT_TRUE(choose(0, 0, {0}, "pyro", true));
    EXPECT_EQ(stored().at(0).type, 9);
    EXPECT_EQ(rows().at(0).type, "pyro");
}

TEST_F(MarkerMenuTest, SelectItemsChangeOnlyTheirRange) {
    openOnTrack();
    // Row 5, a Choreo marker, is the clicked row in all cases. Choreo is on rows 0, 2, 4, 5, 7 and
    // 9, Audio on the others.
    const qint64 types[] = {kChoreo, kAudio, kChoreo, kAudio, kChoreo,
                            kChoreo, kAudio, kChoreo, kAudio, kChoreo};
    for (int i = 0; i < 10; ++i)
        addMarker(1.0 + i, types[i]);
    rebuild();
    const struct {
        const char* item;
        QList<int> before;
        // The Similar items rewrite the rows from the clicked one to the end of the list in their
        // direction: upwards, Audio row 1 loses its selection while rows 6 and 8 keep theirs. The
        // All items replace the whole selection: upwards, rows 7 and 8 are cleared although they
        // lie below the click.
        QList<int> after;
    } cases[] = {
        {"Select Similar \u21E1", {1, 6, 8}, {0, 2, 4, 5, 6, 8}},
        {"Select Similar \u21E3", {1, 3}, {1, 3, 5, 7, 9}},
        {"Select All \u21E1", {7, 8}, {0, 1, 2, 3, 4, 5}},
        {"Select All \u21E3", {0, 1}, {5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The item names need `fromUtf8`, because the arrows are not in Latin-1 and `fromLatin1`
        // would spoil the match.
        ASSERT_TRUE(choose(5, 0, c.before, QString::fromUtf8(c.item)));
        EXPECT_EQ(list()->selectedRows(), c.after);
        // Stored at once.
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(stored().at(r).selected, c.after.contains(r) ? "True" : "False") << r;
    }
    // Selecting is stored in the database but takes no undo snapshot.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
}

TEST_F(MarkerMenuTest, LockAndUnlockTheClickedMarkersType) {
    openOnTrack();
    addMarker(2.0, kAudio);
    rebuild();
    // No row is selected: the clicked row alone decides which type is locked.
    ASSERT_TRUE(choose(0, 0, {}, "Lock Vardelo Type"));
    EXPECT_EQ(ModuleDatabase::dbaSingleIntegerQuery("MARKER_TYPES", "ID", kAudio, "MARKER_TYPE_EDITABLE", {}),
              0);
    // Brackets mark a locked type in the list. The rows are already up to date without the test
    // calling `rebuild()`.
    EXPECT_EQ(rows().at(0).type, "[Audio]");
    // The touch bar drops a locked type, whereas the marker type bar checked below keeps it.
    EXPECT_FALSE(TouchBar::current()->defaultItemIdentifiers.contains("Audio"));
    // The bar still shows the locked type.
    EXPECT_EQ(bar()->lozenges().at(1).name, "Audio");
    ASSERT_TRUE(choose(0, 0, {}, "Unlock Vardelo Type"));
    EXPECT_EQ(ModuleDatabase::dbaSingleIntegerQuery("MARKER_TYPES", "ID", kAudio, "MARKER_TYPE_EDITABLE", {}),
              1);
    EXPECT_EQ(rows().at(0).type, "Audio");
    EXPECT_TRUE(TouchBar::current()->defaultItemIdentifiers.contains("Audio"));
    // Locking and unlocking change the type and not the markers, and neither leaves a snapshot to
    // undo.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
}

TEST_F(MarkerMenuTest, DeleteFromTheMenuAsksNothingAndSkipsLockedMarkers) {
    openOnTrack();
    addMarker(2.0, kChoreo);
    addMarker(4.0, kVideo);
    addMarker(6.0, kChoreo);
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    ASSERT_TRUE(choose(0, 0, {0, 1, 2}, "Delete Vardelo(s)"));
    // The menu item deletes at once, unlike the Delete key, which asks first. The locked marker in
    // the middle of the selection survives.
    EXPECT_TRUE(entries.messages.isEmpty());
    EXPECT_EQ(positions(), QList<double>{4.0});
}

// The number replaces a final "1" that stands as a word of its own. "Intro 1" becomes "Intro 11"
// for k = 11, while "Intro 10", "Hit" and "Intro1" are used as typed for every marker. The method
// is static, so no window or database is needed.
TEST(MarkerRenameRule, NumbersATextEndingInOne) {
    const struct {
        const char* entered;
        int k;
        const char* label;
    } cases[] = {
        {"Intro 1", 1, "Intro 1"},   {"Intro 1", 2, "Intro 2"}, {"Intro 1", 11, "Intro 11"},
        {"Intro 10", 3, "Intro 10"}, {"Hit", 2, "Hit"},         {"Intro1", 2, "Intro1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        EXPECT_EQ(Window1Markers::batchRenameLabel(QString::fromLatin1(c.entered), c.k),
                  QString::fromLatin1(c.label));
    }
}

TEST_F(MarkerMenuTest, RenameNumbersTheSelectedEditableRows) {
    openOnTrack();
    for (int i = 0; i < 6; ++i)
        addMarker(1.0 + i, i == 3 ? kVideo : kChoreo, QStringLiteral("n%1").arg(i));
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    rebuild();
    entries.popupAnswers = {MarkerDialogs::typed("Intro 1")};
    // Row 3 is selected but locked. It keeps its text and uses up no number, so row 5 becomes
    // "Intro 2" and not "Intro 3".
    ASSERT_TRUE(choose(2, 0, {2, 3, 5}, "Rename..."));
    // The entry starts with the note of the clicked row.
    EXPECT_EQ(entries.popups.last().text, "n2");
    EXPECT_EQ(entries.popups.last().caption, "label");
    QStringList notes;
    for (const Stored& s : stored())
        notes << s.note;
    EXPECT_EQ(notes, (QStringList{"n0", "n1", "Intro 1", "n3", "n4", "Intro 2"}));
    EXPECT_EQ(rows().at(5).note, "Intro 2");
    // One snapshot covers the whole batch.
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, 0);
}

TEST_F(MarkerMenuTest, RenameNotConfirmedChangesNothing) {
    openOnTrack();
    addMarker(1.0, kChoreo, "a");
    addMarker(2.0, kChoreo, "b");
    rebuild();
    for (const PopupEntryResult& ending : {MarkerDialogs::cancelled(), MarkerDialogs::closedWithoutEntry()}) {
        entries.popupAnswers = {ending};
        ASSERT_TRUE(choose(0, 0, {0, 1}, "Rename..."));
        EXPECT_EQ(stored().at(0).note, "a");
        EXPECT_EQ(stored().at(1).note, "b");
        // An unconfirmed rename takes no snapshot, unlike an unconfirmed move, which does.
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    }
}

TEST_F(MarkerMenuTest, RenameOfALockedClickedRowAsksNothing) {
    openOnTrack();
    addMarker(1.0, kVideo, "a");
    addMarker(2.0, kChoreo, "b");
    rebuild();
    // Locked after the menu was offered for it.
    list()->mRow = 0;
    setTypeFlag(kVideo, "MARKER_TYPE_EDITABLE", 0);
    list()->setRowSelected(1, true);
    // Called directly, because a menu built now for the locked row would not offer the rename. The
    // method has to check the clicked row itself, and it asks nothing even though the selected row
    // 1 is editable.
    markers().Process_BatchRename();
    EXPECT_TRUE(entries.popups.isEmpty());
    EXPECT_EQ(stored().at(1).note, "b");
}
