// New, open and save through the application object, with the save
// questions answered each way, the failure paths, and the recent projects.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/ContainerRecentFiles.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <functional>

namespace {

const QString kTracks = QStringLiteral("TRACK_LIST");

// Puts a track into the working database without touching the project file, so that afterwards
// rows(kTracks) is one higher than the count on disk. The ASSERT leaves just this helper: if the
// row cannot be added, the flag stays unset and the calling test runs on.
void addUnsavedTrack() {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Unsaved"));
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(kTracks, track));
    // What a row update does.
    App().SaveNeeded = true;
}

enum class Op { New, Open };
// What becomes of the save once the question is answered. None means that the answer asks for no
// save; DialogCancelled means that Save As was chosen but its dialog gave no file name.
enum class Save { None, Succeeds, DialogCancelled, Fails };

struct QuestionCase {
    const char* name;
    Op op;
    bool hasFile;       // the project in the main window has a file of its own
    const char* answer; // the button that ends the question
    Save save;
    // The expected return value of the menu call. It also picks the checks that follow: the new
    // state when true, the untouched old project when false.
    bool goesOn;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveQuestionTest : public AppFixture, public ::testing::WithParamInterface<QuestionCase> {};

// Runs one row of the table: set up a project with or without a file, change it, queue the
// answers, start New or Open, then check the question, the state in memory and the files on disk
// in that order.
TEST_P(SaveQuestionTest, AnswerDecidesWhetherTheOperationGoesOnAndWhatIsWritten) {
    const QuestionCase c = GetParam();
    AppObject& app = AppObject::instance();
    // Three markers here against two in Old.vdlop let the checks tell which project is loaded. The
    // New cases write this file too but do not open it.
    const QString other = writeProject(QStringLiteral("Other.vdlop"), 3);
    QString old;
    if (c.hasFile) {
        old = writeProject(QStringLiteral("proj/Old.vdlop"), 2);
        ASSERT_TRUE(app.fileOpenMenu(old));
    } else {
        // Nothing is unsaved yet, so this sets up an empty project without a question being asked.
        ASSERT_TRUE(app.fileNewMenu());
    }
    flushDeletes();
    ASSERT_TRUE(mainWindow.isMainWindowOpen());
    ASSERT_FALSE(startWindow.isStartWindowOpen());
    addUnsavedTrack();
    // Includes the unsaved track: 2 for a project with a file, 1 for one without. A refused or
    // cancelled operation has to leave this count as it is.
    const qint64 tracksBefore = rows(kTracks);
    const QString fileBefore = ModuleGlobal::globalDbFile;

    // Save As is made to fail by a folder that does not exist. A quick save has no dialog to
    // steer, so its failure is brought about further down by moving the project's folder.
    const QString saveAsTarget = c.save == Save::Fails && !c.hasFile
                                     ? QStringLiteral("/nonexistent-folder-of-the-test/Saved.vdlop")
                                     : QDir(home->path()).filePath(QStringLiteral("Saved.vdlop"));
    // An empty queue makes the fixture's file dialog act as cancelled, so DialogCancelled just
    // leaves it empty. In the "Don't Save" cases the queued name goes unused.
    if (!c.hasFile && c.save != Save::DialogCancelled)
        files.saveAnswers << saveAsTarget;
    if (c.hasFile && c.save == Save::Fails) {
        // The project's folder went away under it: the quick save cannot write.
        ASSERT_TRUE(QDir(home->path()).rename(QStringLiteral("proj"), QStringLiteral("proj_moved")));
    }
    questions.messageAnswers << QString::fromLatin1(c.answer);
    // Drops what the setup reported, since the failure check below expects exactly one standard
    // message.
    messages.clear();

    const bool done = c.op == Op::New ? app.fileNewMenu() : app.fileOpenMenu(other);
    flushDeletes();

    // One question in total. When Open has asked for a project with a file, the closing of the
    // main window that follows must not ask again.
    ASSERT_EQ(questions.messageRequests.size(), 1);
    const MessageDialogRequest& asked = questions.messageRequests.first();
    // An open of a project without a file leaves the question to the main
    // window's close.
    const QString expectedMessage =
        c.op == Op::New ? QStringLiteral("Do you want to save before starting a new project")
        : c.hasFile     ? QStringLiteral("Do you want to save before opening a different project?")
                        : QStringLiteral("Do you want to save this project?");
    EXPECT_EQ(asked.message, expectedMessage);
    EXPECT_EQ(asked.explanation, QStringLiteral("If you don't save, any changes will be lost."));
    EXPECT_EQ(asked.alternateActionButton.caption, QStringLiteral("Don't Save"));
    EXPECT_EQ(asked.alternateActionButton.color, ModuleGlobal::uiColour6_ButtonDelete);
    if (!c.hasFile) {
        EXPECT_EQ(asked.actionButton.caption, QStringLiteral("Save As..."));
    }

    // A failed or cancelled save counts like Cancel: the call returns false and the project stays.
    EXPECT_EQ(done, c.goesOn);
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    if (c.goesOn) {
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_FALSE(App().SaveHandled);
        if (c.op == Op::New) {
            // With no file and AllowSave off, the next save of the new project has to go through
            // the dialog and cannot land on the old file.
            EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
            EXPECT_FALSE(App().AllowSave);
            EXPECT_EQ(rows(kTracks), 0);
            // A new project is not wholly empty: it has no tracks but comes with seven marker
            // types.
            EXPECT_EQ(rows(QStringLiteral("MARKER_TYPES")), 7);
        } else {
            EXPECT_EQ(ModuleGlobal::globalDbFile, other);
            EXPECT_TRUE(App().AllowSave);
            // One track shows that the unsaved one is gone, and the three markers belong to
            // Other.vdlop.
            EXPECT_EQ(rows(kTracks), 1);
            EXPECT_EQ(rows(QStringLiteral("MARKERS")), 3);
        }
    } else {
        // Nothing of the project in memory was lost.
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_EQ(rows(kTracks), tracksBefore);
        EXPECT_EQ(ModuleGlobal::globalDbFile, fileBefore);
        EXPECT_FALSE(App().SaveHandled);
    }

    // What the disk holds.
    if (c.hasFile) {
        // In the failing case the folder was renamed, so the old file has to be looked for at its
        // new place.
        const QString oldNow =
            c.save == Save::Fails ? QDir(home->path()).filePath(QStringLiteral("proj_moved/Old.vdlop")) : old;
        // The file was written with one track. It holds 2 when the quick save took in the unsaved
        // one, and 1 when nothing was written.
        EXPECT_EQ(rowsInFile(oldNow, kTracks), c.save == Save::Succeeds ? 2 : 1);
        EXPECT_EQ(files.saveAsked, 0) << "a project with a file saves without a dialog";
    } else if (c.save == Save::Succeeds) {
        // The project without a file started with no tracks, so the saved file holds just the
        // added one.
        EXPECT_EQ(rowsInFile(saveAsTarget, kTracks), 1);
        EXPECT_TRUE(recentFiles().contains(saveAsTarget));
    } else {
        // Reached with "Don't Save", with Cancel and with a cancelled or failed Save As. None of
        // these may leave a file behind.
        EXPECT_FALSE(QFileInfo::exists(QDir(home->path()).filePath(QStringLiteral("Saved.vdlop"))));
    }
    if (c.save == Save::Fails) {
        ASSERT_EQ(messages.standard.size(), 1);
        // The message names the path that was tried, which for a quick save is the one from before
        // the folder was renamed. Just the start is compared, because the text after "Error: "
        // comes from the system.
        const QString target = c.hasFile ? old : saveAsTarget;
        EXPECT_TRUE(messages.standard.first().startsWith(QStringLiteral("Failed to save the project to \"") +
                                                         target + QStringLiteral("\". Error: ")))
            << messages.standard.first().toStdString();
    }
}

// Columns: test name, operation, whether the project has a file, button pressed, outcome of the
// save, whether the operation goes on. For example, NewQuickSaveFails presses the save button on a
// project whose folder has been moved: the file keeps 1 track, memory keeps 2, and fileNewMenu()
// returns false.
const QuestionCase kQuestionCases[] = {
    {"NewCancel", Op::New, true, "CancelButton", Save::None, false},
    {"NewDontSave", Op::New, true, "AlternateActionButton", Save::None, true},
    {"NewQuickSave", Op::New, true, "ActionButton", Save::Succeeds, true},
    {"NewQuickSaveFails", Op::New, true, "ActionButton", Save::Fails, false},
    {"NewSaveAs", Op::New, false, "ActionButton", Save::Succeeds, true},
    {"NewSaveAsDialogCancelled", Op::New, false, "ActionButton", Save::DialogCancelled, false},
    {"NewSaveAsFails", Op::New, false, "ActionButton", Save::Fails, false},
    {"NewDontSaveWithoutFile", Op::New, false, "AlternateActionButton", Save::None, true},
    {"OpenCancel", Op::Open, true, "CancelButton", Save::None, false},
    {"OpenDontSave", Op::Open, true, "AlternateActionButton", Save::None, true},
    {"OpenQuickSave", Op::Open, true, "ActionButton", Save::Succeeds, true},
    {"OpenQuickSaveFails", Op::Open, true, "ActionButton", Save::Fails, false},
    {"OpenWithoutFileCloseCancelled", Op::Open, false, "CancelButton", Save::None, false},
    {"OpenWithoutFileDontSave", Op::Open, false, "AlternateActionButton", Save::None, true},
    {"OpenWithoutFileSaveAs", Op::Open, false, "ActionButton", Save::Succeeds, true},
    {"OpenWithoutFileSaveAsFails", Op::Open, false, "ActionButton", Save::Fails, false},
};

// The names become parts of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

using ProjectOpsTest = AppFixture;

TEST_F(ProjectOpsTest, NewFromTheStartWindowOpensAnEmptyProjectWithoutAQuestion) {
    const QStringList recentBefore = recentFiles();
    // Set on purpose: if the button did not clear the flag before starting the project, a save
    // question would come up and the check on messageRequests would fail.
    App().SaveNeeded = true;
    // The button clears the flag first.
    emit startWindow.window()->LeftButtonNew->PressedUp(true);
    flushDeletes();
    EXPECT_TRUE(questions.messageRequests.isEmpty());
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_FALSE(startWindow.isStartWindowOpen());
    EXPECT_TRUE(ModuleGlobal::Window1IsOpen);
    EXPECT_EQ(rows(kTracks), 0);
    EXPECT_EQ(rows(QStringLiteral("MARKER_TYPES")), 7);
    EXPECT_FALSE(App().AllowSave);
    // A new project has no path yet, so there is nothing to add to the list.
    EXPECT_EQ(recentFiles(), recentBefore);
}

TEST_F(ProjectOpsTest, OpenUnselectsEveryMarkerAndPutsTheFileFirstInTheRecentProjects) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 4);
    ASSERT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 4);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    // Asks the working database, not the file. The row set is checked for null first, so a failed
    // query is not mistaken for one that found no selected marker.
    const RowSetPtr selected = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT ID FROM MARKERS WHERE M_SELECTED <> ?"), {QStringLiteral("False")});
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->rowCount(), 0);
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 4);
    EXPECT_TRUE(App().AllowSave);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    ASSERT_FALSE(recentFiles().isEmpty());
    EXPECT_EQ(recentFiles().first(), path);
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_FALSE(startWindow.isStartWindowOpen());
    EXPECT_TRUE(mainWindow.mainWindowWidget()->windowTitle().contains(QStringLiteral("Show")));
}

TEST_F(ProjectOpsTest, AProjectStoredInUtf16OpensAndSavesAsANormalProject) {
    // Mixes accented Latin, a dash, Japanese and a character beyond U+FFFF, which takes a
    // surrogate pair in UTF-16. A wrong byte order or a split pair would show up in the
    // comparisons below.
    const QString name = QStringLiteral("Ouvert\u00fcre \u2013 \u65e5\u672c \U0001F386");
    for (const char* encoding : {"UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(encoding);
        const QString path = QDir(home->path()).filePath(QString::fromLatin1(encoding) + ".vdlop");
        runSqlOnFile(path,
                     QStringLiteral("PRAGMA encoding = '%1';"
                                    "CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, TRACK_NAME text);"
                                    "INSERT INTO TRACK_LIST VALUES (4, '%2');"
                                    "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, TRACK_LIST_INDEX_LOOKUP "
                                    "numeric, POSITION numeric, NOTE text);"
                                    "INSERT INTO MARKERS VALUES (9, 4, 1.5, '%2');")
                         .arg(QLatin1String(encoding), name));
        messages.clear();
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(path)) << messages.all().join(" | ").toStdString();
        flushDeletes();
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join(" | ").toStdString();
        EXPECT_EQ(ModuleGlobal::globalDbFile, path);
        // Looked up by ID 4, so the check also shows that the stored ID survives the load. The
        // same goes for marker 9 below.
        EXPECT_EQ(ModuleDatabase::dbaSingleStringQuery(kTracks, QStringLiteral("ID"), 4,
                                                       QStringLiteral("TRACK_NAME"), QString()),
                  name);
        EXPECT_EQ(ModuleDatabase::dbaSingleStringQuery(QStringLiteral("MARKERS"), QStringLiteral("ID"), 9,
                                                       QStringLiteral("NOTE"), QString()),
                  name);
        // A quick save writes the project as any other, which opens again.
        EXPECT_TRUE(AppObject::instance().fileSaveAs(App().AllowSave));
        EXPECT_EQ(ModuleDatabase::projectFileProblem(path), QString());
        EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 1);
        // Opening the file a second time reads what the application itself wrote, so the name has
        // now made the full round trip.
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
        flushDeletes();
        EXPECT_EQ(ModuleDatabase::dbaSingleStringQuery(kTracks, QStringLiteral("ID"), 4,
                                                       QStringLiteral("TRACK_NAME"), QString()),
                  name);
    }
}

TEST_F(ProjectOpsTest, AFailedLoadReturnsToTheStartWindowWithNoProjectFile) {
    // A project is open in the main window first.
    const QString good = writeProject(QStringLiteral("Good.vdlop"), 1);
    // Gives the failed load something to clear: a file name, a set AllowSave flag, one track and
    // an open main window.
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(good));
    flushDeletes();
    // A database with a project's table that opens, but whose rows the
    // working table cannot take: the load fails half-way.
    const QString path = QDir(home->path()).filePath(QStringLiteral("DuplicateIds.vdlop"));
    // ID is a plain column here, so the file itself accepts the value 1 twice. The working table's
    // IDs are unique, and the second row breaks the load after the first has gone in.
    runSqlOnFile(path, QStringLiteral("CREATE TABLE MARKERS (ID numeric, NOTE text);"
                                      "INSERT INTO MARKERS VALUES (1, 'a'), (1, 'b');"));
    // Kept to show at the end that neither the failed open nor the save attempt changed a byte of
    // the file.
    const QByteArray content = fileBytes(path);
    messages.clear();
    EXPECT_FALSE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    // Comparing the whole list also shows that there was one message and no more.
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Cannot open \"") + path +
                                        QStringLiteral("\": it cannot be read as a project (UNIQUE constraint "
                                                       "failed: MARKERS.ID).")});
    EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
    EXPECT_FALSE(App().AllowSave);
    EXPECT_FALSE(App().SaveNeeded);
    // The track of Good.vdlop is gone as well. The load had already replaced that project when it
    // failed, which is why the program goes back to the start window and not to the old project.
    EXPECT_EQ(rows(kTracks), 0);
    EXPECT_FALSE(recentFiles().contains(path));
    EXPECT_TRUE(startWindow.isStartWindowOpen());
    EXPECT_FALSE(mainWindow.isMainWindowOpen());
    // A save now can only go through the dialog: nothing is written over the file.
    EXPECT_FALSE(AppObject::instance().fileSaveAs(App().AllowSave));
    EXPECT_EQ(files.saveAsked, 1);
    EXPECT_EQ(fileBytes(path), content);
}

// A project open in the main window with a change not yet saved.
class UnopenableFileTest : public AppFixture {
protected:
    // Leaves 2 tracks in memory against 1 in the file, and 2 markers in both. The window and the
    // recent list are noted after the open, so they describe the state that a refusal has to keep.
    void SetUp() override {
        AppFixture::SetUp();
        good = writeProject(QStringLiteral("proj/Good.vdlop"), 2);
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(good));
        flushDeletes();
        DatabaseRow track;
        track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Unsaved"));
        ASSERT_TRUE(ModuleDatabase::dbaAddRow(kTracks, track));
        App().SaveNeeded = true;
        window = mainWindow.mainWindowWidget();
        recentBefore = recentFiles();
        messages.clear();
    }

    // The project is still open with its change, in the same window, and
    // the refusal named the file and the reason.
    void expectRefusedAndKept(const Unopenable& file) {
        // Compares the whole list, so messages have to be cleared before each file is tried. The
        // reason comes without its full stop, which is added here.
        EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Cannot open \"") + file.path +
                                            QStringLiteral("\": ") + file.reason + QLatin1Char('.')});
        EXPECT_TRUE(messages.standard.isEmpty()) << messages.all().join(" | ").toStdString();
        EXPECT_TRUE(mainWindow.isMainWindowOpen());
        // Comparing the pointer tells a window that stayed open from one that was closed and built
        // again.
        EXPECT_EQ(mainWindow.mainWindowWidget(), window);
        EXPECT_FALSE(startWindow.isStartWindowOpen());
        EXPECT_EQ(ModuleGlobal::globalDbFile, good);
        EXPECT_TRUE(App().AllowSave);
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_FALSE(App().SaveHandled);
        // The stored track and the unsaved one. With 1 here, the project would have been reloaded
        // from its file and the change lost.
        EXPECT_EQ(rows(kTracks), 2);
        EXPECT_EQ(rows(QStringLiteral("MARKERS")), 2);
        EXPECT_EQ(recentFiles(), recentBefore);
        EXPECT_EQ(rowsInFile(good, kTracks), 1) << "nothing was saved on the way";
    }

    QString good;
    // Noted for comparison and not owned by the test.
    QWidget* window = nullptr;
    QStringList recentBefore;
};

TEST_F(UnopenableFileTest, AFileHandedToTheProgramIsRefusedBeforeTheSaveQuestion) {
    // As given at start or handed over by a second start: a mistyped path, a
    // folder, a text file, another program's database.
    for (const Unopenable& file : makeUnopenableFiles(home->path())) {
        SCOPED_TRACE(file.path.toStdString());
        messages.clear();
        AppObject::instance().Event_OpenDocument(file.path);
        flushDeletes();
        EXPECT_TRUE(questions.messageRequests.isEmpty()) << "no save question for a file that cannot open";
        expectRefusedAndKept(file);
    }
}

TEST_F(UnopenableFileTest, AFileChosenInTheOpenDialogIsRefusedBeforeTheMainWindowCloses) {
    for (const Unopenable& file : makeUnopenableFiles(home->path())) {
        SCOPED_TRACE(file.path.toStdString());
        messages.clear();
        // Through the menu the save question comes before the file dialog, when the file is not
        // yet known. It is answered "Don't Save", and the refusal must take that answer back:
        // expectRefusedAndKept() wants SaveNeeded set and SaveHandled clear.
        questions.messageAnswers << QStringLiteral("AlternateActionButton");
        files.openAnswers << file.path;
        auto* menus = dynamic_cast<IMenuHandler*>(mainWindow.mainWindowWidget());
        ASSERT_TRUE(menus);
        // True says that the menu item was handled, not that a project was opened.
        EXPECT_TRUE(menus->handleMenuItem(QStringLiteral("FileOpenProject")));
        flushDeletes();
        expectRefusedAndKept(file);
    }
}

TEST_F(ProjectOpsTest, ARecentProjectThatCannotOpenIsReportedAndTheStartWindowStays) {
    const QString gone = writeProject(QStringLiteral("Gone.vdlop"), 1);
    const QString folder = QDir(home->path()).filePath(QStringLiteral("Folder.vdlop"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The list is written to the preferences and the start window closed and shown again, because
    // the rows are built when the window comes up.
    ModuleGlobal::mPreferences->pRecentFiles = {gone, folder};
    ASSERT_TRUE(ModuleGlobal::mPreferences->writeXMLPrefs());
    startWindow.closeStartWindow();
    flushDeletes();
    startWindow.showStartWindow();
    ASSERT_EQ(startWindow.window()->recentRows().size(), 2);
    // Removed after the rows were built, so the start window still lists a project whose file has
    // just gone.
    ASSERT_TRUE(QFile::remove(gone));
    const struct {
        int row;
        QString path;
        QString reason;
    } cases[] = {{0, gone, QStringLiteral("there is no such file")},
                 {1, folder, QStringLiteral("it is a folder, not a project file")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        emit startWindow.window()->recentRows().at(c.row)->grpCanvasBackgRecent->PressedUp(true);
        flushDeletes();
        EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Cannot open \"") + c.path +
                                            QStringLiteral("\": ") + c.reason + QLatin1Char('.')});
        EXPECT_TRUE(startWindow.isStartWindowOpen());
        EXPECT_FALSE(mainWindow.isMainWindowOpen());
        EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
        // A project that fails to open keeps its row and its place. This also keeps the row
        // numbers in the table above valid for the second case.
        EXPECT_EQ(recentFiles(), (QStringList{gone, folder}));
    }
}

TEST_F(ProjectOpsTest, OpenDialogCancelledFromTheStartWindowKeepsTheStartWindow) {
    WindowSplash* splash = startWindow.window();
    ASSERT_TRUE(splash);
    // The File menu's Open... and the "Open..." button alike.
    EXPECT_TRUE(splash->handleMenuItem(QStringLiteral("FileOpenProject")));
    flushDeletes();
    EXPECT_EQ(files.openAsked, 1);
    EXPECT_TRUE(startWindow.isStartWindowOpen());
    emit splash->RightButtonOpen->PressedUp(true);
    flushDeletes();
    EXPECT_EQ(files.openAsked, 2);
    EXPECT_TRUE(startWindow.isStartWindowOpen());
    EXPECT_FALSE(mainWindow.isMainWindowOpen());
}

TEST_F(ProjectOpsTest, OpenDialogCancelledAfterDontSaveLeavesTheNextCloseAsking) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    questions.messageAnswers << QStringLiteral("AlternateActionButton");
    // Called without a path, it asks about saving first and for the file second. The dialog is
    // then cancelled, so the "Don't Save" belongs to an open that did not happen and must not
    // carry over to a later close.
    EXPECT_FALSE(AppObject::instance().fileOpenMenu());
    EXPECT_EQ(files.openAsked, 1);
    EXPECT_FALSE(App().SaveHandled);
    EXPECT_TRUE(App().SaveNeeded);
    // The user closes the window later: asked again, and Cancel keeps it.
    questions.messageAnswers << QStringLiteral("CancelButton");
    // Had SaveHandled stayed set, this close would go through without a question and the unsaved
    // track would be lost.
    EXPECT_FALSE(mainWindow.closeMainWindow());
    EXPECT_EQ(questions.messageRequests.last().message, QStringLiteral("Do you want to save this project?"));
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_TRUE(ModuleGlobal::Window1IsOpen);
}

TEST_F(ProjectOpsTest, QuickSaveReplacesTheFileAndLeavesNothingBesideIt) {
    // A folder of its own, so that the listing below shows anything the save leaves beside the
    // project, such as a temporary file or a journal.
    const QString path = writeProject(QStringLiteral("shows/Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    // Narrower than what a newly created file usually gets, so a save that puts a new file in
    // place of the old one without carrying over the permissions would be noticed.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    EXPECT_TRUE(AppObject::instance().fileSaveAs(App().AllowSave));
    EXPECT_EQ(files.saveAsked, 0);
    EXPECT_EQ(rowsInFile(path, kTracks), 2);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Show.vdlop")});
    // Owner, group and others keep what the file had.
    const QFile::Permissions kept = QFile::permissions(path) & QFile::Permissions(0x7077);
    EXPECT_EQ(kept, permissions);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(mainWindow.mainWindowWidget()->isWindowModified());
}

TEST_F(ProjectOpsTest, SaveAsReplacesAnExistingFileAndBecomesTheCurrentAndFirstRecentProject) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    // Five markers against one in Show.vdlop make it visible whether the old content is replaced
    // or merged.
    const QString target = writeProject(QStringLiteral("Existing.vdlop"), 5);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    // Typed without the extension: it is added.
    files.saveAnswers << QDir(home->path()).filePath(QStringLiteral("Existing"));
    // False asks for the dialog even though the project already has a file.
    EXPECT_TRUE(AppObject::instance().fileSaveAs(false));
    EXPECT_EQ(ModuleGlobal::globalDbFile, target);
    EXPECT_EQ(rowsInFile(target, kTracks), 2);
    // One marker and not six: nothing of the old Existing.vdlop remains. The file that the project
    // came from keeps its single track, as the next line checks.
    EXPECT_EQ(rowsInFile(target, QStringLiteral("MARKERS")), 1);
    EXPECT_EQ(rowsInFile(path, kTracks), 1);
    EXPECT_EQ(recentFiles().first(), target);
    EXPECT_TRUE(App().AllowSave);
    EXPECT_TRUE(mainWindow.mainWindowWidget()->windowTitle().contains(QStringLiteral("Existing")));
}

TEST_F(ProjectOpsTest, AFailedSaveKeepsTheOldFileTheFlagAndTheRecentList) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    const QStringList recentBefore = recentFiles();
    // The dialog gives a name, but its folder does not exist, so the failure comes while writing
    // and not from a cancelled dialog.
    files.saveAnswers << QStringLiteral("/nonexistent-folder-of-the-test/Other.vdlop");
    messages.clear();
    EXPECT_FALSE(AppObject::instance().fileSaveAs(false));
    EXPECT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(App().SaveNeeded);
    // The current file may change after a successful write and not before. Otherwise the next
    // quick save would go to the path that just failed.
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    EXPECT_EQ(recentFiles(), recentBefore);
    EXPECT_EQ(rowsInFile(path, kTracks), 1);
    EXPECT_TRUE(mainWindow.mainWindowWidget()->isWindowModified());
}

TEST_F(ProjectOpsTest, RecentProjectsListTheLastOpenedFirstWithoutDuplicates) {
    const QString a = writeProject(QStringLiteral("A.vdlop"), 1);
    const QString b = writeProject(QStringLiteral("B.vdlop"), 1);
    const QString c = writeProject(QStringLiteral("C.vdlop"), 1);
    // The list grows to C, B, A. Opening A again moves it to the front instead of adding a second
    // entry, which gives A, C, B.
    for (const QString& file : {a, b, c, a}) {
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(file));
        flushDeletes();
    }
    EXPECT_EQ(recentFiles(), (QStringList{a, c, b}));
    // The start window, opened again, reads them back from the preferences file.
    ASSERT_TRUE(mainWindow.closeMainWindow());
    flushDeletes();
    ASSERT_TRUE(startWindow.isStartWindowOpen());
    QStringList listed;
    for (ContainerRecentFiles* row : startWindow.window()->recentRows())
        listed << row->LabelName->text();
    // The rows show the file names without folder or extension.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
}

TEST_F(ProjectOpsTest, TheStartWindowsRebuildClearsTheClosedProjectsFlags) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 2);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    // "Open Recent..." answered "Don't Save": the start window comes with a
    // new empty project.
    questions.messageAnswers << QStringLiteral("AlternateActionButton");
    auto* window1 = dynamic_cast<IMenuHandler*>(mainWindow.mainWindowWidget());
    ASSERT_TRUE(window1);
    EXPECT_TRUE(window1->handleMenuItem(QStringLiteral("FileRecentProjects")));
    flushDeletes();
    ASSERT_TRUE(startWindow.isStartWindowOpen());
    // These flags belonged to the closed project. If they stayed set, New Project below would ask
    // about an empty project, and a quick save could write it over Show.vdlop.
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(App().SaveHandled);
    EXPECT_FALSE(App().AllowSave);
    EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
    // The start window's File > New Project asks nothing and cannot write the
    // empty project over the old file.
    const int asked = static_cast<int>(questions.messageRequests.size());
    EXPECT_TRUE(startWindow.window()->handleMenuItem(QStringLiteral("FileNewProject")));
    flushDeletes();
    EXPECT_EQ(questions.messageRequests.size(), asked);
    // The file has its one stored track and no more: the unsaved one was given up with "Don't
    // Save", and the empty project did not reach the file.
    EXPECT_EQ(rowsInFile(path, kTracks), 1);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 2);
}

TEST_F(ProjectOpsTest, AStartWindowShownOverAnOpenProjectKeepsItAndItsWaysInAskFirst) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 2);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    // Read instead of written as a number, because what matters is that showing the start window
    // does not change it.
    const qint64 markerTypes = rows(QStringLiteral("MARKER_TYPES"));
    const struct {
        const char* what;
        std::function<void(WindowSplash*)> press;
    } ways[] = {
        {"New Project", [](WindowSplash* w) { emit w->LeftButtonNew->PressedUp(true); }},
        {"Open...", [](WindowSplash* w) { emit w->RightButtonOpen->PressedUp(true); }},
        {"a recent project",
         [](WindowSplash* w) {
             // Checked first, since first() must not be called on an empty list. On failure the
             // ASSERT leaves the lambda, and the missing question is then reported by the loop.
             ASSERT_FALSE(w->recentRows().isEmpty());
             emit w->recentRows().first()->grpCanvasBackgRecent->PressedUp(true);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Whatever shows it, the start window leaves the project the main
        // window still shows as it is.
        startWindow.showStartWindow();
        ASSERT_TRUE(startWindow.isStartWindowOpen());
        EXPECT_TRUE(mainWindow.isMainWindowOpen());
        EXPECT_EQ(rows(kTracks), 2);
        EXPECT_EQ(rows(QStringLiteral("MARKERS")), 2);
        EXPECT_EQ(rows(QStringLiteral("MARKER_TYPES")), markerTypes);
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_TRUE(App().AllowSave);
        EXPECT_EQ(ModuleGlobal::globalDbFile, path);
        // Its ways into another project ask the project's question first.
        questions.messageRequests.clear();
        questions.messageAnswers = {QStringLiteral("CancelButton")};
        way.press(startWindow.window());
        flushDeletes();
        EXPECT_EQ(questions.messageRequests.size(), 1);
        EXPECT_TRUE(mainWindow.isMainWindowOpen());
        EXPECT_TRUE(App().SaveNeeded);
        EXPECT_EQ(rows(kTracks), 2);
        // Cancel ends the attempt before a file dialog comes up, for the "Open..." button as well.
        EXPECT_EQ(files.openAsked, 0);
        startWindow.closeStartWindow();
        flushDeletes();
    }
    // Saved, the file gets the whole project.
    ASSERT_TRUE(AppObject::instance().fileSaveAs(true));
    EXPECT_EQ(rowsInFile(path, kTracks), 2);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 2);
}

TEST_F(ProjectOpsTest, AProjectGivenToTheProgramOpensAsAProject) {
    const QString path = writeProject(QStringLiteral("Argument.vdlop"), 2);
    // Returns nothing that the test could check, so success is read from the state afterwards.
    AppObject::instance().Event_OpenDocument(path);
    flushDeletes();
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 2);
}

TEST_F(ProjectOpsTest, QuitCancelledAtTheSaveQuestionDeletesNothing) {
    const QString appFolder = XmlWritePrefs::applicationDataFolder();
    // With an empty name QDir would stand for the current directory, and the folders below would
    // be made and removed there.
    ASSERT_FALSE(appFolder.isEmpty());
    const QString trackFolder = QDir(appFolder).filePath(QStringLiteral("1712345678_1_Show_mov"));
    ASSERT_TRUE(QDir().mkpath(trackFolder));
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();

    questions.messageAnswers << QStringLiteral("CancelButton");
    // Cancel has to stop the quit before any cleaning up: the folder, the window and the Quitting
    // flag are checked as they were before.
    EXPECT_FALSE(AppObject::instance().requestQuit());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(App().Quitting);
    EXPECT_TRUE(QFileInfo(trackFolder).isDir());
    EXPECT_TRUE(mainWindow.isMainWindowOpen());

    questions.messageAnswers << QStringLiteral("AlternateActionButton");
    // The same request with "Don't Save" goes through. It removes the track folder but spares the
    // preferences file beside it, so the clean-up does not take the whole application folder.
    EXPECT_TRUE(AppObject::instance().requestQuit());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFileInfo::exists(trackFolder));
    EXPECT_TRUE(QFileInfo::exists(QDir(appFolder).filePath(QStringLiteral("VardelosPrefs.xml"))));
    // Quitting shows no start window.
    flushDeletes();
    // Closing the main window normally brings the start window back, and on quitting this must not
    // happen.
    EXPECT_FALSE(startWindow.isStartWindowOpen());
}

} // namespace
