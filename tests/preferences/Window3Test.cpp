// The keyboard-shortcuts dialog: key texts, assigning, clearing and
// restoring keys in both lists, duplicates, and the key dictionaries.
#include "preferences/Window3.h"
#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "preferences/PreferencesFixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTableWidget>

using prefs_test::click;
using prefs_test::key;

namespace {

// Drives the dialog with simulated key presses and clicks, then compares what the lists show with
// what was stored. A key given to an action ends up in the preferences, while one given to a
// marker type ends up in the database, and each kind has its own dictionary from key code to
// owner. Starting values that a test wants loaded are put in place before openDialog(), and a row
// is selected before a key is sent. The two plain tests at the top need no dialog, since they call
// static conversions.
class ShortcutsDialog : public PreferencesFixture {
protected:
    // Also remembers the dialog in the QPointer, so that a test can ask after closing whether the
    // object is really gone.
    Window3* openDialog() {
        dialog = Window3::instance();
        dialog->show();
        return dialog;
    }
    static QString keyText(QTableWidget* list, int row) { return list->item(row, 1)->text(); }
    // Tag and text colour must agree. A false result therefore means that at least one of them is
    // missing, not that both are.
    static bool isRed(QTableWidget* list, int row) {
        return Window3::keyCellTag(list, row) == QLatin1String("Duplicate") &&
               list->item(row, 1)->foreground().color() == QColor(0xFF, 0, 0);
    }
    // The stored key of a marker type: its SQLite type and its text.
    static QString storedKey(qint64 id) {
        // typeof() separates values whose text looks alike: a NULL key gives "null:", an empty
        // string gives "text:" and the number 113 gives "integer:113".
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral(
                "SELECT typeof(MARKER_TYPE_KEYBOARD_SHORTCUT) AS T, MARKER_TYPE_KEYBOARD_SHORTCUT AS K "
                "FROM MARKER_TYPES WHERE ID = ?"),
            {QVariant(id)});
        // A failed query and an unknown id both end here, so the comparison fails with a readable
        // text and no null pointer is followed.
        if (!rows || rows->isEmpty())
            return QStringLiteral("no row");
        return rows->stringColumn(QStringLiteral("T")) + QLatin1Char(':') +
               rows->stringColumn(QStringLiteral("K"));
    }
    // The database id travels in the user data of the name cell. It is read as text, and a text
    // that is no number would give 0.
    static qint64 typeId(QTableWidget* list, int row) {
        return list->item(row, 0)->data(Qt::UserRole).toString().toLongLong();
    }
    void addMarkerTypes(int count) {
        // Numbering goes on after the seven types the list starts with: a count of 5 passes 8 to
        // 12 and the names "Extra 0" to "Extra 4".
        for (int i = 0; i < count; ++i)
            ModuleDatabase::dbaCreateMarkerType(8 + i, QStringLiteral("Extra %1").arg(i),
                                                QStringLiteral("Color1_Yellow"), QStringLiteral("Circle"), 1,
                                                1, 0, false);
    }
    // Turns null by itself when the dialog is destroyed.
    QPointer<Window3> dialog;
};

} // namespace

TEST(KeyboardShortcutsKeyText, ChrCodeLookup) {
    // The cases sit on both sides of the limits: 32 and 125 have a text, 31 and 126 have none. Of
    // the arrow codes 28 to 31 only Left and Right are named here.
    const struct {
        qint64 code;
        const char* text;
    } cases[] = {{28, "Left"}, {29, "Right"}, {32, "Space"}, {33, "!"}, {44, ","}, {49, "1"}, {60, "<"},
                 {65, "A"},    {97, "a"},     {125, "}"},    {0, ""},   {8, ""},   {9, ""},   {13, ""},
                 {27, ""},     {30, ""},      {31, ""},      {126, ""}, {127, ""}, {128, ""}, {233, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Window3::ChrCodeLookup(c.code), QString::fromUtf8(c.text));
    }
}

TEST(KeyboardShortcutsKeyText, KeyCodes) {
    // Keys without a text, such as the arrows and Delete, must be recognised by their key
    // constant. For letters the text decides: Key_P with "p" gives 112, the small letter, not 80.
    // Shift alone gives 0, which means no key.
    const struct {
        int key;
        const char* text;
        qint64 code;
    } cases[] = {{Qt::Key_Left, "", 28},    {Qt::Key_Right, "", 29},    {Qt::Key_Up, "", 30},
                 {Qt::Key_Down, "", 31},    {Qt::Key_Space, " ", 32},   {Qt::Key_Backspace, "\b", 8},
                 {Qt::Key_Delete, "", 127}, {Qt::Key_P, "p", 112},      {Qt::Key_A, "A", 65},
                 {Qt::Key_Less, "<", 60},   {Qt::Key_Return, "\r", 13}, {Qt::Key_Shift, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromUtf8(c.text));
        EXPECT_EQ(Window3::keyCode(&event), c.code);
    }
}

TEST_F(ShortcutsDialog, OpensWithBothListsAndNoDuplicates) {
    Window3* d = openDialog();

    EXPECT_EQ(d->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(d->size(), QSize(600, 346));
    EXPECT_EQ(d->Listbox1->horizontalHeaderItem(0)->text(), QStringLiteral("Action"));
    EXPECT_EQ(d->Listbox2->horizontalHeaderItem(0)->text(), QStringLiteral("Vardelo Type"));
    const QStringList names = {
        "PlayPause",   "SkipPlayheadBackwards", "SkipPlayheadForwards", "PreviousVardelo",
        "NextVardelo", "SkipToStart",           "PreviousTrack",        "NextTrack"};
    // "Up" and "Down" appear in the list although ChrCodeLookup() returns an empty text for their
    // codes 30 and 31.
    const QStringList keys = {"Space", "Left", "Right", "Up", "Down", ",", "<", ">"};
    // ASSERT, because the loop below follows the item pointers, which would be null for missing
    // rows.
    ASSERT_EQ(d->Listbox1->rowCount(), 8);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(d->Listbox1->item(row, 0)->text(), names[row]);
        EXPECT_EQ(keyText(d->Listbox1, row), keys[row]);
    }
    ASSERT_EQ(d->Listbox2->rowCount(), 7);
    EXPECT_EQ(d->Listbox2->item(0, 0)->text(), QStringLiteral("Choreo"));
    EXPECT_EQ(keyText(d->Listbox2, 0), QStringLiteral("1"));
    EXPECT_EQ(keyText(d->Listbox2, 6), QStringLiteral("7"));
    EXPECT_FALSE(d->DuplicateError);
}

TEST_F(ShortcutsDialog, AssigningAKeyToAnAction) {
    Window3* d = openDialog();
    d->Listbox1->selectRow(0);

    key(d->Listbox1, Qt::Key_P, QStringLiteral("p"));

    EXPECT_EQ(keyText(d->Listbox1, 0), QStringLiteral("p"));
    EXPECT_EQ(prefs().pKBShortcuts[0].kbKey, 112);
    // The dictionary is up to date right after the key press: 112 ("p") leads to the action and
    // its former code 32 (Space) is gone.
    EXPECT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.value(112), QStringLiteral("PlayPause"));
    EXPECT_FALSE(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.contains(32));
    // The selection stays on the row (a typed letter does not jump to a row by name).
    EXPECT_EQ(d->Listbox1->currentRow(), 0);
    // Assigning changes the preferences in memory only.
    EXPECT_FALSE(prefsFileWritten());
}

TEST_F(ShortcutsDialog, AssigningAndClearingAMarkerTypeKey) {
    Window3* d = openDialog();
    const qint64 choreo = typeId(d->Listbox2, 0);
    d->Listbox2->selectRow(0);
    // Reset after opening, so that a true value later can only come from the key press.
    App().SaveNeeded = false;

    key(d->Listbox2, Qt::Key_Q, QStringLiteral("q"));

    EXPECT_EQ(keyText(d->Listbox2, 0), QStringLiteral("q"));
    EXPECT_EQ(storedKey(choreo), QStringLiteral("integer:113"));
    // The new code 113 ("q") leads to the type's database id, and the former code 49 ("1") no
    // longer leads anywhere.
    EXPECT_EQ(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.value(113), choreo);
    EXPECT_FALSE(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.contains(49));
    EXPECT_TRUE(App().SaveNeeded);

    // Reset again, or the flag left by the assignment would hide a clearing that fails to set it.
    App().SaveNeeded = false;
    key(d->Listbox2, Qt::Key_Backspace, QStringLiteral("\b"));

    EXPECT_EQ(keyText(d->Listbox2, 0), QString());
    // Clearing stores an empty text, whereas Restore Default leaves NULL in types that get no
    // digit.
    EXPECT_EQ(storedKey(choreo), QStringLiteral("text:"));
    EXPECT_FALSE(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.contains(113));
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(ShortcutsDialog, ClearingAnActionAndReopening) {
    Window3* d = openDialog();
    d->Listbox1->selectRow(3); // PreviousVardelo, shown "Up"

    key(d->Listbox1, Qt::Key_Delete, QStringLiteral("\x7f"));

    EXPECT_EQ(keyText(d->Listbox1, 3), QString());
    // 0 stands for no key, and the former code 30 leaves the dictionary with it.
    EXPECT_EQ(prefs().pKBShortcuts[3].kbKey, 0);
    EXPECT_FALSE(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.contains(30));

    d->close();
    // Closing only schedules the destruction. No event loop runs here, so the deferred delete is
    // delivered by hand before a new dialog is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    d = openDialog();
    // The blank cell lasts only as long as that dialog: a new one shows "Up" in this row again.
    EXPECT_EQ(keyText(d->Listbox1, 3), QStringLiteral("Up"));
}

TEST_F(ShortcutsDialog, KeysThatCannotBeAssigned) {
    Window3* d = openDialog();
    d->Listbox1->selectRow(5); // SkipToStart ","
    // The codes are 126, 233, 13, 9 and 27. The tilde lies just above 125, the highest code that
    // can be assigned.
    const struct {
        int key;
        const char* text;
    } keys[] = {{Qt::Key_AsciiTilde, "~"},
                {Qt::Key_Eacute, "é"},
                {Qt::Key_Return, "\r"},
                {Qt::Key_Tab, "\t"},
                {Qt::Key_Escape, "\x1b"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.text);
        key(d->Listbox1, k.key, QString::fromUtf8(k.text));
        // A refused key leaves the old one in place; it does not clear the row.
        EXPECT_EQ(keyText(d->Listbox1, 5), QStringLiteral(","));
        EXPECT_EQ(prefs().pKBShortcuts[5].kbKey, 44);
    }
    EXPECT_TRUE(d->isVisible()); // Escape does not close the dialog

    // Code 125 is the upper limit and is accepted, which also shows that the row was still ready
    // to take a key after the refusals.
    key(d->Listbox1, Qt::Key_BraceRight, QStringLiteral("}"));
    EXPECT_EQ(keyText(d->Listbox1, 5), QStringLiteral("}"));
    EXPECT_EQ(prefs().pKBShortcuts[5].kbKey, 125);
}

TEST_F(ShortcutsDialog, ArrowsMoveTheSelectionAndLeftRightAssign) {
    Window3* d = openDialog();
    d->Listbox1->setFocus();
    d->Listbox1->selectRow(6);
    d->Listbox1->setCurrentCell(6, 0);

    // Up is left to the list for moving about, so row 6 keeps "<" and the current row becomes 5.
    key(d->Listbox1, Qt::Key_Up);

    EXPECT_EQ(prefs().pKBShortcuts[6].kbKey, 60);
    EXPECT_EQ(keyText(d->Listbox1, 6), QStringLiteral("<"));
    EXPECT_EQ(d->Listbox1->currentRow(), 5);

    // The arrow has moved the selection to row 5, so row 6 must be selected again before it can
    // receive Left.
    d->Listbox1->selectRow(6);
    key(d->Listbox1, Qt::Key_Left);
    EXPECT_EQ(keyText(d->Listbox1, 6), QStringLiteral("Left"));
    EXPECT_EQ(prefs().pKBShortcuts[6].kbKey, 28);
    // Now "Left" twice.
    EXPECT_TRUE(isRed(d->Listbox1, 1));
    // Row 1 holds code 28 by default. Both holders turn red, not just the row that was changed
    // last.
    EXPECT_TRUE(isRed(d->Listbox1, 6));
}

TEST_F(ShortcutsDialog, NoRowSelectedChangesNothing) {
    Window3* d = openDialog();
    d->Listbox1->clearSelection();
    d->Listbox2->clearSelection();
    // A copy, not a reference, so the key presses cannot change what is compared below.
    const auto before = prefs().pKBShortcuts;

    // Both keys are taken already, "1" by the first marker type and Space by PlayPause, so storing
    // either in a further row would also raise DuplicateError.
    key(d->Listbox1, Qt::Key_1, QStringLiteral("1"));
    key(d->Listbox2, Qt::Key_Space, QStringLiteral(" "));

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(prefs().pKBShortcuts[i].kbKey, before[i].kbKey);
    EXPECT_FALSE(d->DuplicateError);
    EXPECT_EQ(storedKey(typeId(d->Listbox2, 0)), QStringLiteral("integer:49"));
}

TEST_F(ShortcutsDialog, DuplicatesAcrossListsIgnoringCaseBlockDone) {
    Window3* d = openDialog();
    d->Listbox1->selectRow(0);
    key(d->Listbox1, Qt::Key_A, QStringLiteral("A"));
    EXPECT_EQ(prefs().pKBShortcuts[0].kbKey, 65);
    EXPECT_FALSE(d->DuplicateError);
    d->Listbox2->selectRow(2);

    // The stored codes differ, 65 for "A" and 97 for "a", yet they count as the same key.
    key(d->Listbox2, Qt::Key_A, QStringLiteral("a"));

    EXPECT_TRUE(d->DuplicateError);
    EXPECT_TRUE(isRed(d->Listbox1, 0));
    EXPECT_TRUE(isRed(d->Listbox2, 2));
    EXPECT_FALSE(isRed(d->Listbox1, 1));
    // Only the key cell turns red; the name keeps the colour of a row without a duplicate.
    EXPECT_EQ(d->Listbox1->item(0, 0)->foreground().color(), d->Listbox1->item(1, 0)->foreground().color());

    click(d->IconGenericButtonDone);
    EXPECT_EQ(messages.pro, QStringList{"Please fix duplicate errors highlighted in red"});
    EXPECT_TRUE(d->isVisible());

    // Clearing one holder must also repaint the other list, where the "A" was never touched.
    key(d->Listbox2, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_FALSE(d->DuplicateError);
    EXPECT_FALSE(isRed(d->Listbox1, 0));
    EXPECT_FALSE(isRed(d->Listbox2, 2));

    click(d->IconGenericButtonDone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // Still the one message from the refused attempt: the second Done closed without another.
    EXPECT_EQ(messages.pro.size(), 1);
}

TEST_F(ShortcutsDialog, RestoreDefaultsGivesDigitsToTheFirstNineTypes) {
    addMarkerTypes(5); // twelve types
    prefs().pKBShortcuts[0].kbKey = 112;
    prefs().pKBShortcuts[0].kbModShift = true;
    // Gives every type the same key, 120, so that the dialog opens with duplicates for Restore
    // Default to remove.
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_KEYBOARD_SHORTCUT = 120"));
    Window3* d = openDialog();
    EXPECT_TRUE(d->DuplicateError);

    click(d->IconGenericButtonDefault);

    EXPECT_FALSE(d->DuplicateError);
    ASSERT_EQ(d->Listbox2->rowCount(), 12);
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        const qint64 id = typeId(d->Listbox2, row);
        // Row 0 gets code 49 ("1") and row 8 gets 57 ("9"). There is no tenth digit key to give,
        // so rows 9 to 11 end with NULL.
        if (row < 9) {
            EXPECT_EQ(keyText(d->Listbox2, row), QString::number(row + 1));
            EXPECT_EQ(storedKey(id), QStringLiteral("integer:") + QString::number(49 + row));
            EXPECT_EQ(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.value(49 + row), id);
        } else {
            EXPECT_EQ(keyText(d->Listbox2, row), QString());
            EXPECT_EQ(storedKey(id), QStringLiteral("null:"));
        }
    }
    const QStringList keys = {"Space", "Left", "Right", "Up", "Down", ",", "<", ">"};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(keyText(d->Listbox1, row), keys[row]);
    EXPECT_EQ(prefs().pKBShortcuts[0].kbKey, 32);
    // The modifier is reset together with the key code.
    EXPECT_FALSE(prefs().pKBShortcuts[0].kbModShift);
    EXPECT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.value(32), QStringLiteral("PlayPause"));
    EXPECT_FALSE(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.contains(112));
    EXPECT_FALSE(prefsFileWritten());
}

TEST_F(ShortcutsDialog, FewerThanEightActionsAreRebuiltKeepingKeysByPosition) {
    prefs().pKBShortcuts.resize(3);
    prefs().pKBShortcuts[0].kbKey = 112;
    prefs().pKBShortcuts[1].kbKey = 0;
    prefs().pKBShortcuts[2].kbKey = 98;
    Window3* d = openDialog();

    ASSERT_EQ(prefs().pKBShortcuts.size(), 8);
    ASSERT_EQ(d->Listbox1->rowCount(), 8);
    // The first three entries keep their own codes, even the 0 of a cleared key. Positions 3 to 7
    // are filled with the default codes.
    const qint64 expected[] = {112, 0, 98, 30, 31, 44, 60, 62};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prefs().pKBShortcuts[i].kbKey, expected[i]);
    }
    EXPECT_EQ(keyText(d->Listbox1, 0), QStringLiteral("p"));
    EXPECT_EQ(keyText(d->Listbox1, 1), QString());
    EXPECT_EQ(keyText(d->Listbox1, 2), QStringLiteral("b"));
    EXPECT_EQ(d->Listbox1->item(7, 0)->text(), QStringLiteral("NextTrack"));
}

TEST_F(ShortcutsDialog, ClosingRebuildsTheDictionaries) {
    Window3* d = openDialog();
    // Written past the dialog, so the dictionary does not know it yet. The check before closing
    // proves that the later hit comes from the closing.
    prefs().pKBShortcuts[7].kbKey = 120;
    EXPECT_FALSE(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.contains(120));

    d->close();

    EXPECT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.value(120), QStringLiteral("NextTrack"));
}
