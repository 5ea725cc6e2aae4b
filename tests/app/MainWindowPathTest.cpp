// The shell and the real main window together: the start window's New
// Project and Open... bring up Window1 through the application object,
// Window1 carries the main menu bar and answers its items, its close asks the
// save question once, and a failed open goes back to the start window.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/ApplicationStartup.h"
#include "app/MainMenuBar.h"
#include "app/MainWindowHooks.h"
#include "app/MenuRouter.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// One table name for the rows in memory and the rows in a file, so that both counts speak of the
// same table.
const QString kTracks = QStringLiteral("TRACK_LIST");
const QString kCloseQuestion = QStringLiteral("Do you want to save this project?");

// Walks from the start window to Window1 and back through clicks, menu items and AppObject.
// Questions, file dialogs and messages go through the fixture's lists: a test queues the answers
// first, acts, calls flushDeletes and then looks at which windows exist. Many checks compare the
// rows in memory with those in the project file, which tells an unsaved change from a saved one.
class MainWindowPathTest : public AppFixture {
protected:
    // The router is a shared instance, so providers set by one test would still be there in the
    // next. They are taken off before the base class takes down its part.
    void TearDown() override {
        MenuRouter::instance().setFrontWindowProvider(nullptr);
        MenuRouter::instance().setFocusProvider(nullptr);
        AppFixture::TearDown();
    }

    // The start window's "New Project" button, pressed and released inside.
    void pressNewProject() {
        IconSimpleBackgroundButton* button = startWindow.window()->LeftButtonNew;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(90, 17));
        flushDeletes();
    }

    // The main window on a project opened from a file, with one unsaved
    // track more than the file holds.
    Window1* openWithUnsavedChange(const QString& file) {
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. Callers that use the window check it for null themselves.
        EXPECT_TRUE(AppObject::instance().fileOpenMenu(file));
        flushDeletes();
        addUnsavedTrack();
        return Window1::existing();
    }

    // Puts the row straight into the working table and raises SaveNeeded by hand, with no menu
    // item or window involved. If the row cannot be added, the ASSERT leaves this helper alone,
    // not the calling test, and SaveNeeded stays as it was.
    static void addUnsavedTrack() {
        DatabaseRow track;
        track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Unsaved"));
        ASSERT_TRUE(ModuleDatabase::dbaAddRow(kTracks, track));
        App().SaveNeeded = true;
    }

    // Keeps the order in which the control holds its lozenges, so a comparison with a list checks
    // the order as well as the names.
    QStringList lozengeNames(Window1* window) const {
        QStringList names;
        for (const lbMarkerTypes::Lozenge& l : window->form().lbMarkerTypes1->lozenges())
            names << l.name;
        return names;
    }
};

TEST_F(MainWindowPathTest, NewProjectFromTheStartWindowOpensTheMainWindowWithTheDefaultTypes) {
    ASSERT_EQ(Window1::application(), &AppObject::instance()) << "the application installs itself";
    // With no window beforehand, the one found after the click must have come from the click.
    ASSERT_EQ(Window1::existing(), nullptr);
    pressNewProject();

    Window1* window = Window1::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(mainWindow.mainWindowWidget(), window);
    EXPECT_FALSE(startWindow.isStartWindowOpen());
    EXPECT_TRUE(ModuleGlobal::Window1IsOpen);
    EXPECT_EQ(lozengeNames(window),
              (QStringList{"Choreo", "Audio", "Video", "Notes", "Lighting", "Pyro", "Automation"}));
    EXPECT_EQ(window->state().LoadedTrack, nullptr);
    // An unsaved project: the title ends in the blank.
    EXPECT_EQ(window->titleText(), QStringLiteral("Vardelos v0.82 "));
    EXPECT_EQ(MenuBar::barOfWindow(window), &MainMenuBar::instance());
    EXPECT_TRUE(questions.messageRequests.isEmpty());
}

TEST_F(MainWindowPathTest, OpenShowsTheMainWindowWithTheProjectsTitle) {
    const struct {
        const char* file;
        int tracks;
        const char* title;
    } cases[] = {
        // The first track is loaded and names the window.
        {"Show.vdlop", 1, "Vardelos v0.82 - Show | Show.vdlop"},
        // Without a track the opening title stays.
        {"Empty Show.vdlop", 0, "Vardelos v0.82 Empty Show"},
    };
    // Both cases run in one test, so each has to end at the start window, where the next one
    // clicks again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QString path;
        if (c.tracks > 0) {
            path = writeProject(QString::fromLatin1(c.file), 2);
        } else {
            path = QDir(home->path()).filePath(QString::fromLatin1(c.file));
            const QString previous = ModuleGlobal::globalDbFile;
            // The backup takes its target from globalDbFile, so the variable points at the new
            // file just for this call. It is put back afterwards, so the file does not count as
            // the open project before the click opens it.
            ModuleGlobal::globalDbFile = path;
            ASSERT_TRUE(ModuleDatabase::dbaBackupToFile(false));
            ModuleGlobal::globalDbFile = previous;
        }
        // The start window's "Open..." asks for the file.
        files.openAnswers << path;
        // The file answer is queued before the click, because the dialog asks for it while the
        // click is being handled.
        QTest::mouseClick(startWindow.window()->RightButtonOpen, Qt::LeftButton, Qt::NoModifier,
                          QPoint(90, 17));
        flushDeletes();
        Window1* window = Window1::existing();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(startWindow.isStartWindowOpen());
        EXPECT_EQ(window->titleText(), QString::fromLatin1(c.title));
        // A prefix check, so the window's own title may carry more behind the project's title.
        EXPECT_TRUE(window->windowTitle().startsWith(QString::fromLatin1(c.title)));
        EXPECT_EQ(window->form().lbMarkerTypes1->lozenges().size(), 7) << "the types come from the file";
        // Back to the start window for the next case, asking nothing.
        ASSERT_TRUE(mainWindow.closeMainWindow());
        flushDeletes();
        ASSERT_TRUE(startWindow.isStartWindowOpen());
    }
    EXPECT_TRUE(questions.messageRequests.isEmpty());
}

// How the save that follows the answer turns out. None stands for the answers that start no save:
// "Don't Save", Cancel, and a question ended without a button.
enum class Save { None, Succeeds, DialogCancelled, Fails };

// One way of closing with unsaved changes, and its outcome. The first fields set the scene, save
// says how writing goes, and closes is the expected result.
struct CloseCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Decides between the quick save into the known file and Save As, and with it the caption of
    // the action button.
    bool hasFile;
    // Goes through AppObject::requestQuit instead of the window's close().
    bool quitting;
    const char* answer; // "" is a question ended without a button
    Save save;
    bool closes;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// output instead of the raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseQuestionTest : public MainWindowPathTest, public ::testing::WithParamInterface<CloseCase> {};

// Sets up the project, queues the answers, closes or quits, and then compares three things: the
// question asked, the project in memory and the file on disk. A case that does not close must
// leave memory exactly as it was before the attempt.
TEST_P(CloseQuestionTest, ClosingWithUnsavedChangesAsksOnceAndKeepsTheProjectUnlessLetGo) {
    const CloseCase c = GetParam();
    AppObject& app = AppObject::instance();
    Window1* window = nullptr;
    QString file;
    if (c.hasFile) {
        // The file holds one track and the helper adds a second in memory. A new project, in the
        // other branch, has just the unsaved one.
        file = writeProject(QStringLiteral("proj/Show.vdlop"), 2);
        window = openWithUnsavedChange(file);
    } else {
        pressNewProject();
        window = Window1::existing();
        addUnsavedTrack();
    }
    ASSERT_NE(window, nullptr);
    // A failing Save As gets a folder that does not exist; the other cases get a path that can be
    // written. Cases that never reach the save use the same path below, to show that no file
    // appeared there.
    const QString saveAsTarget = c.save == Save::Fails && !c.hasFile
                                     ? QStringLiteral("/nonexistent-folder-of-the-test/Saved.vdlop")
                                     : QDir(home->path()).filePath(QStringLiteral("Saved.vdlop"));
    // The cancelled dialog is played by queuing no answer at all.
    if (!c.hasFile && c.save != Save::DialogCancelled)
        files.saveAnswers << saveAsTarget;
    // Moving the folder away leaves globalDbFile pointing at proj/Show.vdlop, a path that no
    // longer leads anywhere.
    if (c.hasFile && c.save == Save::Fails) {
        // The project's folder went away under it: the quick save cannot write.
        ASSERT_TRUE(QDir(home->path()).rename(QStringLiteral("proj"), QStringLiteral("proj_moved")));
    }
    questions.messageAnswers << QString::fromLatin1(c.answer);
    messages.clear();
    // Taken after the setup: 2 for a project from a file, 1 for a new one.
    const qint64 tracksBefore = rows(kTracks);

    // The user closes the window, or quits.
    bool closed = false;
    if (c.quitting) {
        closed = app.requestQuit();
        // A refused quit must not reach the application's quit at all, so the count stays 0.
        EXPECT_EQ(quits, closed ? 1 : 0);
    } else {
        closed = window->close();
    }
    // Has to come before the checks on Window1::existing(), so that a closed window is really gone
    // by then.
    flushDeletes();

    // ASSERT, because first() on the next line needs an entry.
    ASSERT_EQ(questions.messageRequests.size(), 1) << "one question, never two";
    const MessageDialogRequest& asked = questions.messageRequests.first();
    EXPECT_EQ(asked.message, kCloseQuestion);
    EXPECT_EQ(asked.actionButton.caption,
              c.hasFile ? QStringLiteral("Save and Close") : QStringLiteral("Save As..."));
    EXPECT_EQ(asked.alternateActionButton.caption, QStringLiteral("Don't Save"));
    EXPECT_TRUE(asked.cancelButton.visible);

    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(Window1::existing() != nullptr, !c.closes);
    EXPECT_EQ(ModuleGlobal::Window1IsOpen, !c.closes);
    if (c.closes) {
        EXPECT_FALSE(App().SaveNeeded);
        // The start window follows a close, not a quit.
        EXPECT_EQ(startWindow.isStartWindowOpen(), !c.quitting);
        // Closing also empties the working tables, whether the changes were saved or let go.
        EXPECT_EQ(rows(kTracks), 0);
    } else {
        // Nothing of the project in memory was lost.
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_EQ(rows(kTracks), tracksBefore);
        // The pointer is used in this branch alone: here the window did not close, so it still
        // exists.
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(startWindow.isStartWindowOpen());
        EXPECT_FALSE(App().Quitting);
        // For a new project, file was never set, so this expects an empty path: a cancelled or
        // failed Save As must not leave its target behind as the project's file.
        EXPECT_EQ(ModuleGlobal::globalDbFile, file);
    }
    // What the disk holds.
    if (c.hasFile && c.save != Save::Fails) {
        // 2 is the stored track plus the added one; 1 means that the file was not touched. Failed
        // quick saves are left out, since their folder was moved and nothing lies at this path.
        EXPECT_EQ(rowsInFile(file, kTracks), c.save == Save::Succeeds ? 2 : 1);
    }
    if (!c.hasFile) {
        // A new project has a single track, so a successful save gives 1. The -1 is expected
        // wherever no file was written, as after Cancel or a failed save.
        EXPECT_EQ(rowsInFile(saveAsTarget, kTracks), c.save == Save::Succeeds ? 1 : -1);
    }
    if (c.save == Save::Fails) {
        // A failed save tells the user once, for quick save and Save As alike.
        EXPECT_EQ(messages.standard.size(), 1);
    }
}

// The columns are name, hasFile, quitting, answer, save and closes. Closing is expected after
// "Don't Save" and after a save that succeeds, and nowhere else. QuitSaveFails, for example, quits
// a project that has a file, chooses to save, cannot write, and so must stay open.
const CloseCase kCloseCases[] = {
    {"QuickSave", true, false, "ActionButton", Save::Succeeds, true},
    {"QuickSaveFails", true, false, "ActionButton", Save::Fails, false},
    {"SaveAs", false, false, "ActionButton", Save::Succeeds, true},
    {"SaveAsDialogCancelled", false, false, "ActionButton", Save::DialogCancelled, false},
    {"SaveAsFails", false, false, "ActionButton", Save::Fails, false},
    {"DontSave", true, false, "AlternateActionButton", Save::None, true},
    {"Cancel", true, false, "CancelButton", Save::None, false},
    {"Dismissed", true, false, "", Save::None, false},
    {"QuitSave", true, true, "ActionButton", Save::Succeeds, true},
    {"QuitSaveFails", true, true, "ActionButton", Save::Fails, false},
    {"QuitDontSave", false, true, "AlternateActionButton", Save::None, true},
    {"QuitCancel", false, true, "CancelButton", Save::None, false},
    {"QuitDismissed", true, true, "", Save::None, false},
};

// Names each test after its case instead of its index, so a failure reads as QuickSaveFails and
// not as a number.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Opens another project twice over unsaved changes, first letting them go and then saving them.
// Each round must ask the open's question and no second one from the close.
TEST_F(MainWindowPathTest, AnsweredOnTheWayToAnotherProjectTheCloseAsksNothing) {
    // The open's own question is the only one: the close that follows is silent.
    QString from = writeProject(QStringLiteral("First.vdlop"), 1);
    // The two files are written with different numbers, 1 and 3, so the marker count below can
    // tell which project was loaded.
    QString to = writeProject(QStringLiteral("Second.vdlop"), 3);
    openWithUnsavedChange(from);
    for (const char* answer : {"AlternateActionButton", "ActionButton"}) {
        SCOPED_TRACE(answer);
        const qint64 markersInTarget = rowsInFile(to, QStringLiteral("MARKERS"));
        // The list keeps growing otherwise, and the check for exactly one question would fail in
        // the second round.
        questions.messageRequests.clear();
        questions.messageAnswers << QString::fromLatin1(answer);
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(to));
        flushDeletes();
        ASSERT_EQ(questions.messageRequests.size(), 1);
        EXPECT_EQ(questions.messageRequests.first().message,
                  QStringLiteral("Do you want to save before opening a different project?"));
        ASSERT_NE(Window1::existing(), nullptr);
        EXPECT_EQ(ModuleGlobal::globalDbFile, to);
        EXPECT_EQ(rows(QStringLiteral("MARKERS")), markersInTarget);
        // The mark that the question was already answered must not outlive the open, since another
        // unsaved change follows.
        EXPECT_FALSE(App().SaveHandled);
        // Again, from the project just opened back to the other.
        addUnsavedTrack();
        // Round one goes from First to Second; after the swap, round two goes from Second back to
        // First. The swap at the end of round two makes "to" Second again, the project that was
        // saved.
        std::swap(from, to);
    }
    // The save of the second answer went into the project it left.
    EXPECT_EQ(rowsInFile(to, kTracks), 2);
}

// Two outcomes are told apart. Text and missing files are refused before anything is closed, so an
// open project survives. Duplicate ids show up while the rows are loading, after the old window
// has gone, so the way back ends at the start window.
TEST_F(MainWindowPathTest, AFailedOpenReturnsToTheStartWindowAndARefusedOneChangesNothing) {
    enum Kind { Text, Missing, DuplicateIds };
    const struct {
        const char* name;
        bool fromMainWindow;
        Kind kind;
    } cases[] = {
        {"not a database, from the start window", false, Text},
        {"missing, from the start window", false, Missing},
        {"rows that cannot load, from the start window", false, DuplicateIds},
        {"not a database, from the main window", true, Text},
        {"missing, from the main window", true, Missing},
        {"rows that cannot load, from the main window", true, DuplicateIds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString good;
        if (c.fromMainWindow) {
            good = writeProject(QStringLiteral("Good.vdlop"), 1);
            ASSERT_TRUE(AppObject::instance().fileOpenMenu(good));
            flushDeletes();
            ASSERT_NE(Window1::existing(), nullptr);
        }
        const QString path = QDir(home->path()).filePath(QStringLiteral("Broken.vdlop"));
        // The cases share this path, so the file of the case before must go; otherwise the
        // "missing" case would find one.
        QFile::remove(path);
        if (c.kind == Text) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 27 characters written 80 times make 2160 bytes, so the file is neither empty nor
            // very short.
            f.write(QByteArray("no database here, only text").repeated(80));
        } else if (c.kind == DuplicateIds) {
            // Opens as a project; its rows fail half-way into the working tables.
            runSqlOnFile(path, QStringLiteral("CREATE TABLE MARKERS (ID numeric, NOTE text);"
                                              "INSERT INTO MARKERS VALUES (1, 'a'), (1, 'b');"));
        }
        // Read after the file is prepared and before the open, for the comparison at the end of
        // the round.
        const QByteArray content = fileBytes(path);
        files.openAnswers << path;
        messages.clear();
        if (c.fromMainWindow) {
            // File > Open... of the main window.
            EXPECT_TRUE(Window1::existing()->handleMenuItem(QStringLiteral("FileOpenProject")));
        } else {
            QTest::mouseClick(startWindow.window()->RightButtonOpen, Qt::LeftButton, Qt::NoModifier,
                              QPoint(90, 17));
        }
        flushDeletes();
        ASSERT_EQ(messages.pro.size(), 1);
        if (c.kind != DuplicateIds) {
            EXPECT_TRUE(messages.pro.first().startsWith(QStringLiteral("Cannot open \"") + path))
                << messages.pro.first().toStdString();
        }
        // Just the two refused kinds that began in the main window keep their project. The other
        // four cases end in the branch below.
        if (c.kind != DuplicateIds && c.fromMainWindow) {
            // Refused before the main window went: its project stays.
            EXPECT_NE(Window1::existing(), nullptr);
            EXPECT_TRUE(ModuleGlobal::Window1IsOpen);
            EXPECT_FALSE(startWindow.isStartWindowOpen());
            EXPECT_EQ(ModuleGlobal::globalDbFile, good);
            EXPECT_TRUE(App().AllowSave);
            EXPECT_EQ(rows(kTracks), 1);
        } else {
            // Nothing may be left of a half-loaded project: no window, no path, no rows, and no
            // permission to save, so an empty state cannot be written over a file.
            EXPECT_EQ(Window1::existing(), nullptr);
            EXPECT_FALSE(ModuleGlobal::Window1IsOpen);
            EXPECT_TRUE(startWindow.isStartWindowOpen());
            EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
            EXPECT_FALSE(App().AllowSave);
            EXPECT_EQ(rows(kTracks), 0);
        }
        // A path that did not open must not be offered again as a recent project.
        EXPECT_FALSE(recentFiles().contains(path));
        EXPECT_EQ(fileBytes(path), content) << "the file is left as it was";
        if (c.fromMainWindow && Window1::existing()) {
            // Back to the start window for the next case.
            ASSERT_TRUE(mainWindow.closeMainWindow());
            flushDeletes();
        }
    }
    // No case had unsaved changes, so even the opens from the main window had nothing to ask.
    EXPECT_TRUE(questions.messageRequests.isEmpty());
}

// Makes two markers, lets a save fail, and checks that both can still be undone; then a save that
// works has to clear the history. The order matters, because the redo before the second save shows
// that the failed one kept that direction too.
TEST_F(MainWindowPathTest, AFailedSaveLeavesEveryChangeUndoable) {
    // A project whose track has its media file (the players are fakes: an
    // empty file with its stored duration does).
    const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), 0);
    const QString song = QDir(home->path()).filePath(QStringLiteral("song.wav"));
    {
        // The inner block closes the empty file before the project refers to it.
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    runSqlOnFile(path, QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_PRIMARY = '") + song +
                           QStringLiteral("', TRACK_FILEPATH_PRIMARY_PROBE_DURATION = 120"));
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    Window1* window = Window1::existing();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->state().LoadedTrack, nullptr);
    const qint64 choreo = 1;
    // Each pass moves the position and adds one marker, so there are two separate steps to undo: 2
    // markers, then 1, then 0.
    for (double seconds : {2.0, 4.0}) {
        window->transport().UpdateMoviePosition(seconds);
        window->markers().LozengeButtonAction(choreo);
    }
    ASSERT_EQ(rows(QStringLiteral("MARKERS")), 2);

    // The project's folder is now a file: no save can get in, even as root.
    QDir folder(home->path());
    // The path proj/Show.vdlop now leads through a plain file. Such a path cannot be opened
    // whatever the user's rights are, while a write-protected folder would not stop root.
    ASSERT_TRUE(folder.rename(QStringLiteral("proj"), QStringLiteral("proj_moved")));
    {
        QFile f(folder.filePath(QStringLiteral("proj")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    messages.clear();
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("FileSave")));
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard.first().startsWith(QStringLiteral("Failed to save the project to \"") +
                                                     path + QStringLiteral("\". Error: ")))
        << messages.standard.first().toStdString();
    // The project keeps its path after the failure, so the later save goes to the same place
    // without asking.
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);

    // Undo takes back both markers, one after the other.
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("EditUndo")));
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 1);
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("EditUndo")));
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 0);
    // The list on screen has to follow the table, not just the rows in memory.
    EXPECT_EQ(window->form().ListboxMarkers->rowCount(), 0);

    // With the folder back, the save goes through and ends the undo history.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("proj"))));
    ASSERT_TRUE(folder.rename(QStringLiteral("proj_moved"), QStringLiteral("proj")));
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("EditRedo")));
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 1);
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("FileSave")));
    // The list was not cleared after the failed save, so the 1 is still that message and this save
    // added none.
    EXPECT_EQ(messages.standard.size(), 1);
    // One marker, because both were undone and one redone before saving.
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 1);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("UNDO_MARKERS")), 0);
    // The item still counts as handled when there is nothing to undo; the row count shows that
    // nothing changed.
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("EditUndo")));
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 1) << "nothing to undo after a save";
}

// Checks the enabled state of the menu items with a track loaded, then sends two items through the
// router: a save, and a New Project that can close without asking because of that save.
TEST_F(MainWindowPathTest, TheMainWindowAnswersItsItemsAndDecidesItsOwnEnableStep) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    Window1* window = openWithUnsavedChange(path);
    ASSERT_NE(window, nullptr);
    MenuRouter& router = MenuRouter::instance();
    // The provider looks the window up on every call instead of keeping the pointer, so it gives
    // null once the window is gone. The cast makes the lambda return a QWidget pointer.
    router.setFrontWindowProvider([] { return static_cast<QWidget*>(Window1::existing()); });
    router.setFocusProvider([] { return static_cast<QWidget*>(nullptr); });
    MenuBar& bar = MainMenuBar::instance();
    ModuleGlobal::mPreferences->pLabelMarkersAtCreation = false;
    // Runs after the providers and the preference are set, because the states below depend on
    // them.
    router.refreshEnabled(bar);
    const struct {
        const char* item;
        bool enabled;
    } states[] = {
        {"FileSave", true},
        {"FileSaveAs", true},
        {"FileNewProject", true},
        {"FileRecentProjects", true},
        {"FileOpenProject", true},
        {"FileQuit", true},
        {"EditSelectAll", true},
        {"FileCheckForUpdates", true},
        // The window's own step: nothing to undo, no clipboard, labelling off.
        {"EditUndo", false},
        {"EditPasteMarker", false},
        {"ToolsTogglePauseForLabel", false},
        // A track is loaded: its LTC stripe can be set.
        {"ViewLTCisLeft", true},
        {"ToolsToggleFadeTimeDisplay", true},
        // Nobody answers "&Delete".
        {"EditClear", false},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.item);
        EXPECT_EQ(bar.item(QString::fromLatin1(s.item))->isEnabled(), s.enabled);
    }
    // Save through the router reaches the window and the application's save.
    EXPECT_TRUE(router.route(QStringLiteral("FileSave")));
    EXPECT_FALSE(App().SaveNeeded);
    // The track from the file plus the unsaved one.
    EXPECT_EQ(rowsInFile(path, kTracks), 2);
    EXPECT_FALSE(window->isWindowModified());
    // New Project without changes: the window goes, the start window comes.
    EXPECT_TRUE(router.route(QStringLiteral("FileNewProject")));
    flushDeletes();
    EXPECT_EQ(Window1::existing(), nullptr);
    EXPECT_TRUE(startWindow.isStartWindowOpen());
}

TEST_F(MainWindowPathTest, TheNextMainWindowTakesTheFrameTheLastOneHad) {
    const QString a = writeProject(QStringLiteral("A.vdlop"), 1);
    const QString b = writeProject(QStringLiteral("B.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(a));
    flushDeletes();
    Window1* first = Window1::existing();
    ASSERT_NE(first, nullptr);
    // Position 40, 50 and size 1300 by 700, chosen by the test so that a window at its default
    // place is unlikely to match.
    const QRect frame(40, 50, 1300, 700);
    first->setGeometry(frame);
    // Makes sure that the first window took the frame unchanged; otherwise the comparison at the
    // end would say nothing.
    ASSERT_EQ(first->geometry(), frame);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(b));
    flushDeletes();
    Window1* second = Window1::existing();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->geometry(), frame);
}

// The timer runs when auto backup is on and the interval is above zero: 30 seconds become a period
// of 30000 milliseconds. In the other two cases it is off with a period of 60000.
TEST_F(MainWindowPathTest, OpenAndSaveReArmTheAutoBackupFromThePreferences) {
    const QString path = writeProject(QStringLiteral("proj/Show.vdlop"), 1);
    const struct {
        const char* name;
        bool running;
        qint64 interval;
        ModeTimer::RunMode mode;
        int period;
    } cases[] = {
        {"on", true, 30, ModeTimer::Multiple, 30000},
        {"off", false, 30, ModeTimer::Off, 60000},
        {"no interval", true, 0, ModeTimer::Off, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleGlobal::mPreferences->pAutoBackupIsRunning = c.running;
        ModuleGlobal::mPreferences->pAutoBackupIntervalSeconds = c.interval;
        ModuleGlobal::mPreferences->pAutoBackupLocation = QStringLiteral("'Backups' Subfolder");
        // The preferences are set before the open, which is when the new window's timer is armed.
        // The same file is opened again in each round.
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
        flushDeletes();
        const ModeTimer* timer = Window1::existing()->form().TimerAutoSave;
        EXPECT_EQ(timer->runMode(), c.mode);
        EXPECT_EQ(timer->Period(), c.period);
        if (c.running) {
            // The location setting stands for a folder named Backups beside the project file.
            EXPECT_TRUE(QFileInfo(QDir(home->path()).filePath(QStringLiteral("proj/Backups"))).isDir());
        }
    }
    // A new project has no file: its window's timer stays off until a save.
    ModuleGlobal::mPreferences->pAutoBackupIsRunning = true;
    ModuleGlobal::mPreferences->pAutoBackupIntervalSeconds = 45;
    ASSERT_TRUE(AppObject::instance().fileNewMenu());
    flushDeletes();
    // Off although the preferences ask for 45 seconds.
    EXPECT_EQ(Window1::existing()->form().TimerAutoSave->runMode(), ModeTimer::Off);
    files.saveAnswers << QDir(home->path()).filePath(QStringLiteral("proj/New.vdlop"));
    // Save As gives the project a file, and the same window's timer starts with 45 times 1000
    // milliseconds.
    ASSERT_TRUE(AppObject::instance().fileSaveAs(false));
    EXPECT_EQ(Window1::existing()->form().TimerAutoSave->runMode(), ModeTimer::Multiple);
    EXPECT_EQ(Window1::existing()->form().TimerAutoSave->Period(), 45000);
}

// The timer's check and the menu's check meet the same missing service; the first stays silent and
// the second, which the user asked for, answers.
TEST_F(MainWindowPathTest, WithoutAnUpdateServiceOnlyTheMenusCheckSaysSo) {
    MainWindowHooks::install();
    pressNewProject();
    Window1* window = Window1::existing();
    ASSERT_NE(window, nullptr);
    // Drops what opening the window may have reported, so the next two checks see the messages of
    // the update check alone.
    messages.clear();
    window->URLCheckUpdatesTimer_Action();
    EXPECT_TRUE(messages.all().isEmpty()) << "the automatic check is skipped";
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("FileCheckForUpdates")));
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("No update service is configured.")});
    // The marker sync pass of a new project finds no type that shares its
    // markers and leaves the marker list alone.
    window->SyncMarkersThread_Run();
    MainWindowHooks::uninstall();
}

} // namespace

namespace {

// Uses no fixture, because it touches nothing but the process environment. A variable that is
// unset or empty gets the default list, and a value the user gave is kept as it is.
TEST(ApplicationStartupEnvironment, TheSoundOutputLeavesJackOutUnlessTheUserChoseOne) {
    constexpr const char* kRank = "GST_PLUGIN_FEATURE_RANK";
    const QByteArray saved = qgetenv(kRank);
    // Needed beside the saved value, because qgetenv gives an empty array both for an unset
    // variable and for an empty one.
    const bool wasSet = qEnvironmentVariableIsSet(kRank);
    const struct {
        const char* given; // nullptr: not set
        const char* expected;
    } cases[] = {{nullptr, "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
                 {"", "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
                 {"jackaudiosink:PRIMARY+20", "jackaudiosink:PRIMARY+20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(not set)");
        if (c.given)
            qputenv(kRank, c.given);
        else
            qunsetenv(kRank);
        ApplicationStartup::prepareEnvironment();
        // Wrapped in a QByteArray so that the contents are compared.
        EXPECT_EQ(qgetenv(kRank), QByteArray(c.expected));
    }
    // Puts the variable back, or removes it again, so that later tests in the same process see the
    // environment they started with.
    if (wasSet)
        qputenv(kRank, saved);
    else
        qunsetenv(kRank);
}

} // namespace
