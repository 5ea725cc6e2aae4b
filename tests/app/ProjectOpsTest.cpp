// New, open and save through the application object, with the save
// questions answered each way, the failure paths, and the recent projects.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/ContainerRecentFiles.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const QString kTracks = QStringLiteral("TRACK_LIST");

void addUnsavedTrack() {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Unsaved"));
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(kTracks, track));
    // What a row update does.
    App().SaveNeeded = true;
}

enum class Op { New, Open };
enum class Save { None, Succeeds, DialogCancelled, Fails };

struct QuestionCase {
    const char* name;
    Op op;
    bool hasFile;       // the project in the main window has a file of its own
    const char* answer; // the button that ends the question
    Save save;
    bool goesOn;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveQuestionTest : public AppFixture, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SaveQuestionTest, AnswerDecidesWhetherTheOperationGoesOnAndWhatIsWritten) {
    const QuestionCase c = GetParam();
    AppObject& app = AppObject::instance();
    const QString other = writeProject(QStringLiteral("Other.vdlop"), 3);
    QString old;
    if (c.hasFile) {
        old = writeProject(QStringLiteral("proj/Old.vdlop"), 2);
        ASSERT_TRUE(app.fileOpenMenu(old));
    } else {
        ASSERT_TRUE(app.fileNewMenu());
    }
    flushDeletes();
    ASSERT_TRUE(mainWindow.isMainWindowOpen());
    ASSERT_FALSE(startWindow.isStartWindowOpen());
    addUnsavedTrack();
    const qint64 tracksBefore = rows(kTracks);
    const QString fileBefore = ModuleGlobal::globalDbFile;

    const QString saveAsTarget = c.save == Save::Fails && !c.hasFile
                                     ? QStringLiteral("/nonexistent-folder-of-the-test/Saved.vdlop")
                                     : QDir(home->path()).filePath(QStringLiteral("Saved.vdlop"));
    if (!c.hasFile && c.save != Save::DialogCancelled)
        files.saveAnswers << saveAsTarget;
    if (c.hasFile && c.save == Save::Fails) {
        // The project's folder went away under it: the quick save cannot write.
        ASSERT_TRUE(QDir(home->path()).rename(QStringLiteral("proj"), QStringLiteral("proj_moved")));
    }
    questions.messageAnswers << QString::fromLatin1(c.answer);
    messages.clear();

    const bool done = c.op == Op::New ? app.fileNewMenu() : app.fileOpenMenu(other);
    flushDeletes();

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

    EXPECT_EQ(done, c.goesOn);
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    if (c.goesOn) {
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_FALSE(App().SaveHandled);
        if (c.op == Op::New) {
            EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
            EXPECT_FALSE(App().AllowSave);
            EXPECT_EQ(rows(kTracks), 0);
            EXPECT_EQ(rows(QStringLiteral("MARKER_TYPES")), 7);
        } else {
            EXPECT_EQ(ModuleGlobal::globalDbFile, other);
            EXPECT_TRUE(App().AllowSave);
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
        const QString oldNow =
            c.save == Save::Fails ? QDir(home->path()).filePath(QStringLiteral("proj_moved/Old.vdlop")) : old;
        EXPECT_EQ(rowsInFile(oldNow, kTracks), c.save == Save::Succeeds ? 2 : 1);
        EXPECT_EQ(files.saveAsked, 0) << "a project with a file saves without a dialog";
    } else if (c.save == Save::Succeeds) {
        EXPECT_EQ(rowsInFile(saveAsTarget, kTracks), 1);
        EXPECT_TRUE(recentFiles().contains(saveAsTarget));
    } else {
        EXPECT_FALSE(QFileInfo::exists(QDir(home->path()).filePath(QStringLiteral("Saved.vdlop"))));
    }
    if (c.save == Save::Fails) {
        ASSERT_EQ(messages.standard.size(), 1);
        EXPECT_TRUE(messages.standard.first().startsWith(
            QStringLiteral("Failed to create backup database. Error: ")));
    }
}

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

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

using ProjectOpsTest = AppFixture;

TEST_F(ProjectOpsTest, NewFromTheStartWindowOpensAnEmptyProjectWithoutAQuestion) {
    const QStringList recentBefore = recentFiles();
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
    EXPECT_EQ(recentFiles(), recentBefore);
}

TEST_F(ProjectOpsTest, OpenUnselectsEveryMarkerAndPutsTheFileFirstInTheRecentProjects) {
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 4);
    ASSERT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 4);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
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

namespace {

// The bytes of a database file made by running the statements on a new file.
QByteArray databaseBytes(const QString& statements) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.db"));
    Db::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)->execute(statements);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(ProjectOpsTest, AFailedLoadReturnsToTheStartWindowWithNoProjectFile) {
    struct Broken {
        const char* name;
        QByteArray content; // empty: no file at all
        const char* message;
    };
    const Broken cases[] = {
        {"NotADatabase.vdlop",
         QByteArray("this is no database, only text that goes on and on ...").repeated(40),
         "Unable to open file."},
        {"Missing.vdlop", QByteArray(), "Failed to load file"},
        // Its tracks would load, its markers not: a save would write them away.
        {"MarkersAView.vdlop",
         databaseBytes(QStringLiteral("CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, TRACK_NAME text);"
                                      "INSERT INTO TRACK_LIST VALUES (1, 'Song');"
                                      "CREATE TABLE MARKER_ROWS (ID INTEGER PRIMARY KEY, NOTE text);"
                                      "INSERT INTO MARKER_ROWS VALUES (1, 'Go');"
                                      "CREATE VIEW MARKERS AS SELECT * FROM MARKER_ROWS;")),
         "Unable to open file."},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.name);
        // A project is open in the main window first.
        const QString good = writeProject(QStringLiteral("Good.vdlop"), 1);
        ASSERT_TRUE(AppObject::instance().fileOpenMenu(good));
        flushDeletes();
        const QString path = QDir(home->path()).filePath(QString::fromLatin1(broken.name));
        if (!broken.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(broken.content);
        }
        messages.clear();
        EXPECT_FALSE(AppObject::instance().fileOpenMenu(path));
        flushDeletes();
        EXPECT_TRUE(messages.pro.contains(QString::fromLatin1(broken.message)))
            << messages.all().join(" | ").toStdString();
        EXPECT_TRUE(ModuleGlobal::globalDbFile.isEmpty());
        EXPECT_FALSE(App().AllowSave);
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_EQ(rows(kTracks), 0);
        EXPECT_FALSE(recentFiles().contains(path));
        EXPECT_TRUE(startWindow.isStartWindowOpen());
        EXPECT_FALSE(mainWindow.isMainWindowOpen());
        // A save now can only go through the dialog: nothing is written over the file.
        EXPECT_FALSE(AppObject::instance().fileSaveAs(App().AllowSave));
        EXPECT_EQ(files.saveAsked, 1);
        files.saveAsked = 0;
        if (!broken.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), broken.content);
        }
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
    EXPECT_FALSE(AppObject::instance().fileOpenMenu());
    EXPECT_EQ(files.openAsked, 1);
    EXPECT_FALSE(App().SaveHandled);
    EXPECT_TRUE(App().SaveNeeded);
    // The user closes the window later: asked again, and Cancel keeps it.
    questions.messageAnswers << QStringLiteral("CancelButton");
    EXPECT_FALSE(mainWindow.closeMainWindow());
    EXPECT_EQ(questions.messageRequests.last().message, QStringLiteral("Do you want to save this project?"));
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_TRUE(ModuleGlobal::Window1IsOpen);
}

TEST_F(ProjectOpsTest, QuickSaveReplacesTheFileAndLeavesNothingBesideIt) {
    const QString path = writeProject(QStringLiteral("shows/Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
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
    const QString target = writeProject(QStringLiteral("Existing.vdlop"), 5);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();
    // Typed without the extension: it is added.
    files.saveAnswers << QDir(home->path()).filePath(QStringLiteral("Existing"));
    EXPECT_TRUE(AppObject::instance().fileSaveAs(false));
    EXPECT_EQ(ModuleGlobal::globalDbFile, target);
    EXPECT_EQ(rowsInFile(target, kTracks), 2);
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
    files.saveAnswers << QStringLiteral("/nonexistent-folder-of-the-test/Other.vdlop");
    messages.clear();
    EXPECT_FALSE(AppObject::instance().fileSaveAs(false));
    EXPECT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    EXPECT_EQ(recentFiles(), recentBefore);
    EXPECT_EQ(rowsInFile(path, kTracks), 1);
    EXPECT_TRUE(mainWindow.mainWindowWidget()->isWindowModified());
}

TEST_F(ProjectOpsTest, RecentProjectsListTheLastOpenedFirstWithoutDuplicates) {
    const QString a = writeProject(QStringLiteral("A.vdlop"), 1);
    const QString b = writeProject(QStringLiteral("B.vdlop"), 1);
    const QString c = writeProject(QStringLiteral("C.vdlop"), 1);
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
    EXPECT_EQ(rowsInFile(path, kTracks), 1);
    EXPECT_EQ(rowsInFile(path, QStringLiteral("MARKERS")), 2);
}

TEST_F(ProjectOpsTest, AProjectGivenToTheProgramOpensAsAProject) {
    const QString path = writeProject(QStringLiteral("Argument.vdlop"), 2);
    AppObject::instance().Event_OpenDocument(path);
    flushDeletes();
    EXPECT_EQ(ModuleGlobal::globalDbFile, path);
    EXPECT_TRUE(mainWindow.isMainWindowOpen());
    EXPECT_EQ(rows(QStringLiteral("MARKERS")), 2);
}

TEST_F(ProjectOpsTest, QuitCancelledAtTheSaveQuestionDeletesNothing) {
    const QString appFolder = XmlWritePrefs::applicationDataFolder();
    ASSERT_FALSE(appFolder.isEmpty());
    const QString trackFolder = QDir(appFolder).filePath(QStringLiteral("1712345678_1_Show_mov"));
    ASSERT_TRUE(QDir().mkpath(trackFolder));
    const QString path = writeProject(QStringLiteral("Show.vdlop"), 1);
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();
    addUnsavedTrack();

    questions.messageAnswers << QStringLiteral("CancelButton");
    EXPECT_FALSE(AppObject::instance().requestQuit());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(App().Quitting);
    EXPECT_TRUE(QFileInfo(trackFolder).isDir());
    EXPECT_TRUE(mainWindow.isMainWindowOpen());

    questions.messageAnswers << QStringLiteral("AlternateActionButton");
    EXPECT_TRUE(AppObject::instance().requestQuit());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFileInfo::exists(trackFolder));
    EXPECT_TRUE(QFileInfo::exists(QDir(appFolder).filePath(QStringLiteral("VardelosPrefs.xml"))));
    // Quitting shows no start window.
    flushDeletes();
    EXPECT_FALSE(startWindow.isStartWindowOpen());
}

} // namespace
