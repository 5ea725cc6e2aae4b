// The editor of one marker type: loading, the palette, the name field, the
// checks and writes of Save and Add, Delete with its markers, and the sync
// controls.
#include "MarkerTypesFixture.h"

#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "markertypes/ContainerMarkerSettings.h"
#include "markertypes/MarkerTypeNameField.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/lbMarkerSettingsDetails.h"
#include "markertypes/lbMarkerSettingsList.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/XmlMarkerExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace {

// Sends a full left click straight to the widget. sendEvent delivers at once, so the widget's
// handlers have run when this returns and a test can check the result on its next line.
void pressAt(QWidget* w, QPoint at) {
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(at),    QPointF(w->mapToGlobal(at)),
                      Qt::LeftButton,           Qt::LeftButton, Qt::NoModifier};
    QApplication::sendEvent(w, &press);
    // The button that changed is the left one, but none is held any more, so the set of held
    // buttons is empty, as in a real release.
    QMouseEvent release{QEvent::MouseButtonRelease,
                        QPointF(at),
                        QPointF(w->mapToGlobal(at)),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier};
    QApplication::sendEvent(w, &release);
}

// Each character as a key press carrying its text, as the keyboard sends it.
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Qt's codes for basic letters and digits equal the upper-case character, so "b" is sent
        // with the code of "B" and the text "b". Other characters carry no useful code, so the
        // field has to judge them by their text.
        QKeyEvent down(QEvent::KeyPress, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : Qt::Key_unknown,
                       Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, down.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &up);
    }
}

// Returns every column of the row tagged as chosen, not just the first. A choice that was left
// standing beside a new one therefore shows up as a second entry.
QStringList chosenCells(const lbMarkerSettingsDetails* picker, int row) {
    QStringList cells;
    for (int c = 0; c < lbMarkerSettingsDetails::kColumns; ++c)
        if (picker->CellTag(row, c) == QLatin1String("chosen"))
            cells << QString::number(c);
    return cells;
}

} // namespace

// Opens the editor through the settings window and tells whether it is still open. Tests use these
// two helpers because closing the editor only takes full effect once its deferred deletion has
// run.
class EditorTest : public MarkerTypesFixture {
protected:
    // The editor as the settings window opens it.
    ContainerMarkerSettings* openEditor(qint64 id) {
        auto* settings = WindowSettings01MarkerTypes::instance();
        settings->show();
        settings->openEditor(id);
        auto* panel = WindowMarkerDetailsPanel::existing();
        // A fatal assertion cannot be used in a function that returns a value, so a missing panel
        // is recorded here and null is returned for the caller to handle.
        EXPECT_NE(panel, nullptr);
        return panel ? panel->C : nullptr;
    }
    bool editorOpen() {
        // Objects given to deleteLater go only when their event is delivered, and no event loop
        // runs here. Without this call a panel that has just closed could still be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return WindowMarkerDetailsPanel::existing() != nullptr;
    }
};

// Each stored type is loaded and compared with what the controls show. Modes 0, 1 and 2 read Off,
// Broadcast and Listen, and the unknown value 7 falls back to Off. A stored file keeps its caption
// and tooltip while sync is off, although the button is hidden.
TEST_F(EditorTest, LoadingShowsTheTypeOrANewOne) {
    const QString notes = temp.file(QStringLiteral("Notes.xml"));
    const struct {
        const char* name;
        qint64 syncMode;
        QString path;
        QString option, caption, tooltip, icon;
        bool targetShown;
    } cases[] = {
        {"listen with a file", 2, notes, QStringLiteral("Listen"), QStringLiteral("Notes.xml"),
         QDir::toNativeSeparators(notes), QStringLiteral("\u21E4"), true},
        {"broadcast without a file", 1, QString(), QStringLiteral("Broadcast"),
         QStringLiteral("Choose Target..."), QString(), QStringLiteral("\u21F6"), true},
        {"off with a stored file", 0, notes, QStringLiteral("Off"), QStringLiteral("Notes.xml"),
         QDir::toNativeSeparators(notes), QString(), false},
        {"a sync value never stored", 7, QString(), QStringLiteral("Off"), QStringLiteral("Choose Target..."),
         QString(), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = addMarkerType(QString::fromLatin1(c.name), 20, c.syncMode, c.path,
                                        QStringLiteral("Color6_Blue"), QStringLiteral("SquarePoint"));
        ContainerMarkerSettings* editor = openEditor(id);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->TextField1->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(editor->mMarkerTypeNameOnOpen, QString::fromLatin1(c.name));
        EXPECT_EQ(editor->buttonSyncOptions->currentOption(), c.option);
        EXPECT_EQ(editor->ButtonSyncTarget->Caption, c.caption);
        EXPECT_EQ(editor->ButtonSyncTarget->toolTip(), c.tooltip);
        // isVisibleTo asks whether the button would show if the editor did, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_EQ(editor->ButtonSyncTarget->isVisibleTo(editor), c.targetShown);
        EXPECT_EQ(editor->LabelIcon->text(), c.icon);
        EXPECT_EQ(editor->mChosenColor(), QStringLiteral("Color6_Blue"));
        EXPECT_EQ(editor->mChosenShape(), QStringLiteral("SquarePoint"));
        EXPECT_EQ(editor->IconGenericButtonSave->Caption, QStringLiteral("Save"));
        EXPECT_TRUE(editor->IconGenericButtonDelete->isVisibleTo(editor));
        // Each round closes its editor, so the next one opens afresh on its own type and carries
        // nothing over.
        editor->IconGenericButtonCancel_Pressed();
        EXPECT_FALSE(editorOpen());
    }

    // The ID -1 stands for a type that does not exist yet. The editor then starts on the first
    // colour, the triangle and no sync, offers Add in place of Save and has no Delete.
    ContainerMarkerSettings* editor = openEditor(-1);
    EXPECT_EQ(editor->TextField1->text(), QString());
    EXPECT_EQ(editor->TextField1->placeholderText(), QStringLiteral("Vardelo Type Name"));
    EXPECT_EQ(editor->mChosenColor(), QStringLiteral("Color1_Yellow"));
    EXPECT_EQ(editor->mActualChosenColor(), ModuleGlobal::Color1_Yellow);
    EXPECT_EQ(editor->mChosenShape(), QStringLiteral("Triangle"));
    EXPECT_EQ(editor->buttonSyncOptions->currentOption(), QStringLiteral("Off"));
    EXPECT_FALSE(editor->ButtonSyncTarget->isVisibleTo(editor));
    EXPECT_EQ(editor->IconGenericButtonSave->Caption, QStringLiteral("Add"));
    EXPECT_FALSE(editor->IconGenericButtonDelete->isVisibleTo(editor));
}

// No type has the ID 9999, so loading fails. Save is hidden, and calling it directly is refused as
// well and leaves the editor open, so nothing can be written for a missing type.
TEST_F(EditorTest, TheTypeThatHasGoneOffersOnlyCancel) {
    ContainerMarkerSettings* editor = openEditor(9999);
    EXPECT_TRUE(editor->mLoadFailed);
    EXPECT_FALSE(editor->IconGenericButtonSave->isVisibleTo(editor));
    EXPECT_FALSE(editor->IconGenericButtonDelete->isVisibleTo(editor));
    EXPECT_FALSE(editor->SaveAction());
    EXPECT_TRUE(editorOpen());
}

TEST_F(EditorTest, PaletteKeepsOneChoicePerRowAndIgnoresEmptyShapeCells) {
    ContainerMarkerSettings* editor = openEditor(-1);
    lbMarkerSettingsDetails* picker = editor->lbMarkerSettingsDetails1;
    // Row 0 holds the colours and row 1 the shapes. Columns count from 0 but the colour names from
    // 1, so column 2 is Color3_Red.
    pressAt(picker, picker->cellRect(0, 2).center());
    EXPECT_EQ(editor->mChosenColor(), QStringLiteral("Color3_Red"));
    EXPECT_EQ(editor->mActualChosenColor(), ModuleGlobal::Color3_Red);
    EXPECT_EQ(editor->mChosenShape(), QStringLiteral("Triangle")) << "a colour click leaves the shape";
    EXPECT_EQ(chosenCells(picker, 0), QStringList{QStringLiteral("2")});

    // Two shapes are pressed in turn, column 4 and then column 3. Only column 3, the circle, may
    // stay marked, so the second press has to clear the first.
    pressAt(picker, picker->cellRect(1, 4).center());
    pressAt(picker, picker->cellRect(1, 3).center());
    EXPECT_EQ(chosenCells(picker, 1), QStringList{QStringLiteral("3")});
    EXPECT_EQ(editor->mChosenShape(), QStringLiteral("Circle"));

    // These four cells of the shape row hold no shape. Pressing one must not clear or replace the
    // circle chosen before.
    for (int empty : {0, 1, 6, 7}) {
        pressAt(picker, picker->cellRect(1, empty).center());
        EXPECT_EQ(editor->mChosenShape(), QStringLiteral("Circle"));
    }
    // The "Points:" label over the first two shape cells lets presses through.
    EXPECT_TRUE(editor->Label3->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The cells are 40 pixels wide, so 39 is still column 0, 40 begins column 1 and 319 is the last
// pixel of column 7. Positions outside the eight columns, on either side, count as column 0.
TEST_F(EditorTest, PickerColumnUnderX) {
    lbMarkerSettingsDetails picker;
    picker.DrawRows();
    const struct {
        int x, column;
    } cases[] = {{0, 0}, {39, 0}, {40, 1}, {79, 1}, {280, 7}, {319, 7}, {320, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(picker.whatColumnWasClicked(c.x), c.column);
    }
    // The colour cells are tagged with the palette's names in the palette's order. A palette entry
    // that moves therefore moves its cell too.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(picker.CellTag(0, c), QLatin1String(ModuleGlobal::kMarkerPalette[c].name));
    EXPECT_EQ(picker.CellTag(1, 5), QStringLiteral("SquarePoint"));
    EXPECT_EQ(picker.CellTag(1, 0), QString());
}

TEST_F(EditorTest, NameFieldRefusesTypedCharactersAndCleansPastedText) {
    ContainerMarkerSettings* editor = openEditor(-1);
    MarkerTypeNameField* field = editor->TextField1;
    field->setFocus();
    // Refused characters are dropped one by one while the rest goes on: from "Ab;c!,\" only "Abc"
    // arrives. A typed comma is among those refused.
    typeText(field, QStringLiteral("Ab;c!,\\"));
    EXPECT_EQ(field->text(), QStringLiteral("Abc"));
    // Characters beyond plain ASCII are refused too, even the first of these, which is a letter.
    typeText(field, QString(QChar(0xE9)) + QChar(0xA1));
    EXPECT_EQ(field->text(), QStringLiteral("Abc"));
    typeText(field, QStringLiteral(" 'n' d"));
    EXPECT_EQ(field->text(), QStringLiteral("Abc 'n' d"));
    // Text set as a whole takes another path: the semicolon and the exclamation mark are removed,
    // but the comma, which cannot be typed, stays.
    field->setText(QStringLiteral("Rock; 'n'! Roll, live"));
    EXPECT_EQ(field->text(), QStringLiteral("Rock 'n' Roll, live"));
    // Escape closes nothing.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(editorOpen());
}

// The cases run in order on one database and build on each other. The first empty new name is
// stored as "New Marker", which makes the second one a duplicate. Video becomes "Film" and, when
// emptied later, "Marker". Moving a case changes what the others expect.
TEST_F(EditorTest, NamesMustBeUniqueApostrophesIncluded) {
    const qint64 rock = addMarkerType(QStringLiteral("Rock 'n' Roll"), 8);
    const qint64 video = typeId(QStringLiteral("Video"));
    const struct {
        const char* name;
        qint64 editing;
        const char* typed;
        bool saved;
        const char* stored; // the name the edited or new type has afterwards
    } cases[] = {
        {"new with a taken name", -1, "Audio", false, nullptr},
        {"new with a taken name with apostrophes", -1, "Rock 'n' Roll", false, nullptr},
        {"new with a free name with apostrophes", -1, "Kick 'em", true, "Kick 'em"},
        {"keeping its own name", rock, "Rock 'n' Roll", true, "Rock 'n' Roll"},
        {"renamed onto another type", video, "Audio", false, nullptr},
        {"renamed onto one with apostrophes", video, "Rock 'n' Roll", false, nullptr},
        {"renamed freely", video, "Film", true, "Film"},
        {"new with an empty name", -1, "", true, "New Marker"},
        {"another new with an empty name", -1, "", false, nullptr},
        {"existing emptied", video, "", true, "Marker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Counted before the editor opens, so a refused save can be shown to have added no row.
        const qint64 typesBefore =
            ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKER_TYPES"), QString(), {});
        ContainerMarkerSettings* editor = openEditor(c.editing);
        editor->TextField1->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor->SaveAction(), c.saved);
        EXPECT_EQ(editorOpen(), !c.saved);
        if (c.saved) {
            EXPECT_TRUE(messages.pro.isEmpty());
            // A new type has no ID known beforehand, so it is found by the name it should have
            // been stored under. An existing type is checked by the ID it was opened with, which
            // must not change on renaming.
            const qint64 id = c.editing == -1 ? typeId(QString::fromUtf8(c.stored)) : c.editing;
            EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_NAME")).toString(),
                      QString::fromUtf8(c.stored));
        } else {
            EXPECT_EQ(messages.pro,
                      QStringList{QStringLiteral(
                          "Vardelo Type Names must be unique. Please enter a different name.")});
            EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKER_TYPES"), QString(), {}),
                      typesBefore);
            // A refused save leaves the editor open for another try, so it has to be cancelled
            // before the next case opens its own.
            editor->IconGenericButtonCancel_Pressed();
            EXPECT_FALSE(editorOpen());
        }
    }
    // Checks the type at the end of the whole run. It carries the name from its last accepted
    // save, and the two refused renames left no trace.
    EXPECT_EQ(typeColumn(video, QStringLiteral("MARKER_TYPE_NAME")).toString(), QStringLiteral("Marker"));
}

// Adds one type without sync and one that broadcasts. The option serves both as the number of
// presses on the sync button and as the value expected in the CLOUDSYNC column. Both types must
// stay editable.
TEST_F(EditorTest, AddWritesANewTypeLastVisibleAndWithoutAKey) {
    const QString folder = temp.path();
    chooser.folder = folder;
    struct Case {
        const char* name;
        int option;
        qint64 editable;
    } cases[] = {{"Plain", 0, 1}, {"Sender", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each round, because the type added in the round before has raised the
        // maximum by one.
        const qint64 maxSorting = ModuleDatabase::dbaReturnMAXintegerValue(
            QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"), QString());
        ContainerMarkerSettings* editor = openEditor(-1);
        editor->TextField1->setText(QString::fromLatin1(c.name));
        // Column 7 of the colours is Color8_Green and column 5 of the shapes is SquarePoint. Both
        // differ from a new type's defaults, so stored defaults would be noticed.
        pressAt(editor->lbMarkerSettingsDetails1, editor->lbMarkerSettingsDetails1->cellRect(0, 7).center());
        pressAt(editor->lbMarkerSettingsDetails1, editor->lbMarkerSettingsDetails1->cellRect(1, 5).center());
        for (int i = 0; i < c.option; ++i)
            pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
        // The name has been set before this, because the target file is named after it: "Sender"
        // gives Sender.xml in the chosen folder. The type without sync gets no path.
        if (c.option > 0)
            editor->ButtonSyncTarget_Pressed();
        mainWindowHost.calls.clear();
        // A scroll position other than 0 is set, so the test can see that it is put back after the
        // save has rebuilt the list.
        mainWindowHost.scroll = 4;
        ASSERT_TRUE(editor->SaveAction());
        const qint64 id = typeId(QString::fromLatin1(c.name));
        ASSERT_GT(id, 0);
        EXPECT_EQ(typeColumn(id, QStringLiteral("SORTING_NUMBER")).toLongLong(), maxSorting + 1);
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_COLOR")).toString(),
                  QStringLiteral("Color8_Green"));
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_SHAPE")).toString(),
                  QStringLiteral("SquarePoint"));
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_VISABILITY")).toLongLong(), 1);
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_EDITABLE")).toLongLong(), c.editable);
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_CLOUDSYNC")).toLongLong(), c.option);
        EXPECT_FALSE(typeColumn(id, QStringLiteral("MARKER_TYPE_KEYBOARD_SHORTCUT")).isValid());
        EXPECT_EQ(typeColumn(id, QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH")).toString(),
                  c.option > 0
                      ? QDir(folder).absoluteFilePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"))
                      : QString());
        // The order matters: the scroll position is set last, once the marker list has been
        // refilled.
        EXPECT_EQ(mainWindowHost.calls,
                  (QStringList{QStringLiteral("DrawLozenges"), QStringLiteral("UpdateMarkersToListbox"),
                               QStringLiteral("setScroll 4")}));
        EXPECT_TRUE(App().SaveNeeded);
    }
}

// Changes the colour, the shape and the name in one go and saves with the Return key in the name
// field. The sync and editable columns, which were not touched, are checked as well.
TEST_F(EditorTest, SaveWritesTheChangedColumnsOfAnExistingType) {
    const qint64 audio = typeId(QStringLiteral("Audio"));
    ContainerMarkerSettings* editor = openEditor(audio);
    pressAt(editor->lbMarkerSettingsDetails1, editor->lbMarkerSettingsDetails1->cellRect(0, 2).center());
    pressAt(editor->lbMarkerSettingsDetails1, editor->lbMarkerSettingsDetails1->cellRect(1, 4).center());
    editor->TextField1->setText(QStringLiteral("Sound"));
    // Reset after the edits, so that the check at the end proves the save itself marks the project
    // as changed.
    App().SaveNeeded = false;
    QTest::keyClick(editor->TextField1, Qt::Key_Return);
    EXPECT_FALSE(editorOpen()) << "Return saves";
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_NAME")).toString(), QStringLiteral("Sound"));
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_COLOR")).toString(),
              QStringLiteral("Color3_Red"));
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_SHAPE")).toString(), QStringLiteral("Square"));
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_CLOUDSYNC")).toLongLong(), 0);
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_EDITABLE")).toLongLong(), 1);
    EXPECT_TRUE(App().SaveNeeded);
    // The settings list shows the new name.
    auto* list = WindowSettings01MarkerTypes::existing()->lbMarkerSettings1;
    EXPECT_EQ(list->CellText(1, 0), QStringLiteral("Sound"));
}

// Listening locks the type: its editable column goes to 0. Switching the sync off later changes
// only the mode, so the type stays locked and its path is kept.
TEST_F(EditorTest, ListenSavesLockedAndSwitchingOffKeepsLockAndPath) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    // The file must exist with the name "Hits" inside it, because choosing it gives the type that
    // name.
    ASSERT_TRUE(XmlMarkerExport::writeStarterFile(path, QStringLiteral("Hits")));
    const qint64 notes = typeId(QStringLiteral("Notes"));
    ContainerMarkerSettings* editor = openEditor(notes);
    // The button steps through its options one press at a time, from Off to Broadcast to Listen.
    // Two presses therefore reach index 2.
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    ASSERT_EQ(editor->buttonSyncOptions->OptionIndex, 2);
    EXPECT_EQ(editor->ButtonSyncTarget->Caption, QStringLiteral("Choose Sync Target..."));
    // Without a file Save is refused.
    EXPECT_FALSE(editor->SaveAction());
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Please choose a Sync Target")});
    chooser.file = path;
    editor->ButtonSyncTarget_Pressed();
    EXPECT_EQ(editor->TextField1->text(), QStringLiteral("Hits"))
        << "the listener takes the broadcaster's name";
    EXPECT_EQ(editor->ButtonSyncTarget->Caption, QStringLiteral("Hits.xml"));
    ASSERT_TRUE(editor->SaveAction()) << messages.all().join(QLatin1Char('|')).toStdString();
    // The name was never typed. It came from the chosen file and is saved like an entered one, so
    // "Notes" becomes "Hits".
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_NAME")).toString(), QStringLiteral("Hits"));
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_CLOUDSYNC")).toLongLong(), 2);
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_EDITABLE")).toLongLong(), 0);
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH")).toString(), path);

    editor = openEditor(notes);
    // One press more goes from Listen, the last option, round to Off. No target is needed for this
    // save.
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    ASSERT_EQ(editor->buttonSyncOptions->OptionIndex, 0);
    ASSERT_TRUE(editor->SaveAction());
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_CLOUDSYNC")).toLongLong(), 0);
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_EDITABLE")).toLongLong(), 0);
    EXPECT_EQ(typeColumn(notes, QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH")).toString(), path);
}

// Listening would give this type the name in the file, "Audio", which another type already has.
// The refusal undoes the whole choice: sync goes back to Off, the target button is hidden, no path
// is kept and the old name stays.
TEST_F(EditorTest, ListeningToANameThatAnotherTypeHasIsRefused) {
    const QString path = temp.file(QStringLiteral("Audio.xml"));
    ASSERT_TRUE(XmlMarkerExport::writeStarterFile(path, QStringLiteral("Audio")));
    ContainerMarkerSettings* editor = openEditor(typeId(QStringLiteral("Notes")));
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    chooser.file = path;
    editor->ButtonSyncTarget_Pressed();
    EXPECT_EQ(messages.pro,
              QStringList{QStringLiteral("It is not possible to listen to the 'Audio' Vardelo type "
                                         "when there is already an existing Vardelo type of the same "
                                         "name.")});
    EXPECT_EQ(editor->buttonSyncOptions->OptionIndex, 0);
    EXPECT_FALSE(editor->ButtonSyncTarget->isVisibleTo(editor));
    EXPECT_EQ(editor->SyncTarget, QString());
    EXPECT_EQ(editor->TextField1->text(), QStringLiteral("Notes"));

    // A file that is no sync file is not taken.
    const QString other = temp.file(QStringLiteral("other.xml"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This is well-formed XML, but without the content of a sync file, so being readable as XML is
    // not enough to be accepted.
    f.write("<Document/>");
    f.close();
    messages.clear();
    // Two presses are needed again, because the refusal above set the option back to Off.
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    chooser.file = other;
    editor->ButtonSyncTarget_Pressed();
    EXPECT_EQ(messages.pro.size(), 1);
    EXPECT_EQ(editor->SyncTarget, QString());
}

// The type name is turned into a plain file name inside the chosen folder. Slashes and a leading
// dot become underscores, while later dots stay: "../x" gives "_._x.xml", which can neither leave
// the folder nor be a hidden file.
TEST_F(EditorTest, BroadcastFolderGetsAStarterFileNamedAfterTheTypeInsideTheFolder) {
    const struct {
        const char* typeName;
        const char* fileName;
    } cases[] = {{"../x", "_._x.xml"}, {".hidden", "_hidden.xml"}, {"a/b", "a_b.xml"}, {"Hits", "Hits.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        const qint64 id = addMarkerType(QString::fromLatin1(c.typeName), 30);
        // A new folder for each case, so the listing at the end can demand exactly one file. It is
        // removed when the round ends, after the editor has been cancelled.
        TempDir folder;
        chooser.folder = folder.path();
        ContainerMarkerSettings* editor = openEditor(id);
        pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
        editor->ButtonSyncTarget_Pressed();
        const QString expected = QDir(folder.path()).absoluteFilePath(QString::fromLatin1(c.fileName));
        EXPECT_EQ(editor->SyncTarget, expected);
        // The chooser's title shows the cleaned file name rather than the type name, so the user
        // sees what will be written.
        EXPECT_EQ(chooser.titles.last(),
                  QStringLiteral("Choose Folder To Broadcast ") + QString::fromLatin1(c.fileName));
        SyncFile::Content content;
        QString error;
        ASSERT_TRUE(SyncFile::read(expected, content, error)) << error.toStdString();
        ASSERT_EQ(content.markers.size(), 1);
        // Only the file name is cleaned. Inside the file the type keeps its name as it is, so a
        // listener takes over "../x" and not "_._x".
        EXPECT_EQ(content.markers[0].markerTypeName, QString::fromLatin1(c.typeName));
        // Hidden files are listed too, so a leftover whose name begins with a dot would also fail
        // the test.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QString::fromLatin1(c.fileName)});
        editor->IconGenericButtonCancel_Pressed();
        EXPECT_FALSE(editorOpen());
    }
}

// A file of the right name may already be in the folder. If it is a sync file it becomes the
// target and is not rewritten; if it is anything else, no target is set. In both cases its bytes
// must stay the same.
TEST_F(EditorTest, BroadcastFolderKeepsAnExistingSyncFileAndRefusesAnyOtherFile) {
    const QString hits = temp.file(QStringLiteral("Hits.xml"));
    QFile f(hits);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Vardelos><Markers><Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\" "
            "Position=\"4\"/></Markers></Vardelos>");
    f.close();
    // The file is read inside a lambda so that its handle is closed again before the editor works
    // with the same file.
    const QByteArray before = [&] {
        QFile r(hits);
        r.open(QIODevice::ReadOnly);
        return r.readAll();
    }();
    const qint64 id = addMarkerType(QStringLiteral("Hits"), 30);
    chooser.folder = temp.path();
    ContainerMarkerSettings* editor = openEditor(id);
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    editor->ButtonSyncTarget_Pressed();
    EXPECT_EQ(editor->SyncTarget, QDir(temp.path()).absoluteFilePath(QStringLiteral("Hits.xml")));
    QFile r(hits);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // A starter file written over this one would lose the marker at position 4, so the whole
    // content is compared.
    EXPECT_EQ(r.readAll(), before);
    editor->IconGenericButtonCancel_Pressed();
    EXPECT_FALSE(editorOpen());

    const qint64 notesId = addMarkerType(QStringLiteral("notes"), 31);
    QFile n(temp.file(QStringLiteral("notes.xml")));
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    // Plain text under the very name the broadcast would use. It must be refused with one message
    // and left as it is.
    n.write("my own notes");
    n.close();
    editor = openEditor(notesId);
    pressAt(editor->buttonSyncOptions, editor->buttonSyncOptions->rect().center());
    editor->ButtonSyncTarget_Pressed();
    EXPECT_EQ(editor->SyncTarget, QString());
    EXPECT_EQ(messages.pro.size(), 1);
    ASSERT_TRUE(n.open(QIODevice::ReadOnly));
    EXPECT_EQ(n.readAll(), QByteArray("my own notes"));
}

// The name and the colour are changed in the controls only. Until Save runs nothing reaches the
// database, so after Cancel both columns still hold the old values and the project is not marked
// as changed.
TEST_F(EditorTest, CancelChangesNothing) {
    const qint64 audio = typeId(QStringLiteral("Audio"));
    ContainerMarkerSettings* editor = openEditor(audio);
    editor->TextField1->setText(QStringLiteral("Changed"));
    pressAt(editor->lbMarkerSettingsDetails1, editor->lbMarkerSettingsDetails1->cellRect(0, 5).center());
    // Cleared after the edits and just before Cancel, so the last check speaks for Cancel alone.
    App().SaveNeeded = false;
    editor->IconGenericButtonCancel_Pressed();
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_NAME")).toString(), QStringLiteral("Audio"));
    EXPECT_EQ(typeColumn(audio, QStringLiteral("MARKER_TYPE_COLOR")).toString(),
              QStringLiteral("Color7_Cyan"));
    EXPECT_FALSE(App().SaveNeeded);
}

// Three markers of the type lie on two tracks, and a fourth of another type is there to show that
// only the deleted type's markers go.
TEST_F(EditorTest, DeleteRemovesTheTypeWithItsMarkersOnEveryTrack) {
    const qint64 pyro = typeId(QStringLiteral("Pyro"));
    const qint64 audio = typeId(QStringLiteral("Audio"));
    addMarker(trackIntro, pyro, 1.0, QStringLiteral("a"));
    addMarker(trackRock, pyro, 2.0, QStringLiteral("b"));
    addMarker(trackRock, pyro, 3.0, QStringLiteral("c"));
    addMarker(trackIntro, audio, 4.0, QStringLiteral("kept"));
    // One of the tracks that will lose markers is the loaded one, so the main window has to load
    // it again after the deletion.
    mainWindowHost.loadedTrack = trackRock;
    // An entry that points a key at the type is put in by hand. If it were still there after the
    // deletion, the key would lead to a type that no longer exists.
    ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.insert(54, pyro);

    // Cancelled: nothing goes.
    dialogs.messageAnswers = {QStringLiteral("CancelButton")};
    ContainerMarkerSettings* editor = openEditor(pyro);
    editor->IconGenericButtonDelete_Pressed();
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    // The question counts the markers on all tracks, 1 on the first and 2 on the second, and not
    // only those on the loaded track.
    EXPECT_EQ(
        dialogs.messageRequests[0].message,
        QStringLiteral("There are 3 Vardelos of this type, are you sure you want to delete all of them?"));
    EXPECT_EQ(dialogs.messageRequests[0].explanation, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(dialogs.messageRequests[0].actionButton.caption, QStringLiteral("Delete"));
    EXPECT_FALSE(dialogs.messageRequests[0].alternateActionButton.visible);
    // After the cancelled question all four markers are there and the editor is still open, so the
    // same editor is used for the second try.
    EXPECT_EQ(markerCount(), 4);
    EXPECT_TRUE(editorOpen());

    dialogs.messageAnswers = {QStringLiteral("ActionButton")};
    // Cleared between the two tries, so the list below holds only what the confirmed deletion
    // asked of the main window.
    mainWindowHost.calls.clear();
    editor->IconGenericButtonDelete_Pressed();
    EXPECT_FALSE(editorOpen());
    // A type that is gone gives an invalid value for its ID, which equals an empty QVariant.
    EXPECT_EQ(typeColumn(pyro, QStringLiteral("ID")), QVariant());
    EXPECT_EQ(markerCount(), 1);
    EXPECT_EQ(markersOfType(audio).size(), 1);
    EXPECT_FALSE(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.values().contains(pyro))
        << "the key dictionaries were rebuilt";
    // The track is loaded again before the lozenges are drawn, so the markers on show are already
    // without the deleted ones.
    EXPECT_EQ(mainWindowHost.calls, (QStringList{QStringLiteral("LoadTrackIntoWindow1 %1 0").arg(trackRock),
                                                 QStringLiteral("DrawLozenges")}));
    auto* list = WindowSettings01MarkerTypes::existing()->lbMarkerSettings1;
    EXPECT_EQ(list->RowCount(), 6);
    for (int r = 0; r < list->RowCount(); ++r)
        EXPECT_NE(list->CellText(r, 0), QStringLiteral("Pyro"));
}

// A type without markers is deleted at once, with no question. The loaded track has lost nothing,
// so it is not loaded again and only the lozenges are redrawn.
TEST_F(EditorTest, DeleteWithoutMarkersAsksNothingAndLeavesTheTrack) {
    const qint64 video = typeId(QStringLiteral("Video"));
    mainWindowHost.loadedTrack = trackIntro;
    ContainerMarkerSettings* editor = openEditor(video);
    mainWindowHost.calls.clear();
    editor->IconGenericButtonDelete_Pressed();
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(typeColumn(video, QStringLiteral("ID")), QVariant());
    EXPECT_EQ(mainWindowHost.calls, QStringList{QStringLiteral("DrawLozenges")});
}

// Deleting a type and its markers must succeed or fail as a whole. Here the markers cannot be
// removed, so the type row, the marker and the open editor must all be left, and the error is
// reported.
TEST_F(EditorTest, FailedDeleteKeepsTypeMarkersAndEditor) {
    const qint64 pyro = typeId(QStringLiteral("Pyro"));
    // The trigger below fires once for each row to be deleted, so without this marker nothing
    // would fail.
    addMarker(trackIntro, pyro, 1.0, QStringLiteral("a"));
    ContainerMarkerSettings* editor = openEditor(pyro);
    // The markers cannot be removed: the type must stay too.
    ModuleDatabase::myDB()->execute(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON MARKERS BEGIN SELECT RAISE(ABORT, 'markers are kept'); END"));
    // Called directly and not through the button, because the test checks the returned result.
    EXPECT_FALSE(editor->DeleteAction());
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(typeColumn(pyro, QStringLiteral("ID")).toLongLong(), pyro);
    EXPECT_EQ(markerCount(), 1);
    EXPECT_TRUE(messages.pro.contains(QStringLiteral("Database Error deleting Marker Types")));
}
