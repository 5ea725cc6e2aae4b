// Undo and redo walked back and forth through a sequence of marker
// operations, the whole marker list checked at every step.
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/markers/MarkersFixture.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"

#include <QMenu>
#include <QTest>

namespace {
constexpr qint64 kChoreo = 1;
constexpr qint64 kAudio = 2;

// What the list shows of a marker, selection left out (undo restores the
// stored selection, and the walk checks the markers).
struct Shown {
    QString time;
    QString type;
    QString note;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << '{' << s.time.toStdString() << ' ' << s.type.toStdString() << ' ' << s.note.toStdString()
              << '}';
}

QAction* actionNamed(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}
} // namespace

class MarkerUndoTest : public MarkersFixture {
protected:
    QList<Shown> shown() const {
        QList<Shown> out;
        for (const Row& r : rows())
            out << Shown{r.time, r.type, r.note};
        return out;
    }
    // The list and MARKERS agree and show the expected state.
    void expectState(const QList<Shown>& expected, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(stored().size(), expected.size());
        EXPECT_EQ(window->state().mMarkersToDraw.size(), expected.size());
    }
};

TEST_F(MarkerUndoTest, UndoAndRedoWalkThroughCreateLabelMoveDeleteAndPaste) {
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    openOnTrack(120.0, 25);
    addMarker(2.0, kAudio, "a");
    rebuild();

    const QList<QList<Shown>> states = {
        // 0: as loaded
        {{"00:00:02:00", "Audio", "a"}},
        // 1: a Choreo marker made at 5 s from the bar
        {{"00:00:02:00", "Audio", "a"}, {"00:00:05:00", "Choreo", ""}},
        // 2: its label entered in the list
        {{"00:00:02:00", "Audio", "a"}, {"00:00:05:00", "Choreo", "Hit"}},
        // 3: moved by one second from the context menu
        {{"00:00:02:00", "Audio", "a"}, {"00:00:06:00", "Choreo", "Hit"}},
        // 4: the Audio marker deleted with the Delete key
        {{"00:00:06:00", "Choreo", "Hit"}},
        // 5: the remaining marker copied and pasted at 10 s
        {{"00:00:06:00", "Choreo", "Hit"}, {"00:00:10:00", "Choreo", "Hit"}},
    };
    expectState(states[0], "loaded");

    setPlayhead(5.0);
    pressBarColumn(0);
    expectState(states[1], "create");

    entries.popupAnswers = {MarkerDialogs::typed("Hit")};
    clickCell(1, 2);
    expectState(states[2], "label");

    clickCell(1, 0); // the anchor of the menu, and the selection
    {
        QMenu menu;
        ASSERT_TRUE(markers().ListboxMarkers_ConstructContextualMenu(menu, 0, 0));
        entries.popupAnswers = {MarkerDialogs::typed("00:00:01:00")};
        markers().ListboxMarkers_ContextualMenuAction(actionNamed(menu, "Move Vardelo By..."));
    }
    expectState(states[3], "move");

    clickCell(0, 0);
    entries.messageAnswers = {"ActionButton"};
    QTest::keyClick(list(), Qt::Key_Delete);
    expectState(states[4], "delete");

    clickCell(0, 0);
    markers().markersClipboardCopyToClipboard();
    setPlayhead(10.0);
    markers().markersClipboardPasteAtPlayhead();
    expectState(states[5], "paste");

    // Back through every step, then nothing more to undo.
    for (int i = 4; i >= 0; --i) {
        ASSERT_TRUE(Window1Markers::undoAvailable()) << i;
        ASSERT_TRUE(window->handleMenuItem("EditUndo"));
        expectState(states[i], ("undo to state " + std::to_string(i)).c_str());
    }
    EXPECT_FALSE(Window1Markers::undoAvailable());
    EXPECT_FALSE(window->menuItemEnabled("EditUndo"));
    window->handleMenuItem("EditUndo");
    expectState(states[0], "undo with an empty stack");

    // Forward again to the newest state; then redo is unavailable.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(Window1Markers::redoAvailable()) << i;
        ASSERT_TRUE(window->handleMenuItem("EditRedo"));
        expectState(states[i], ("redo to state " + std::to_string(i)).c_str());
    }
    EXPECT_FALSE(Window1Markers::redoAvailable());
    EXPECT_FALSE(window->menuItemEnabled("EditRedo"));

    // Undo once more, then a new change: redo is gone, undo comes back to
    // the state before the change.
    window->handleMenuItem("EditUndo");
    expectState(states[4], "undo after redo");
    setPlayhead(1.0);
    pressBarColumn(1);
    const QList<Shown> changed = {{"00:00:01:00", "Audio", ""}, {"00:00:06:00", "Choreo", "Hit"}};
    expectState(changed, "new change");
    EXPECT_FALSE(Window1Markers::redoAvailable());
    window->handleMenuItem("EditUndo");
    expectState(states[4], "undo of the new change");
}

TEST_F(MarkerUndoTest, UndoRestoresTheSavedScrollPosition) {
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    openOnTrack(600.0);
    for (int i = 0; i < 60; ++i)
        addMarker(1.0 + i, kChoreo);
    rebuild();
    list()->setScrollPosition(12);
    markers().Undo_AddToStack();
    list()->setScrollPosition(30);
    markers().Undo_FromStack();
    EXPECT_EQ(list()->scrollPosition(), 12);
}
