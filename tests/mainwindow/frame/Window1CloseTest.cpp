// Closing the main window and switching projects, with the save question
// answered each way. A cancelled or failed save, and a question dismissed
// without a button, keep the project open and unchanged.
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QFile>

namespace {
qint64 tracks() {
    return ModuleDatabase::dbaReturnRowCount("TRACK_LIST", QString(), QVariant());
}

qint64 markers() {
    return ModuleDatabase::dbaReturnRowCount("MARKERS", QString(), QVariant());
}
} // namespace

// Each test follows one path: openProject fills the database, opens the window and sets the
// unsaved flag, the test queues its answers in dialogs and triggers a close or a menu command, and
// then it reads back three things. These are the questions asked (dialogs.questions), the
// application calls made (app.count) and the rows left in the tables. Answers must be queued
// before the close, because the question is put and answered inside that call.
class Window1CloseTest : public Window1Fixture {
protected:
    // An open project with one track and one marker; unsaved changes as given.
    Window1* openProject(bool unsaved, bool hasFile) {
        // The marker is tied to the track through the index addTrack returns, so the track has to
        // be added first.
        const qint64 track = addTrack("Intro", 1, "/media/intro.wav", 60.0);
        DatabaseRow marker;
        marker.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", track);
        marker.setDoubleColumn("POSITION", 1.0);
        EXPECT_TRUE(ModuleDatabase::dbaAddRow("MARKERS", marker));
        // AllowSave and the file path are set as a pair. Together they stand for a project that
        // has a file, and they decide whether the question offers a plain save or "Save As...".
        App().AllowSave = hasFile;
        ModuleGlobal::globalDbFile = hasFile ? QStringLiteral("/shows/Show1.vdlop") : QString();
        Window1* w = openWindow();
        // Set after the window has opened, so that nothing done while opening can change the flag
        // the test asked for.
        App().SaveNeeded = unsaved;
        // Opening the window may record calls of its own. Clearing them here means that every
        // later app.count covers only what the test itself triggers.
        app.calls.clear();
        return w;
    }
    // Holds only for exactly one track and one marker, so rows left over from an earlier project
    // make it false just as missing rows do.
    bool projectKept() const { return tracks() == 1 && markers() == 1; }
};

TEST_F(Window1CloseTest, CloseWithoutChangesEmptiesTheProjectAndShowsTheStartWindow) {
    Window1* w = openProject(false, true);
    // The fraction tells cutting from rounding: 200.7 is stored as 200 when cut, but would be 201
    // when rounded.
    ModuleGlobal::gMasterVolume = 200.7;
    EXPECT_TRUE(w->closeMainWindow());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(tracks(), 0);
    EXPECT_EQ(markers(), 0);
    EXPECT_EQ(app.count("showStartWindow"), 1);
    EXPECT_EQ(app.count("StoreWindow1Dimentions"), 1);
    // The window is read after its close, so closeMainWindow must leave the object alive even
    // though Window1::existing() no longer returns it.
    EXPECT_EQ(app.frame, w->geometry());
    EXPECT_FALSE(ModuleGlobal::Window1IsOpen);
    EXPECT_EQ(Window1::existing(), nullptr);
    // The master volume went into the preferences file, cut to a whole number.
    EXPECT_EQ(ModuleGlobal::mPreferences->pMasterVolume, 200);
    // Read back from disk, because the field checked above would hold the value even if the file
    // had never been written.
    QFile prefs(ModuleGlobal::mPreferences->pXMLPrefsLocation);
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prefs.readAll().contains("200"));
}

// Quitting drops only the start window; the project's tables are emptied as in an ordinary close.
TEST_F(Window1CloseTest, QuittingShowsNoStartWindow) {
    Window1* w = openProject(false, true);
    App().Quitting = true;
    EXPECT_TRUE(w->closeMainWindow());
    EXPECT_EQ(app.count("showStartWindow"), 0);
    EXPECT_EQ(tracks(), 0);
}

TEST_F(Window1CloseTest, CloseQuestionAnsweredEachWay) {
    const struct {
        const char* label;
        bool hasFile;
        QString answer;
        bool saveSucceeds;
        bool quitting;
        bool closes;
        QString saveCall; // empty: no save
    } cases[] = {
        {"save with a file", true, "ActionButton", true, false, true, "fileSaveAs(quick)"},
        {"save as", false, "ActionButton", true, false, true, "fileSaveAs(dialog)"},
        {"save dialog cancelled", false, "ActionButton", false, false, false, "fileSaveAs(dialog)"},
        {"save failed", true, "ActionButton", false, false, false, "fileSaveAs(quick)"},
        {"don't save", true, "AlternateActionButton", true, false, true, ""},
        {"cancel", true, "CancelButton", true, false, false, ""},
        {"dismissed", true, "", true, false, false, ""},
        {"cancel while quitting", false, "CancelButton", true, true, false, ""},
        {"don't save while quitting", false, "AlternateActionButton", true, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A row that keeps its project leaves its track and marker behind. Without this,
        // openProject would add a second pair and projectKept() would fail with counts of 2.
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
        ModuleDatabase::RemoveAllRows("MARKERS", QString(), QVariant());
        Window1* w = openProject(true, c.hasFile);
        App().Quitting = c.quitting;
        app.saveSucceeds = c.saveSucceeds;
        // The dialog recorder outlives a single row, so old questions would spoil the count and an
        // unused answer would be given to the next row's question.
        dialogs.questions.clear();
        dialogs.answers.clear();
        dialogs.answers.enqueue(c.answer);

        EXPECT_EQ(w->closeMainWindow(), c.closes);
        // An assertion rather than an expectation, because first() below must not be called on an
        // empty list.
        ASSERT_EQ(dialogs.questions.size(), 1);
        const MessageDialogRequest& q = dialogs.questions.first();
        EXPECT_EQ(q.message, "Do you want to save this project?");
        EXPECT_EQ(q.explanation, "If you don't save, any changes will be lost.");
        EXPECT_EQ(q.actionButton.caption, c.hasFile ? "Save and Close" : "Save As...");
        EXPECT_EQ(q.alternateActionButton.caption, "Don't Save");
        EXPECT_EQ(q.alternateActionButton.color, ModuleGlobal::uiColour6_ButtonDelete);
        EXPECT_TRUE(q.cancelButton.visible);
        // The sum rules out the other kind of save as well. In the "save as" row the total is 1
        // and the dialog count is 1, so the quick count must be 0.
        EXPECT_EQ(app.count("fileSaveAs(quick)") + app.count("fileSaveAs(dialog)"),
                  c.saveCall.isEmpty() ? 0 : 1);
        if (!c.saveCall.isEmpty()) {
            EXPECT_EQ(app.count(c.saveCall), 1);
        }
        EXPECT_EQ(ModuleGlobal::Window1IsOpen, !c.closes);
        EXPECT_EQ(Window1::existing() != nullptr, !c.closes);
        if (c.closes) {
            EXPECT_EQ(tracks(), 0);
            // The flag is cleared by "Don't Save" too, not only by a save that succeeded.
            EXPECT_FALSE(App().SaveNeeded);
            EXPECT_EQ(app.count("showStartWindow"), c.quitting ? 0 : 1);
        } else {
            EXPECT_TRUE(projectKept());
            EXPECT_TRUE(App().SaveNeeded);
            EXPECT_EQ(app.count("showStartWindow"), 0);
        }
        // Rows that refuse the close still have their window open, and the next row needs a new
        // one.
        destroyWindow();
        // openProject runs before the next row sets this flag, so a value left over would have
        // that window open while the application counts as quitting.
        App().Quitting = false;
    }
}

// With saveProtection set, the close succeeds despite unsaved changes, but it asks nothing, leaves
// the rows in the tables and shows no start window.
TEST_F(Window1CloseTest, QuestionAlreadyAnsweredOnTheWayToAnotherProject) {
    Window1* w = openProject(true, true);
    app.saveProtection = true;
    EXPECT_TRUE(w->closeMainWindow());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(projectKept());
    EXPECT_EQ(app.count("showStartWindow"), 0);
}

TEST_F(Window1CloseTest, NewProjectWithoutChangesClosesAndShowsTheStartWindow) {
    Window1* w = openProject(false, true);
    EXPECT_TRUE(w->handleMenuItem("FileNewProject"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Window1::existing(), nullptr);
    EXPECT_GE(app.count("showStartWindow"), 1);
    EXPECT_EQ(tracks(), 0);
}

TEST_F(Window1CloseTest, NewProjectQuestionAnsweredEachWay) {
    const struct {
        const char* label;
        QStringList answers;
        bool saveSucceeds;
        bool closes;
        int questions;
    } cases[] = {
        {"save and exit", {"ActionButton"}, true, true, 1},
        {"save failed", {"ActionButton"}, false, false, 1},
        // "Don't Save" answers for the close as well: one question only.
        {"don't save", {"AlternateActionButton"}, true, true, 1},
        {"cancel", {"CancelButton"}, true, false, 1},
        {"dismissed", {""}, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
        ModuleDatabase::RemoveAllRows("MARKERS", QString(), QVariant());
        Window1* w = openProject(true, true);
        app.saveSucceeds = c.saveSucceeds;
        dialogs.questions.clear();
        dialogs.answers.clear();
        for (const QString& a : c.answers)
            dialogs.answers.enqueue(a);

        // True even when the user cancels: the result says that the window took the command, not
        // that the project was closed.
        EXPECT_TRUE(w->handleMenuItem("FileNewProject"));
        ASSERT_EQ(dialogs.questions.size(), c.questions);
        EXPECT_EQ(dialogs.questions.first().message, "Do you want to save before starting a new project");
        EXPECT_EQ(dialogs.questions.first().actionButton.caption, "Save and Exit");
        EXPECT_EQ(Window1::existing() != nullptr, !c.closes);
        // The start window rebuilds the working state, so it shows only when
        // the project was left.
        EXPECT_EQ(app.count("showStartWindow") > 0, c.closes);
        if (!c.closes) {
            EXPECT_TRUE(projectKept());
        }
        destroyWindow();
    }
}

TEST_F(Window1CloseTest, OpenRecentQuestionAnsweredEachWay) {
    const struct {
        const char* label;
        bool hasFile;
        QString answer;
        bool closes;
        // Kept apart from closes because the two differ for "Don't Save": the window closes, yet
        // the rows stay in the tables. After "Save and Exit" the window closes and the tables are
        // empty.
        bool keptTables;
        QString saveCall;
    } cases[] = {
        {"save and exit", true, "ActionButton", true, false, "fileSaveAs(quick)"},
        {"save as first, window stays", false, "ActionButton", false, true, "fileSaveAs(dialog)"},
        {"don't save", true, "AlternateActionButton", true, true, ""},
        {"cancel", true, "CancelButton", false, true, ""},
        {"dismissed", true, "", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModuleDatabase::RemoveAllRows("TRACK_LIST", QString(), QVariant());
        ModuleDatabase::RemoveAllRows("MARKERS", QString(), QVariant());
        // Left set by an earlier row, this flag would make the close skip its work on the tables,
        // and keptTables would no longer describe the row under test.
        app.saveProtection = false;
        Window1* w = openProject(true, c.hasFile);
        dialogs.questions.clear();
        dialogs.answers.clear();
        dialogs.answers.enqueue(c.answer);

        w->handleMenuItem("FileRecentProjects");
        // Only one question: after "Don't Save" the close asks nothing.
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_EQ(dialogs.questions.first().message,
                  "Do you want to save before displaying recent projects?");
        EXPECT_EQ(dialogs.questions.first().actionButton.caption, c.hasFile ? "Save and Exit" : "Save As...");
        EXPECT_EQ(Window1::existing() != nullptr, !c.closes);
        EXPECT_EQ(app.count("showStartWindow") > 0, c.closes);
        EXPECT_EQ(projectKept(), c.keptTables);
        if (!c.saveCall.isEmpty()) {
            EXPECT_EQ(app.count(c.saveCall), 1);
        }
        destroyWindow();
    }
}

TEST_F(Window1CloseTest, OpenRecentWithoutChangesAsksNothing) {
    Window1* w = openProject(false, true);
    w->handleMenuItem("FileRecentProjects");
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Window1::existing(), nullptr);
    EXPECT_EQ(app.count("showStartWindow"), 2); // the close's and the command's
}

TEST_F(Window1CloseTest, OpenSaveAndSaveAsNeverCloseTheWindow) {
    Window1* w = openProject(true, true);
    EXPECT_TRUE(w->handleMenuItem("FileOpenProject"));
    EXPECT_EQ(app.count("fileOpenMenu"), 1);
    EXPECT_TRUE(w->handleMenuItem("FileSave"));
    EXPECT_EQ(app.count("fileSaveAs(quick)"), 1);
    EXPECT_TRUE(w->handleMenuItem("FileSaveAs"));
    EXPECT_EQ(app.count("fileSaveAs(dialog)"), 1);
    // Without permission to save in place, the same FileSave command goes to the dialog, so the
    // dialog count rises from 1 to 2 while the window stays open.
    App().AllowSave = false;
    EXPECT_TRUE(w->handleMenuItem("FileSave"));
    EXPECT_EQ(app.count("fileSaveAs(dialog)"), 2);
    EXPECT_EQ(Window1::existing(), w);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(Window1CloseTest, MenuItemsTheWindowDoesNotHandlePassOn) {
    Window1* w = openProject(false, true);
    // A refused item is reported twice, by the query and by the false result, so a caller can
    // offer it elsewhere.
    EXPECT_FALSE(w->hasMenuHandler("FileQuit"));
    EXPECT_FALSE(w->handleMenuItem("FileQuit"));
    EXPECT_TRUE(w->hasMenuHandler("FileSave"));
    // Paste only while the marker clipboard holds something.
    EXPECT_FALSE(w->menuItemEnabled("EditPaste"));
    // A null entry is enough here, as the item depends on the clipboard having an entry and not on
    // the marker in it.
    w->state().mMarkersClipboard << nullptr;
    EXPECT_TRUE(w->menuItemEnabled("EditPaste"));
}

namespace {
// The menu bar as the window's enable step sees it.
class RecordingItemStates : public IMenuItemStates {
public:
    // A name set twice overwrites its first entry, so the size of states counts distinct items,
    // not calls.
    void setItemEnabled(const QString& itemName, bool enabled) override { states[itemName] = enabled; }
    QHash<QString, bool> states;
};

class RecordingTrackEditorOpener : public ITrackEditorOpener {
public:
    void openNewTrackEditor() override { ++opened; }
    int opened = 0;
};
} // namespace

TEST_F(Window1CloseTest, TheWindowIsTheMenuRoutersHandlerWithItsOwnEnableStep) {
    Window1* w = openProject(false, true);
    // The router finds a window's handler by a cast from the widget.
    auto* handler = dynamic_cast<IMenuHandler*>(static_cast<QWidget*>(w));
    // Both sides are compared as IMenuHandler pointers, since that base may sit at another address
    // than the widget. A failed cast gives null and stops the test before handler is used.
    ASSERT_EQ(handler, static_cast<IMenuHandler*>(w));

    RecordingItemStates items;
    handler->enableMenuItems(items);
    // The eight items of the window's own step: nothing to undo, no marker
    // selected, an empty clipboard; the labelling toggle follows labelling
    // at creation and the LTC items a loaded track.
    EXPECT_EQ(items.states.size(), 8);
    // Taken from the live preferences and window, so the expectation follows whatever state the
    // fixture starts with.
    const bool labelling = ModuleGlobal::mPreferences->pLabelMarkersAtCreation;
    const bool track = w->hasLoadedTrack();
    for (auto it = items.states.cbegin(); it != items.states.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.key() == QLatin1String("ToolsTogglePauseForLabel"))
            EXPECT_EQ(it.value(), labelling);
        else if (it.key().startsWith(QLatin1String("ViewLTC")))
            EXPECT_EQ(it.value(), track);
        else
            EXPECT_FALSE(it.value());
    }
    EXPECT_TRUE(items.states.contains("ToolsTogglePauseForLabel"));
    EXPECT_FALSE(items.states.contains("FileSave")) << "the auto-enable rule decides the others";

    // New Track... opens the track editor for a new track.
    RecordingTrackEditorOpener opener;
    Services::setTrackEditorOpener(&opener);
    EXPECT_TRUE(handler->hasMenuHandler("FileNewTrack"));
    EXPECT_TRUE(handler->handleMenuItem("FileNewTrack"));
    EXPECT_EQ(opener.opened, 1);
    // The opener is a local object, so it has to be unregistered before the test returns and
    // destroys it.
    Services::setTrackEditorOpener(nullptr);
}
