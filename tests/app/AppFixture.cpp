/*
 * Sets up and clears away the surroundings of an application test, and makes and inspects the
 * files such a test works on. SetUp moves HOME to a temporary folder, resets the process-wide
 * state and hands pointers to the fixture's own members to the program's singletons; TearDown must
 * take those pointers back before the members are destroyed. Project files are written through the
 * program's working database, while rowsInFile and runSqlOnFile talk to SQLite directly, so they
 * show or change what is on disk apart from that layer.
 */
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/MainWindowHooks.h"
#include "app/MenuRouter.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "model/missingmedia/MediaIndexSearch.h"
#include "trackeditor/TrackEditor.h"
#include "support/DamagedProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <sqlite3.h>

void AppFixture::SetUp() {
    home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home->isValid());
    // Kept before the change below, since TearDown puts this value back for the tests that follow
    // in the same process.
    savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home->path()));
    // The missing-media search the program installs looks only in the
    // temporary home folder, never in the machine's file index.
    MediaIndexSearch::setHelpersDisabled(true);
    MediaIndexSearch::setHomeFolderOverride(home->path());
    ModuleGlobal::resetState();
    App() = AppState();
    Services::setUserMessages(&messages);
    Dialogs::set(&questions);
    AppObject& app = AppObject::instance();
    app.setDialogs(&files);
    app.setStartWindowHost(&startWindow);
    app.setMainWindowHost(&mainWindow);
    // The quit request is only counted, so the test process lives on and a test can check how many
    // came. The lambda holds this, so it must not outlast the fixture.
    app.setQuitFunction([this] { ++quits; });
    MenuRouter::instance().setApplicationHandler(&app);
    // The main window's hooks as the program installs them: the secondary
    // windows, the auto-backup, the marker sync and the track editor.
    Window1::resetHooks();
    MainWindowHooks::install();
    Window1::setPlayerFactory([](MoviePlayerRole) { return new FakeMoviePlayer; });
    TrackEditor::setPlayerFactory([](MoviePlayerRole) { return new FakeMoviePlayer; });
    startWindow.showStartWindow();
    ASSERT_TRUE(startWindow.isStartWindowOpen());
}

void AppFixture::TearDown() {
    // Nothing here may ask a question or quit: the windows simply go.
    App().Quitting = true;
    // The windows go while the hosts, dialogs and hooks are still set, so code that runs during
    // their destruction still finds them. Without a main window the pointer is null and delete
    // does nothing.
    delete mainWindow.mainWindowWidget();
    startWindow.closeStartWindow();
    // Objects waiting on deleteLater are destroyed here, before the pointers below are cleared;
    // later their destructors would run against the emptied state.
    flushDeletes();
    AppObject& app = AppObject::instance();
    app.setDialogs(nullptr);
    app.setStartWindowHost(nullptr);
    app.setMainWindowHost(nullptr);
    app.setQuitFunction(nullptr);
    MenuRouter::instance().setApplicationHandler(nullptr);
    Window1::setPlayerFactory({});
    TrackEditor::setPlayerFactory({});
    MainWindowHooks::uninstall();
    Dialogs::set(nullptr);
    Services::setUserMessages(nullptr);
    App() = AppState();
    ModuleGlobal::resetState();
    MediaIndexSearch::setHomeFolderOverride(QString());
    MediaIndexSearch::setHelpersDisabled(false);
    qputenv("HOME", savedHome);
}

// Deferred deletes are sent explicitly because processEvents alone does not deliver them when no
// event loop has returned to the level they were posted from. The second pass takes the objects
// that called deleteLater while processEvents ran.
void AppFixture::flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Call it while the working database holds no tracks or markers: rows already there would go into
// the file too, and the clean-up at the end empties both tables. The name also becomes the track's
// name.
QString AppFixture::writeProject(const QString& name, int markers) {
    // Built in the working database, written, and the working database put
    // back to the start window's empty project.
    const QString path = QDir(home->path()).filePath(name);
    // The name may contain folders, as in shows/A.vdlop, which must exist before the file is
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), name);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track));
    const qint64 trackId = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
    for (int i = 0; i < markers; ++i) {
        DatabaseRow marker;
        marker.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), trackId);
        // Half-second starts keep the positions distinct and off zero: three markers stand at 0.5,
        // 1.5 and 2.5.
        marker.setDoubleColumn(QStringLiteral("POSITION"), i + 0.5);
        marker.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), 1);
        marker.setTextColumn(QStringLiteral("M_SELECTED"), QStringLiteral("True"));
        EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), marker));
    }
    // The backup takes its target from this global, so it is pointed at the new file for one call
    // and then restored; otherwise the program would go on with the written file as its current
    // project.
    const QString previous = ModuleGlobal::globalDbFile;
    ModuleGlobal::globalDbFile = path;
    EXPECT_TRUE(ModuleDatabase::dbaBackupToFile(false));
    ModuleGlobal::globalDbFile = previous;
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    return path;
}

qint64 AppFixture::rows(const QString& table) {
    return ModuleDatabase::dbaReturnRowCount(table, QString(), QVariant());
}

// Returns -1 when the file cannot be opened or the table cannot be read, which keeps a failure
// apart from a table with 0 rows. Opening read-only also means a missing file is not created by
// the check.
qint64 AppFixture::rowsInFile(const QString& file, const QString& table) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    // A table name cannot be bound as a parameter, so it is joined into the statement.
    const QByteArray sql = "SELECT COUNT(*) FROM " + table.toLatin1();
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int64(st, 0);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one. Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
}

// Empty as well when no preferences object exists.
QStringList AppFixture::recentFiles() const {
    return ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pRecentFiles : QStringList();
}

QList<Unopenable> makeUnopenableFiles(const QString& folder) {
    const QDir dir(folder);
    const QString notes = dir.filePath(QStringLiteral("Notes.vdlop"));
    QFile text(notes);
    EXPECT_TRUE(text.open(QIODevice::WriteOnly));
    // 31 bytes repeated 40 times give 1240, well past SQLite's 100-byte header, so the file is
    // rejected for its content and not for being short.
    text.write(QByteArray("a shopping list, not a project\n").repeated(40));
    text.close();
    const QString addresses = dir.filePath(QStringLiteral("Addresses.sqlite"));
    runSqlOnFile(addresses,
                 QStringLiteral("CREATE TABLE people (name text); INSERT INTO people VALUES ('Ann');"));
    const QString shows = dir.filePath(QStringLiteral("Shows"));
    EXPECT_TRUE(QDir().mkpath(shows));
    // Its tracks would load and its markers not: a save would write them away.
    const QString viewOfMarkers = dir.filePath(QStringLiteral("MarkersAView.vdlop"));
    runSqlOnFile(viewOfMarkers,
                 QStringLiteral("CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, TRACK_NAME text);"
                                "INSERT INTO TRACK_LIST VALUES (1, 'Song');"
                                "CREATE TABLE CUES (ID INTEGER PRIMARY KEY, NOTE text);"
                                "INSERT INTO CUES VALUES (1, 'Go');"
                                "CREATE VIEW MARKERS AS SELECT * FROM CUES;"));
    // A project with thousands of markers whose MARKERS root page a failing
    // disk zeroed: its schema reads, its markers do not.
    const QString damaged = dir.filePath(QStringLiteral("Damaged.vdlop"));
    runSqlOnFile(damaged,
                 QStringLiteral("CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, TRACK_NAME text);"
                                "INSERT INTO TRACK_LIST VALUES (1, 'Song');"
                                "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, TRACK_LIST_INDEX_LOOKUP numeric, "
                                "POSITION numeric, NOTE text);"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, NOTE) "
                                "SELECT 1, i * 0.5, 'Cue ' || i FROM n;"));
    // Done after runSqlOnFile has closed its connection, so the finished file is damaged and no
    // open connection can write the page again.
    zeroRootPage(damaged, QStringLiteral("MARKERS"));
    // Shwo.vdlop is deliberately never made; it is the mistyped neighbour of the Shows folder. The
    // texts in brackets are SQLite's own messages for a corrupt file and for one that is no
    // database.
    return {
        {dir.filePath(QStringLiteral("Shwo.vdlop")), QStringLiteral("there is no such file")},
        {damaged, QStringLiteral("it cannot be read as a project (database disk image is malformed)")},
        {shows, QStringLiteral("it is a folder, not a project file")},
        {notes, QStringLiteral("it cannot be read as a project (file is not a database)")},
        {addresses, QStringLiteral("it is not a project: it holds none of a project's tables")},
        {viewOfMarkers, QStringLiteral("it is not a project: its MARKERS is a view, not an ordinary table")},
    };
}

// Runs the statements in order and stops at the first that fails. A failed ASSERT returns only
// from this function: the test is marked as failed, but the caller carries on.
void runSqlOnFile(const QString& path, const QString& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before the buffer is freed. The result is checked only after the close, since a
    // failing ASSERT returns at once and would leave the connection open.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// A file that cannot be opened gives the same empty result as an empty file, so two missing files
// compare as equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
