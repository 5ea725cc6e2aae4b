/*
 * Exercises saving, backing up, checking and loading project files, using real files in a
 * temporary folder. A typical test fills the working database, points ModuleGlobal::globalDbFile
 * at a path, calls dbaBackupToFile or dbaLoadFromFile, and then looks at the result.
 * dumpWorkingDatabase turns the working tables into text, so equal dumps before and after show
 * either an exact round trip or a refused load that changed nothing. Round trips call dba_InitDB
 * and then dbaCreateTables before the load, so that the rows compared come from the file. The path
 * and the preferences are global state, and the message recorder keeps growing, so a test sets or
 * clears them before each case that depends on them.
 */
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/database/Sqlite.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "support/DamagedProject.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ModuleDatabase;

namespace {

// GoogleTest builds a new fixture object for each test, so the files one test leaves in dir cannot
// be met by another.
class ProjectFile : public CoreFixture {
protected:
    // File names are resolved through dir.file(), and some tests list dir.path() itself to show
    // that a save left no other file there. Such a test must not put helper files directly in this
    // folder.
    TempDir dir;
};

// Every value of every table, with storage classes, in ID order.
QStringList dumpWorkingDatabase() {
    // Gives one line per row, such as "MARKERS|qlonglong:40|...", with the table name first and
    // the cells in declared column order. The type name is part of each cell, so an integer 2 and
    // a real 2 give different lines, and so do a NULL and an empty text.
    QStringList out;
    // The tables are named by hand and not taken from Schema::tables(). A table added to the
    // schema is not compared until its name is added here too.
    for (const char* table : {"DB_VERSION", "AUTO_SAVE", "MARKER_TYPES", "TRACK_LIST", "MARKERS", "UNDO_MARKERS"}) {
        // A table name cannot be bound as a parameter, so it is put into the SQL text. The order
        // by ID is needed because the dumps are compared as lists, in which the same rows in
        // another order would count as a difference.
        Statement st = myDB()->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                // Doubles are written with 17 significant digits, enough to tell two different
                // values apart: 0.1 + 0.2 shows as 0.30000000000000004 and not as 0.3. Blobs are
                // written as hex, because their zero bytes and bytes beyond ASCII would not
                // survive as plain text.
                cells << QStringLiteral("%1:%2").arg(v.typeName() ? v.typeName() : "null",
                                                     v.metaType().id() == QMetaType::Double
                                                         ? QString::number(v.toDouble(), 'g', 17)
                                                         : v.metaType().id() == QMetaType::QByteArray
                                                               ? QString::fromLatin1(v.toByteArray().toHex())
                                                               : v.toString());
            }
            out << QString::fromLatin1(table) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Makes one track with ID 5, five markers with IDs 40 to 44 that point to it, and the default
// marker types. The values are picked to break a careless copy. A failed ASSERT here leaves this
// helper only, and the calling test goes on.
void fillSampleProject() {
    dbaCreateDefaultMarkerTypes();
    DatabaseRow track;
    // The ID is given and is not 1, so a load that renumbered rows would show up in the dump and
    // would cut the markers off from their track.
    track.setIntegerColumn("ID", 5);
    track.setIntegerColumn("SORTING_NUMBER", 1);
    // The apostrophes would end an SQL string literal if the name were pasted into a statement,
    // and the accented letter needs more than one byte in UTF-8.
    track.setTextColumn("TRACK_NAME", QStringLiteral("Gala 'Opening' \u00e9"));
    track.setIntegerColumn("TRACK_FRAME_RATE", 25);
    track.setDoubleColumn("TRACK_OFFSET", 3600.0);
    // The sum is 0.30000000000000004, so storing it as shortened decimal text would change it.
    track.setDoubleColumn("TRACK_FILE_SECONDARY_OFFSET", 0.1 + 0.2);
    // Binary bytes with zeros inside; the literal's own terminator is not part of them.
    static const char image[] = "\x89PNG\r\n\x1a\n\0\0binary";
    // The length is passed because QByteArray would otherwise stop at the first zero byte and keep
    // 8 of the 16 bytes.
    track.setBlobColumn("TRACK_IMAGE_PRIMARY", QByteArray(image, sizeof image - 1));
    track.setNullColumn("TRACK_EXPORT_PAGE");
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", track));
    // One third has no finite binary or decimal form, 12.345678901234567 uses the full precision
    // of a double, and 1e-7 is usually written with an exponent. The 0.0 has no fraction, so a
    // numeric column stores it as an integer.
    const double positions[] = {1.0 / 3.0, 12.345678901234567, 1e-7, 86399.96, 0.0};
    int id = 40;
    for (double p : positions) {
        DatabaseRow m;
        // The increment happens here, before the note is built further down, so the marker with ID
        // 40 carries the note "Label 41".
        m.setIntegerColumn("ID", id++);
        m.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", 5);
        m.setIntegerColumn("MARKER_TYPE_INDEX_LOOKUP", 3);
        m.setDoubleColumn("POSITION", p);
        m.setTextColumn("NOTE", QStringLiteral("Label %1\nline").arg(id));
        m.setDoubleColumn("FADE", 2.5);
        m.setTextColumn("M_SELECTED", "False");
        ASSERT_TRUE(dbaAddRow("MARKERS", m));
    }
}

// A database file made by running the statements on a new file.
void makeDatabaseFile(const QString& path, const QString& statements) {
    // Without waiting for the disk after every statement: the tests make many files.
    Db::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        ->execute(QStringLiteral("PRAGMA synchronous = OFF;") + statements);
}

// The text encodings an SQLite file can have.
constexpr const char* kTextEncodings[] = {"UTF-8", "UTF-16le", "UTF-16be"};

// Text from beyond ASCII, outside the Basic Multilingual Plane included.
const QString kNonAsciiTrack = QStringLiteral("Ouvert\u00fcre \u2013 Fa\u00e7ade \u65e5\u672c \U0001F386");
// Mixes accented Latin letters with a symbol that takes three bytes in UTF-8, in a value that has
// the form of a file path.
const QString kNonAsciiPath = QStringLiteral("/home/ana/M\u00fasica/Ouvert\u00fcre \u266a.wav");
const QString kNonAsciiType = QStringLiteral("Pyrotechnik \u2013 Z\u00fcndung \u2726 \u03a9");
// Holds a line break and a character outside the Basic Multilingual Plane. That character is four
// bytes in UTF-8 and a surrogate pair in UTF-16, so code that counts characters where bytes are
// wanted would cut the text short.
const QString kNonAsciiLabel = QStringLiteral("T\u00fcr auf\n\u00ab\u03a9\u00bb \U0001F3AD");

} // namespace

// Sends the sample project through a file and back and compares the complete dumps. It then
// spot-checks a few values through the query functions, which the dump does not go through.
TEST_F(ProjectFile, SaveThenLoadKeepsEveryValueExactly) {
    fillSampleProject();
    DatabaseRow undo;
    undo.setIntegerColumn("UNDO_STACK_INDEX", 0);
    ASSERT_TRUE(dbaAddRow("UNDO_MARKERS", undo));
    ModuleGlobal::globalDbFile = dir.file("Gala.vdlop");
    ASSERT_TRUE(dbaBackupToFile(false));
    // A save empties the undo stack first.
    EXPECT_EQ(dbaReturnRowCount("UNDO_MARKERS", "", ""), 0);
    // Taken after the save and not before it, because the save itself removes the UNDO_MARKERS row
    // added above.
    const QStringList before = dumpWorkingDatabase();

    // The working database is set up anew before the load. Otherwise the rows from before the save
    // would still be there, and a load that did nothing would pass.
    ASSERT_TRUE(dba_InitDB());
    dbaCreateTables();
    ASSERT_TRUE(dbaLoadFromFile());
    EXPECT_EQ(dumpWorkingDatabase(), before);
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
    // A NULL stays empty text, not "0"; numbers come back as numbers.
    EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", 5, "TRACK_EXPORT_PAGE", ""), "");
    // Exact comparison of doubles is right here: the file holds the same 64 bits, so even one
    // changed bit is an error.
    EXPECT_EQ(dbaSingleDoubleQuery("MARKERS", "ID", 40, "POSITION", ""), 1.0 / 3.0);
    // The next insert continues after the highest kept ID.
    DatabaseRow m;
    // No ID is given, so the table assigns one. The loaded markers end at 44, which makes the next
    // ID 45.
    m.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", 5);
    ASSERT_TRUE(dbaAddRow("MARKERS", m));
    EXPECT_EQ(dbaReturnLastCreatedIndexID("MARKERS"), 45);
}

// Shows what the load takes from a file whose schema differs from the working one. It matches
// tables and columns by name, leaves unknown ones behind and fills a missing column with its
// default.
TEST_F(ProjectFile, LoadCopiesKnownTablesAndColumnsOnly) {
    // A project file from elsewhere: an extra table, an extra column, a
    // missing column, and a real in a numeric column.
    const QString path = dir.file("Foreign.vdlop");
    // Two names here contain U+017F, the long s, which Unicode case folding turns into a plain s.
    // A comparison with full Unicode folding would take the MARKER table for MARKERS and the view
    // for TRACK_LIST, so row 99 would come in or the file would be refused. The table whose name
    // contains SQL text must be passed over without any of that text being run.
    makeDatabaseFile(
        path,
        QStringLiteral(
            "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, TRACK_LIST_INDEX_LOOKUP numeric, POSITION "
            "numeric, "
            "NOTE text, EXTRA_COLUMN text);"
            "INSERT INTO MARKERS VALUES (3, 1, 1.5, 'first', 'x'), (8, 1, 2.0, 'second', NULL);"
            "CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, TRACK_NAME text, TRACK_FRAME_RATE numeric);"
            "INSERT INTO TRACK_LIST VALUES (1, 'Song', 30);"
            "CREATE TABLE PLUGIN_DATA (ID INTEGER PRIMARY KEY, V text);"
            "INSERT INTO PLUGIN_DATA VALUES (1, 'ignored');"
            "CREATE TABLE \"MARKERS WHERE 1=1; --\" (ID INTEGER PRIMARY KEY);"
            // Another table to SQLite, which ignores the letter case of ASCII letters only.
            "CREATE TABLE \"MARKER\u017F\" (ID INTEGER PRIMARY KEY, NOTE text);"
            "INSERT INTO \"MARKER\u017F\" VALUES (99, 'not a marker');"
            "CREATE VIEW \"TRACK_LI\u017FT\" AS SELECT 1 AS ID;"));
    dbaCreateDefaultMarkerTypes(); // a working table the file lacks keeps what it holds
    ModuleGlobal::globalDbFile = path;
    ASSERT_TRUE(dbaLoadFromFile());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
    auto rows = dbaReturnRowSet("MARKERS", "ID", "", "");
    // Two rows and not three: row 99 of the look-alike table must not be among them.
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->intColumn("ID"), 3);
    EXPECT_EQ(rows->stringColumn("NOTE"), "first");
    EXPECT_EQ(rows->intColumn("FADE"), 0); // declared default
    rows->moveNext();
    // IDs 3 and 8 come over with their gap, so the load keeps the file's IDs instead of counting
    // afresh.
    EXPECT_EQ(rows->intColumn("ID"), 8);
    // 2.0 in a numeric column is stored as the integer 2, as on any insert.
    EXPECT_EQ(rows->column("POSITION").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(dbaSingleIntegerQuery("TRACK_LIST", "ID", 1, "TRACK_FRAME_RATE", ""), 30);
    // The seven default types made above are still there, because the file has no MARKER_TYPES
    // table to replace them with.
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "", ""), 7);
}

// Goes through files that cannot be opened as a database, then one that can but has no tables.
// Each must give exactly one message and leave the sample project as it was.
TEST_F(ProjectFile, LoadFailuresKeepTheWorkingDatabaseAndReport) {
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    struct Case {
        const char* name;
        QByteArray content; // empty name: no file at all
        const char* message;
    };
    // The second file lacks SQLite's signature. The third has the 16 signature bytes, closing zero
    // included, and then 84 zeros up to the 100 bytes of a database header, so it gets past a look
    // at the signature but has no valid fields after it.
    const Case cases[] = {
        {"missing.vdlop", QByteArray(), "Failed to load file"},
        {"garbage.vdlop", QByteArray(4096, 'x'), "Unable to open file."},
        {"empty-db.vdlop", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'), "Unable to open file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be cleared in each round, since the check below expects exactly one message and
        // would otherwise count those of earlier cases.
        messages.clear();
        const QString path = dir.file(c.name);
        // Only missing.vdlop has empty content, so for that case nothing is written and the path
        // leads nowhere. For the others, the file is closed at the end of this block, which puts
        // its bytes on disk before the load reads them.
        if (!c.content.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ModuleGlobal::globalDbFile = path;
        EXPECT_FALSE(dbaLoadFromFile());
        ASSERT_EQ(messages.pro.size(), 1);
        EXPECT_EQ(messages.pro.at(0), QString::fromLatin1(c.message));
        EXPECT_EQ(dumpWorkingDatabase(), before);
    }
    // A database without tables.
    messages.clear();
    // Setting user_version makes SQLite write a first page, so this file is a genuine database
    // that lacks tables. Without a statement that writes something, it would stay at zero bytes,
    // which another test covers.
    const QString noTables = dir.file("no-tables.vdlop");
    { Db::open(noTables, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)->execute("PRAGMA user_version = 1"); }
    ModuleGlobal::globalDbFile = noTables;
    EXPECT_FALSE(dbaLoadFromFile());
    EXPECT_EQ(messages.pro, QStringList{"This database has no tables."});
}

// Makes the save fail by taking away write permission on the folder, and then checks that the old
// file still has its bytes. A save that wrote straight into the target would pass or fail
// differently, since the file itself stays writable to its owner.
TEST_F(ProjectFile, FailedSaveLeavesTheOldFileIntact) {
    fillSampleProject();
    const QString folder = dir.file("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/Show.vdlop";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous project");
    }
    // Mode 555: the folder can be entered and listed, but no file can be created, renamed or
    // removed in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ModuleGlobal::globalDbFile = target;
    // Starts as true, the outcome the test rejects, so a path that forgot to set it would fail the
    // test.
    bool saved = true;
    if (geteuid() == 0) {
        // Root ignores folder permissions: save from a child that has dropped them.
        const pid_t pid = fork();
        // fork gives -1 when no process could be made. That must not reach the branches below,
        // where the parent would wait for a child that does not exist.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group is dropped first, because after setuid the process no longer has the right
            // to change its group. Exit code 3 keeps a failure here apart from the save's own
            // results, 0 and 1.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            // _exit ends the child without running destructors or exit handlers. A normal return
            // would carry on with the test in a second process, which would clean up the fixture
            // the parent still uses.
            _exit(dbaBackupToFile(false) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that was ended by a signal has no exit code, so this has to hold before the code
        // is read.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
        saved = WEXITSTATUS(status) == 0;
    } else {
        // The message is checked in this branch only: in the other one it is recorded in the
        // child's memory, which the parent does not see.
        saved = dbaBackupToFile(false);
        ASSERT_EQ(messages.standard.size(), 1);
        EXPECT_TRUE(
            messages.standard.at(0).startsWith("Failed to save the project to \"" + target + "\". Error: "));
    }
    EXPECT_FALSE(saved);
    // Gives the owner write permission again, without which the temporary folder could not be
    // emptied at the end of the test.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous project"));
    // Hidden files are counted as well, so a temporary file left beside the target would make this
    // 2.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Saves over an existing file and checks three things: the permissions of the old file carry over,
// no second file stays in the folder, and the new content loads.
TEST_F(ProjectFile, SaveReplacesAnExistingFileKeepingItsPermissions) {
    fillSampleProject();
    const QString target = dir.file("Show.vdlop");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Mode 660 is chosen because a usual umask would not give a new file write permission for the
    // group. The test can therefore tell kept permissions from default ones.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    ModuleGlobal::globalDbFile = target;
    ASSERT_TRUE(dbaBackupToFile(false));
    // Qt keeps four hex digits of permissions: owner, current user, group and others. The mask
    // 0x7077 leaves out the second one, which depends on who runs the test and not on the mode of
    // the file.
    const QFile::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFile::permissions(target) & ownerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Show.vdlop"});
    ASSERT_TRUE(dba_InitDB());
    dbaCreateTables();
    ASSERT_TRUE(dbaLoadFromFile());
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 5);
}

// Saves and backs up to a path that is a symbolic link. A save that simply renamed a new file over
// the path would replace the link with a plain file and leave the real project stale, so both the
// link and the file behind it are checked.
TEST_F(ProjectFile, SavingThroughASymbolicLinkWritesTheFileBehindItAndKeepsTheLink) {
    fillSampleProject();
    const QString shows = dir.file("shows");
    const QString desk = dir.file("desk");
    ASSERT_TRUE(QDir().mkpath(shows));
    ASSERT_TRUE(QDir().mkpath(desk));
    const QString real = shows + "/Gala.vdlop";
    // The link as the user made it (relative or absolute, maybe a link to a
    // link), and whether the file behind it exists yet.
    const struct {
        const char* what;
        bool backup;
        QStringList chain; // link targets, the last one pointing at the file
        // When false, the link dangles, and the save has to create the file at the place the link
        // names.
        bool fileExists;
    } cases[] = {
        {"save, absolute link", false, {real}, true},
        {"save, relative link", false, {"../shows/Gala.vdlop"}, true},
        {"save, link to a link", false, {desk + "/middle.vdlop", real}, true},
        {"save, file behind the link gone", false, {real}, false},
        {"backup over the original", true, {real}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied in each round, because QFile::link fails if the link's name is
        // already taken.
        QFile::remove(real);
        // QDir::System is needed to list dangling links. With the real file just removed, the
        // links left by the round before are exactly that, and without this flag they would stay.
        for (const QString& f : QDir(desk).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(desk + "/" + f);
        if (c.fileExists) {
            QFile old(real);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the previous project");
        }
        const QString link = desk + "/Gala.vdlop";
        // The arguments are the target first and the name of the link second. A relative target is
        // read from the folder that holds the link, so "../shows/Gala.vdlop" leads from desk to
        // the file in shows.
        ASSERT_TRUE(QFile::link(c.chain.first(), link));
        if (c.chain.size() > 1) {
            // Makes the second hop: middle.vdlop, which the first link names, now points to the
            // real file.
            ASSERT_TRUE(QFile::link(c.chain.at(1), c.chain.first()));
        }
        ModuleGlobal::globalDbFile = link;
        // For the case with backup set, this sends the backup to the path in globalDbFile, which
        // is the link.
        ModuleGlobal::mPreferences->pAutoBackupLocation = "Overwrite Original File";

        ASSERT_TRUE(dbaBackupToFile(c.backup));

        const QFileInfo linkInfo(link);
        EXPECT_TRUE(linkInfo.isSymLink());
        // symLinkTarget follows one hop and gives an absolute path. For the link to a link, the
        // expected target is therefore middle.vdlop and not the real file. The relative link is
        // expected as the absolute path of the file in shows.
        EXPECT_EQ(QFile::symLinkTarget(link),
                  QFileInfo(c.chain.size() > 1 ? c.chain.first() : real).absoluteFilePath());
        EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        // A temporary file that the save made beside the real file would be listed here if it were
        // left over.
        EXPECT_EQ(QDir(shows).entryList(QDir::Files | QDir::Hidden), QStringList{"Gala.vdlop"});
        // The file behind the link holds the project.
        ModuleGlobal::globalDbFile = real;
        // The project is read back by its real path, not through the link, to show that the bytes
        // went to the file behind it.
        ASSERT_TRUE(dba_InitDB());
        dbaCreateTables();
        ASSERT_TRUE(dbaLoadFromFile());
        EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 5);
    }
    EXPECT_TRUE(messages.all().isEmpty());
}

// Covers the form of backup names and each backup location in turn, the refused ones included. The
// order matters: Gala.vdlop does not exist until the last part, so the earlier backups show that
// they do not need the project file itself, only its path.
TEST_F(ProjectFile, BackupNamesAndPlaces) {
    const QDateTime when(QDate(2024, 3, 4), QTime(18, 5, 9));
    // The letter t stands between hours, minutes and seconds, where a colon would not be allowed
    // in file names on some systems.
    EXPECT_EQ(backupFileName("Gala", when), "Gala_2024-03-04T18t05t09_backup.vdlop");
    EXPECT_EQ(backupFileName("", when), "_2024-03-04T18t05t09_backup.vdlop");

    fillSampleProject();
    DatabaseRow undo;
    undo.setIntegerColumn("UNDO_STACK_INDEX", 0);
    ASSERT_TRUE(dbaAddRow("UNDO_MARKERS", undo));
    // A backup takes its time from the clock, so only the shape of the name can be checked and not
    // its exact value.
    const QRegularExpression name(QStringLiteral("^Gala_\\d{4}-\\d\\d-\\d\\dT\\d\\dt\\d\\dt\\d\\d_backup\\.vdlop$"));

    // No project file: nowhere to put a subfolder or overwrite.
    ModuleGlobal::mPreferences->pAutoBackupLocation = "'Backups' Subfolder";
    // No path has been set so far in this test, so there is no folder to put the subfolder in. The
    // call returns false and, as checked below, shows no message.
    EXPECT_FALSE(dbaBackupToFile(true));
    ModuleGlobal::mPreferences->pAutoBackupLocation = "Somewhere Else";
    ModuleGlobal::globalDbFile = dir.file("Gala.vdlop");
    // A location that is none of the known names is refused in the same silent way, even though
    // there is now a project path.
    EXPECT_FALSE(dbaBackupToFile(true));
    EXPECT_TRUE(messages.all().isEmpty());

    ModuleGlobal::mPreferences->pAutoBackupLocation = "'Backups' Subfolder";
    // The test does not make the "Backups" folder itself, so the backup has to create it.
    ASSERT_TRUE(dbaBackupToFile(true));
    const QStringList inBackups = QDir(dir.file("Backups")).entryList(QDir::Files);
    ASSERT_EQ(inBackups.size(), 1);
    EXPECT_TRUE(name.match(inBackups.at(0)).hasMatch()) << inBackups.at(0).toStdString();
    // A backup keeps the undo snapshots; it does not empty the stack.
    EXPECT_EQ(dbaReturnRowCount("UNDO_MARKERS", "", ""), 1);

    const QString custom = dir.file("custom");
    // Unlike the subfolder, the custom folder is made by the test before it is used.
    QDir().mkpath(custom);
    ModuleGlobal::mPreferences->pAutoBackupLocation = "custom location"; // letter case does not matter
    ModuleGlobal::AutoBackupFolderItem = custom;
    ASSERT_TRUE(dbaBackupToFile(true));
    EXPECT_EQ(QDir(custom).entryList(QDir::Files).size(), 1);

    // No file exists at the project path yet, so here "overwrite" has to work as a first write.
    // The check that the file exists depends on that.
    ModuleGlobal::mPreferences->pAutoBackupLocation = "Overwrite Original File";
    ASSERT_TRUE(dbaBackupToFile(true));
    ASSERT_TRUE(QFileInfo::exists(dir.file("Gala.vdlop")));
    ASSERT_TRUE(dba_InitDB());
    dbaCreateTables();
    ASSERT_TRUE(dbaLoadFromFile());
    // The undo row came back from the file, so a backup carries the snapshots with it, whereas a
    // save empties that table first.
    EXPECT_EQ(dbaReturnRowCount("UNDO_MARKERS", "", ""), 1);
}

// The seven default types take the keys 49 to 55 in sorting order, but only if no shortcut of the
// program uses one of them. A single clash leaves every type without a key.
TEST_F(ProjectFile, DefaultMarkerTypesGetTheDigitKeysAllOrNone) {
    struct Case {
        QList<qint64> appKeys;
        bool assigned;
    };
    // 48, 56 and 57 lie just outside the range 49 to 55 and do no harm, while 55, its last key,
    // does. In {32, 49} one harmless key does not make up for the one that clashes.
    const Case cases[] = {
        {{32, 28, 29, 30, 31, 44, 60, 62}, true},
        {{53}, false},
        {{32, 49}, false},
        {{55}, false},
        {{48, 56, 57}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<qint64>(c.appKeys.begin(), c.appKeys.end())));
        // Both the rows and the shortcuts are reset, or the types and keys of the case before
        // would count in this one.
        RemoveAllRowsAllTables();
        ModuleGlobal::mPreferences->pKBShortcuts.clear();
        for (qint64 key : c.appKeys) {
            KeyboardShortcuts k;
            k.kbKey = key;
            k.kbModCommand = true; // modifiers do not matter
            ModuleGlobal::mPreferences->pKBShortcuts.append(k);
        }
        dbaCreateDefaultMarkerTypes();
        auto rows = dbaReturnRowSet("MARKER_TYPES", "SORTING_NUMBER", "", "");
        ASSERT_EQ(rows->rowCount(), 7);
        // The counter follows the rows in sorting order, so the row with SORTING_NUMBER 1 is
        // expected to have key 49 and the seventh key 55.
        for (int i = 0; !rows->afterLastRow(); rows->moveNext(), ++i) {
            EXPECT_EQ(rows->intColumn("SORTING_NUMBER"), i + 1);
            const QVariant key = rows->column("MARKER_TYPE_KEYBOARD_SHORTCUT");
            if (c.assigned)
                EXPECT_EQ(key.toLongLong(), 49 + i);
            else
                EXPECT_FALSE(key.isValid());
        }
    }
}

// Checks the lookups by ID for the default types, for a changed type, and for IDs that do not
// exist.
TEST_F(ProjectFile, MarkerTypeLookups) {
    dbaCreateDefaultMarkerTypes();
    const QStringList names = {"Choreo", "Audio", "Video", "Notes", "Lighting", "Pyro", "Automation"};
    const QList<ModuleGlobal::Color> colors = {ModuleGlobal::Color2_Orange, ModuleGlobal::Color7_Cyan,
                                               ModuleGlobal::Color5_Purple, ModuleGlobal::Color6_Blue,
                                               ModuleGlobal::Color3_Red,    ModuleGlobal::Color8_Green,
                                               ModuleGlobal::Color4_Pink};
    const QStringList shapes = {"Circle", "Circle", "Square", "Circle", "Triangle", "SquarePoint", "Triangle"};
    // The defaults are created in a fixed order in a new table, so the IDs run from 1 to 7 and
    // list position i belongs to ID i + 1. The three lists above have to keep that same order.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dbaMarkerTypeNameLookup(i + 1), names[i]);
        EXPECT_EQ(dbaMarkerColorLookup(i + 1), colors[i]);
        EXPECT_EQ(dbaMarkerShapeLookup(i + 1), shapes[i]);
        EXPECT_EQ(dbaMarkerColorLookupTouchbar(i + 1), ModuleGlobal::Brightness(colors[i], 0.3, 1.0));
    }
    // Colours are stored by name. The odd letter case shows that the name is matched without
    // regard to case, since it still gives Color1_Yellow.
    EXPECT_TRUE(dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_COLOR = ? WHERE ID = ?", {"color1_YELLOW", 1}));
    EXPECT_EQ(dbaMarkerColorLookup(1), ModuleGlobal::Color1_Yellow);
    // An ID without a row gives black, an empty text or 0, depending on the return type. Callers
    // get no error to tell this apart from a stored value.
    EXPECT_EQ(dbaMarkerColorLookup(99), 0x000000u);
    EXPECT_EQ(dbaMarkerColorLookupTouchbar(99), 0x000000u);
    EXPECT_EQ(dbaMarkerShapeLookup(99), "");
    EXPECT_EQ(dbaMarkerTrackIDLookup(99), 0);
    EXPECT_EQ(dbaMarkerTrackNameLookup(99), "");
    DatabaseRow track;
    track.setTextColumn("TRACK_NAME", "Song");
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", track));
    DatabaseRow m;
    // The track just added is the first in its table, so it has ID 1, and so does the marker in
    // its own. The name lookup has to go from marker 1 to its track and from there to "Song".
    m.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", 1);
    ASSERT_TRUE(dbaAddRow("MARKERS", m));
    EXPECT_EQ(dbaMarkerTrackIDLookup(1), 1);
    EXPECT_EQ(dbaMarkerTrackNameLookup(1), "Song");
}

namespace {

// Gives empty bytes when the file cannot be opened, which looks the same as an empty file. Where
// that would matter, the caller has to check that the result is not empty, as the test with long
// paths does.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The working connection after a load: only its own schema, nothing left
// attached, and its safety settings as they were before.
void expectCleanWorkingConnection() {
    Statement list = myDB()->prepare(QStringLiteral("SELECT name FROM pragma_database_list"));
    QStringList schemas;
    while (list.step())
        schemas << list.text(0);
    EXPECT_EQ(schemas, QStringList{"main"});
    // The working database has no triggers or views of its own, so any that turn up here came in
    // with a file.
    Statement objects = myDB()->prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"));
    ASSERT_TRUE(objects.step());
    EXPECT_EQ(objects.int64(0), 0);
    // Both start at -1, a value that neither check accepts, so a call that failed to fill them in
    // would be noticed.
    int defensive = -1;
    int trusted = -1;
    // The argument -1 asks for the current setting without changing it. The expected 0 and 1 catch
    // a load that tightens these settings for reading a file and does not set them back.
    sqlite3_db_config(myDB()->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(myDB()->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 0);
    EXPECT_EQ(trusted, 1);
}

} // namespace

// Loads a file whose schema contains code that SQLite could run, and checks that only its plain
// rows come over and that the file's own bytes stay the same.
TEST_F(ProjectFile, AHostileSchemaNeitherRunsNorTravels) {
    // Triggers and views in the file, on and under the names of the working
    // tables, must not fire on the copy, nor reach the working database.
    const QString path = dir.file("Hostile.vdlop");
    // The insert trigger would abort the copy with "trigger ran", and the delete trigger would
    // leave a row in LOG. The views have names close to those of working tables without being
    // equal to one, so they must be ignored and not cause a refusal.
    makeDatabaseFile(
        path,
        QStringLiteral(
            "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, NOTE text, POSITION numeric);"
            "INSERT INTO MARKERS VALUES (4, 'kept', 1.5);"
            "CREATE TABLE LOG (V text);"
            "CREATE TRIGGER MARKERS_AI AFTER INSERT ON MARKERS BEGIN SELECT RAISE(ABORT, 'trigger ran'); END;"
            "CREATE TRIGGER MARKERS_AD AFTER DELETE ON MARKERS BEGIN INSERT INTO LOG VALUES ('deleted'); END;"
            "CREATE VIEW TRACKS AS SELECT 1 AS ID, 'from a view' AS TRACK_NAME;"
            "CREATE VIEW MARKER_TYPES_OF_MARKERS AS SELECT * FROM MARKERS;"));
    const QByteArray before = fileBytes(path);
    dbaCreateDefaultMarkerTypes();
    DatabaseRow track;
    // This name differs from the one the view TRACKS would give, so the check below can tell which
    // of the two ended up in TRACK_LIST.
    track.setTextColumn("TRACK_NAME", "Mine");
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", track));
    ModuleGlobal::globalDbFile = path;
    ASSERT_TRUE(dbaLoadFromFile());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
    auto rows = dbaReturnRowSet("MARKERS", "ID", "", "");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->intColumn("ID"), 4);
    EXPECT_EQ(rows->stringColumn("NOTE"), "kept");
    // Views under other names are not tables of the file: the working tables
    // the file lacks keep their rows.
    EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", 1, "TRACK_NAME", ""), "Mine");
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "", ""), 7);
    // Equal bytes show that no trigger wrote to LOG and that the load itself changed nothing in
    // the file.
    EXPECT_EQ(fileBytes(path), before);
    expectCleanWorkingConnection();
}

// Runs six pairs of declared type and value through each of the three text encodings. The type
// SQLite reports afterwards has to follow the working column, whatever the file declared.
TEST_F(ProjectFile, LoadKeepsStorageClassesUnderTheWorkingAffinity) {
    // A file may declare a column otherwise than this program does; each value
    // lands as binding it to the working column would store it.
    struct Case {
        const char* declared;
        const char* value;
        const char* column;
        QMetaType::Type stored;
        const char* text;
    };
    // For example, '1.5' is stored as text in the file, but POSITION is numeric, so it arrives as
    // the number 1.5. '12 bars' is no number and stays text. The real 2.0 has no fraction, so FADE
    // holds it as the integer 2.
    const Case cases[] = {
        {"text", "'1.5'", "POSITION", QMetaType::Double, "1.5"}, // numeric column takes the number
        {"text", "'12 bars'", "POSITION", QMetaType::QString, "12 bars"},
        {"blob", "x'0102'", "POSITION", QMetaType::QByteArray, ""}, // a blob stays a blob
        {"integer", "42", "NOTE", QMetaType::QString, "42"},        // a text column takes text
        {"real", "2.0", "FADE", QMetaType::LongLong, "2"},
        {"", "NULL", "NOTE", QMetaType::UnknownType, ""},
    };
    // Counts on through both loops, so each of the 18 combinations gets a file name of its own.
    int index = 0;
    // A file in another text encoding travels another way; its values land alike.
    for (const char* encoding : kTextEncodings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(encoding) + " " + c.column + " " + c.declared + " " + c.value);
            messages.clear();
            const QString path = dir.file(QStringLiteral("types-%1.vdlop").arg(index++));
            // The encoding comes before CREATE TABLE because SQLite fixes it once the database has
            // content. The four values go into one arg() call, which fills the places in a single
            // pass and does not look for markers inside the inserted values.
            makeDatabaseFile(path, QStringLiteral("PRAGMA encoding = '%1';"
                                                  "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, %2 %3);"
                                                  "INSERT INTO MARKERS VALUES (9, %4);")
                                       .arg(QLatin1String(encoding), c.column, c.declared, c.value));
            ModuleGlobal::globalDbFile = path;
            ASSERT_TRUE(dbaLoadFromFile());
            EXPECT_TRUE(messages.all().isEmpty());
            auto rows = dbaReturnRowSet("MARKERS", "ID", "", "");
            // The working database is not set up anew between cases, so a count of one also shows
            // that each load replaced the row 9 of the case before.
            ASSERT_EQ(rows->rowCount(), 1);
            EXPECT_EQ(rows->intColumn("ID"), 9);
            const QVariant v = rows->column(c.column);
            EXPECT_EQ(v.metaType().id(), int(c.stored));
            // For the blob and the NULL, the type alone is compared, and their text entry in the
            // table above is not used.
            if (c.stored == QMetaType::QString || c.stored == QMetaType::LongLong ||
                c.stored == QMetaType::Double) {
                EXPECT_EQ(v.toString(), QString::fromLatin1(c.text));
            }
        }
    }
}

// Collects files that open but must not be loaded, and a file that is locked for a time. After
// each refusal, the working tables and the connection have to be as they were, and the last load
// shows that the connection can still be used.
TEST_F(ProjectFile, LoadRefusesFilesItCannotTrustOrRead) {
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    // Each file is made by a statement list on a fresh database.
    struct Case {
        const char* name;
        const char* sql;
        const char* message;
        bool copyFailed; // the message is SQLite's, in the one message naming the file
    };
    // In bad-id.vdlop the first row would fit, since '1' converts to an integer, and only 'two'
    // fails. The unchanged dump below therefore shows that a copy that was partly done is undone.
    // In duplicate-id.vdlop the file's own ID column is not unique, so the clash appears only in
    // the working table.
    const Case cases[] = {
        // A row the working table cannot hold fails the whole load.
        {"bad-id.vdlop",
         "CREATE TABLE TRACK_LIST (ID text, TRACK_NAME text);"
         "INSERT INTO TRACK_LIST VALUES ('1', 'fine'), ('two', 'not an ID');",
         "datatype mismatch", true},
        {"duplicate-id.vdlop",
         "CREATE TABLE MARKERS (ID numeric, NOTE text); INSERT INTO MARKERS VALUES (1, 'a'), (1, 'b');",
         "UNIQUE constraint failed: MARKERS.ID", true},
        // A known name that is not an ordinary table.
        {"virtual.vdlop", "CREATE VIRTUAL TABLE MARKERS USING fts5(NOTE);", "Unable to open file.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString path = dir.file(c.name);
        makeDatabaseFile(path, QString::fromLatin1(c.sql));
        ModuleGlobal::globalDbFile = path;
        EXPECT_FALSE(dbaLoadFromFile());
        const QString message = QString::fromLatin1(c.message);
        // When the copy fails, SQLite's own text is put in brackets inside a message that names
        // the file. A file refused before the copy gives the short fixed text.
        EXPECT_EQ(messages.pro, QStringList{c.copyFailed ? cannotOpenMessage(path, QStringLiteral("it cannot be read as "
                                                                                               "a project (") +
                                                                                    message + QLatin1Char(')'))
                                                         : message});
        EXPECT_EQ(dumpWorkingDatabase(), before);
        expectCleanWorkingConnection();
    }

    // A file another program holds locked for writing.
    messages.clear();
    const QString locked = dir.file("locked.vdlop");
    // The connection is kept in a variable because its open transaction holds the lock. If it were
    // closed, the transaction would be rolled back and the file could be read.
    auto writer = Db::open(locked, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    writer->execute(QStringLiteral("CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, NOTE text);"
                                   "BEGIN EXCLUSIVE; INSERT INTO MARKERS VALUES (1, 'half-written');"));
    ModuleGlobal::globalDbFile = locked;
    EXPECT_FALSE(dbaLoadFromFile());
    EXPECT_EQ(messages.pro, QStringList{"Unable to open file."});
    EXPECT_EQ(dumpWorkingDatabase(), before);
    expectCleanWorkingConnection();
    // The commit turns this into an ordinary file with one marker, which the end of the test loads
    // as its good file.
    writer->execute(QStringLiteral("COMMIT"));
    writer.reset();

    // An empty file is an empty database.
    messages.clear();
    // SQLite accepts a file of zero bytes as a database without content, so the message is about
    // missing tables and not about a file that cannot be opened.
    const QString empty = dir.file("empty.vdlop");
    { QFile(empty).open(QIODevice::WriteOnly); }
    ModuleGlobal::globalDbFile = empty;
    EXPECT_FALSE(dbaLoadFromFile());
    EXPECT_EQ(messages.pro, QStringList{"This database has no tables."});
    EXPECT_EQ(dumpWorkingDatabase(), before);

    // After all that, a good file still loads: nothing stayed attached.
    messages.clear();
    ModuleGlobal::globalDbFile = locked;
    ASSERT_TRUE(dbaLoadFromFile());
    EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", 1, "NOTE", ""), "half-written");
    expectCleanWorkingConnection();
}

// The file is a valid database with a known table, so the missing read permission is the one
// reason for the refusal.
TEST_F(ProjectFile, AnUnreadableFileIsReportedAndChangesNothing) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    const QString path = dir.file("Closed.vdlop");
    makeDatabaseFile(path, "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY)");
    // Leaves the owner write permission only. Root would read the file in spite of that, which is
    // why the test is skipped for root.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    ModuleGlobal::globalDbFile = path;
    EXPECT_FALSE(dbaLoadFromFile());
    EXPECT_EQ(messages.pro, QStringList{"Unable to open file."});
    EXPECT_EQ(dumpWorkingDatabase(), before);
    expectCleanWorkingConnection();
}

// Saves and loads under names with characters that mean something in a URI or in SQL. A path
// pasted into either without escaping would open another file or break the statement.
TEST_F(ProjectFile, LoadsFromPathsWithAnyCharacters) {
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    // In a URI, "?" starts the options, "#" starts a fragment and "%" starts an escape. The quotes
    // in the second name would end an SQL string literal.
    for (const char* name : {"Show ?mode=rw#1 100%.vdlop", "Sh\xc3\xb6w & 'Gala'.vdlop", "file:odd.vdlop"}) {
        SCOPED_TRACE(name);
        // If the folder name were decoded as a URI, "%3F" would become "?", and the path would
        // lead to a different folder.
        const QString folder = dir.file(QStringLiteral("a %3F b"));
        QDir().mkpath(folder);
        ModuleGlobal::globalDbFile = folder + QLatin1Char('/') + QString::fromUtf8(name);
        ASSERT_TRUE(dbaBackupToFile(false));
        const QByteArray saved = fileBytes(ModuleGlobal::globalDbFile);
        ASSERT_TRUE(dba_InitDB());
        dbaCreateTables();
        ASSERT_TRUE(dbaLoadFromFile());
        EXPECT_EQ(dumpWorkingDatabase(), before);
        // Loading must not write to the file, not even in its header.
        EXPECT_EQ(fileBytes(ModuleGlobal::globalDbFile), saved);
    }
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
}

// Tries each known table in turn as something other than an ordinary table, while the other tables
// are sound and hold a row. Both the load and the separate check have to refuse the file.
TEST_F(ProjectFile, AKnownNameThatIsNotAnOrdinaryTableRefusesTheFile) {
    // Loaded, such a file would leave that table empty, and a save would then
    // write the emptied project over it.
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    const struct {
        const char* what;
        const char* sql;     // %1 the known name, %2 the same in lower case
        const char* problem; // what the check before an open says, from its start
    } standIns[] = {
        {"a view", "CREATE VIEW %1 AS SELECT 1 AS ID",
         "it is not a project: its %1 is a view, not an ordinary table"},
        {"a view named in lower case", "CREATE VIEW %2 AS SELECT 1 AS ID",
         "it is not a project: its %2 is a view, not an ordinary table"},
        {"a view over the file's own rows",
         "CREATE TABLE HIDDEN_ROWS (ID INTEGER PRIMARY KEY); INSERT INTO HIDDEN_ROWS VALUES (3);"
         "CREATE VIEW %1 AS SELECT * FROM HIDDEN_ROWS",
         "it is not a project: its %1 is a view, not an ordinary table"},
        {"a view over nothing", "CREATE VIEW %1 AS SELECT * FROM NO_SUCH_TABLE",
         "it is not a project: its %1 is a view, not an ordinary table"},
        {"a virtual table", "CREATE VIRTUAL TABLE %1 USING fts5(NOTE)",
         "it is not a project: its %1 is a virtual table, not an ordinary table"},
        {"a table the schema table calls a view",
         "CREATE TABLE %1 (ID INTEGER PRIMARY KEY); PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET type = 'view' WHERE name = '%1'; PRAGMA writable_schema = OFF",
         "it cannot be read as a project (malformed database schema (%1)"},
    };
    // Uses replace() and not arg(), since a text may contain just one of the two markers or the
    // same one several times.
    const auto named = [](const char* text, const QString& name) {
        return QString::fromLatin1(text)
            .replace(QStringLiteral("%1"), name)
            .replace(QStringLiteral("%2"), name.toLower());
    };
    int index = 0;
    for (const Schema::Table& victim : Schema::tables()) {
        for (const auto& standIn : standIns) {
            SCOPED_TRACE(victim.name.toStdString() + " as " + standIn.what);
            messages.clear();
            // Every other known table is an ordinary one with a row.
            QString sql;
            for (const Schema::Table& t : Schema::tables()) {
                // Compares addresses and not names. This works as long as Schema::tables() hands
                // out the same objects on both calls.
                if (&t != &victim)
                    sql += Schema::createStatement(t) +
                           QStringLiteral("INSERT INTO %1 (ID) VALUES (7);").arg(t.name);
            }
            sql += named(standIn.sql, victim.name);
            const QString path = dir.file(QStringLiteral("stand-in-%1.vdlop").arg(index++));
            makeDatabaseFile(path, sql);
            const QByteArray bytes = fileBytes(path);
            ModuleGlobal::globalDbFile = path;
            EXPECT_FALSE(dbaLoadFromFile());
            EXPECT_EQ(messages.pro, QStringList{"Unable to open file."});
            EXPECT_EQ(dumpWorkingDatabase(), before);
            expectCleanWorkingConnection();
            // The check before an open, on a connection of its own, refuses it too.
            const QString problem = projectFileProblem(path);
            // Compares the beginning only, because SQLite adds details of its own after "malformed
            // database schema (...".
            EXPECT_TRUE(problem.startsWith(named(standIn.problem, victim.name))) << problem.toStdString();
            EXPECT_EQ(dumpWorkingDatabase(), before);
            EXPECT_EQ(fileBytes(path), bytes);
        }
    }
}

namespace {

// A project written through the SQLite C API into a new file of the given
// text encoding: the working schema, then tracks, marker types and markers
// with text from beyond ASCII, a blob, a real and a NULL.
void writeProjectInEncoding(const QString& path, const char* encoding) {
    // The file is written with the C API and not with the program's own classes, so a mistake in
    // their handling of text cannot cancel itself out between writing and reading.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The error text is allocated by SQLite and has to be released with sqlite3_free, which
    // accepts the null pointer left by a successful call.
    const auto exec = [db](const QString& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
    };
    // The encoding is set before the first table; it holds for the file's life.
    exec(QStringLiteral("PRAGMA encoding = '%1'").arg(QLatin1String(encoding)));
    exec(QStringLiteral("PRAGMA synchronous = OFF"));
    for (const Schema::Table& t : Schema::tables())
        exec(Schema::createStatement(t));
    // Each row: the table, its columns, and a binder per column.
    using Bind = std::function<int(sqlite3_stmt*, int)>;
    // Converts to UTF-8 once and keeps the bytes in the closure. SQLITE_TRANSIENT makes SQLite
    // take its own copy during the call.
    const auto text = [](const QString& s) {
        return Bind([u = s.toUtf8()](sqlite3_stmt* st, int i) {
            return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        });
    };
    // Hands over UTF-16, so that SQLite has to convert in the other direction for a UTF-8 file.
    // The length is given in bytes, hence twice the number of code units.
    const auto text16 = [](const QString& s) {
        return Bind([s](sqlite3_stmt* st, int i) {
            return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        });
    };
    const auto integer = [](qint64 v) {
        return Bind([v](sqlite3_stmt* st, int i) { return sqlite3_bind_int64(st, i, v); });
    };
    const auto real = [](double v) {
        return Bind([v](sqlite3_stmt* st, int i) { return sqlite3_bind_double(st, i, v); });
    };
    const auto blob = [](const QByteArray& b) {
        return Bind([b](sqlite3_stmt* st, int i) {
            return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        });
    };
    const Bind null = [](sqlite3_stmt* st, int i) { return sqlite3_bind_null(st, i); };
    // Besides zero bytes, this one contains 0xFF 0xFE, which is a byte order mark in UTF-16 text.
    // A copy that treated the blob as text could drop or change them.
    static const char image[] = "\x89PNG\r\n\x1a\n\0\0\xff\xfe binary";
    // Each value belongs to the column at the same position, so the two lists of a row must have
    // equal length. The IDs are out of order, track 12 before track 3, to show that they are kept.
    // The position "12.5" is bound as text and has to end up as a number.
    const struct {
        const char* table;
        QStringList columns;
        QList<Bind> values;
    } rows[] = {
        {"TRACK_LIST",
         {"ID", "SORTING_NUMBER", "TRACK_NAME", "TRACK_FRAME_RATE", "TRACK_FILEPATH_PRIMARY",
          "TRACK_FILE_SECONDARY_OFFSET", "TRACK_IMAGE_PRIMARY", "TRACK_EXPORT_PAGE"},
         {integer(12), integer(1), text(kNonAsciiTrack), integer(25), text(kNonAsciiPath), real(0.1 + 0.2),
          blob(QByteArray(image, sizeof image - 1)), null}},
        {"TRACK_LIST",
         {"ID", "SORTING_NUMBER", "TRACK_NAME"},
         {integer(3), integer(2), text16(kNonAsciiType)}},
        {"MARKER_TYPES",
         {"ID", "SORTING_NUMBER", "MARKER_TYPE_NAME", "MARKER_TYPE_COLOR", "MARKER_TYPE_KEYBOARD_SHORTCUT"},
         {integer(9), integer(1), text(kNonAsciiType), text("color3_RED"), integer(49)}},
        {"MARKER_TYPES",
         {"ID", "SORTING_NUMBER", "MARKER_TYPE_NAME"},
         {integer(2), integer(2), text("Licht")}},
        {"MARKERS",
         {"ID", "TRACK_LIST_INDEX_LOOKUP", "MARKER_TYPE_INDEX_LOOKUP", "POSITION", "NOTE", "FADE",
          "M_SELECTED"},
         {integer(40), integer(12), integer(9), real(1.0 / 3.0), text(kNonAsciiLabel), real(2.5),
          text("False")}},
        {"MARKERS",
         {"ID", "TRACK_LIST_INDEX_LOOKUP", "MARKER_TYPE_INDEX_LOOKUP", "POSITION", "NOTE"},
         {integer(77), integer(3), integer(2), text("12.5"), text16(kNonAsciiLabel)}},
        {"DB_VERSION", {"ID", "VERSION_NUMBER"}, {integer(1), integer(3)}},
    };
    for (const auto& row : rows) {
        QStringList marks;
        for (int i = 0; i < row.columns.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QLatin1String(row.table), row.columns.join(", "), marks.join(", "))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // SQLite numbers its parameters from 1 while the list starts at 0, hence i + 1.
        for (int i = 0; i < row.values.size(); ++i)
            EXPECT_EQ(row.values.at(i)(st, i + 1), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

QString fileTextEncoding(const QString& path) {
    Statement st = Db::open(path, SQLITE_OPEN_READONLY)->prepare(QStringLiteral("PRAGMA encoding"));
    return st.step() ? st.text(0) : QString();
}

} // namespace

// Writes the same project in each encoding and requires the same dump from all of them. It then
// saves over the file and loads it again.
TEST_F(ProjectFile, ProjectsInEveryTextEncodingLoadEveryValueExactly) {
    // The same project in UTF-8 gives what every encoding must give.
    const QString utf8 = dir.file("utf-8.vdlop");
    writeProjectInEncoding(utf8, "UTF-8");
    ModuleGlobal::globalDbFile = utf8;
    ASSERT_TRUE(dbaLoadFromFile());
    const QStringList expected = dumpWorkingDatabase();
    // Two tracks, two marker types, two markers and one version row. Without this count, a load
    // that brought nothing would make an empty reference that an equally empty result could match.
    ASSERT_EQ(expected.size(), 7);

    for (const char* encoding : kTextEncodings) {
        SCOPED_TRACE(encoding);
        messages.clear();
        const QString path = dir.file(QStringLiteral("%1.vdlop").arg(QLatin1String(encoding)));
        writeProjectInEncoding(path, encoding);
        ASSERT_EQ(fileTextEncoding(path), QLatin1String(encoding));
        EXPECT_EQ(projectFileProblem(path), "");
        ASSERT_TRUE(dba_InitDB());
        dbaCreateTables();
        ModuleGlobal::globalDbFile = path;
        ASSERT_TRUE(dbaLoadFromFile());
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
        EXPECT_EQ(dumpWorkingDatabase(), expected);
        // The text arrives letter for letter, the numbers and the blob in their kinds.
        EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", 12, "TRACK_NAME", ""), kNonAsciiTrack);
        EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", 12, "TRACK_FILEPATH_PRIMARY", ""), kNonAsciiPath);
        EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", 3, "TRACK_NAME", ""), kNonAsciiType);
        EXPECT_EQ(dbaMarkerTypeNameLookup(9), kNonAsciiType);
        EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", 40, "NOTE", ""), kNonAsciiLabel);
        EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", 77, "NOTE", ""), kNonAsciiLabel);
        auto markers = dbaReturnRowSet("MARKERS", "ID", "", "");
        ASSERT_EQ(markers->rowCount(), 2);
        EXPECT_EQ(markers->column("POSITION").metaType().id(), QMetaType::Double);
        EXPECT_EQ(markers->column("POSITION").toDouble(), 1.0 / 3.0);
        markers->moveNext();
        EXPECT_EQ(markers->column("POSITION").metaType().id(),
                  QMetaType::Double); // numeric text became a number
        EXPECT_EQ(markers->intColumn("TRACK_LIST_INDEX_LOOKUP"), 3);
        // Fetches the track by its ID, since ordering by ID puts track 3 before track 12.
        auto track = dbaReturnRowSet("TRACK_LIST", "ID", "ID", 12);
        ASSERT_EQ(track->rowCount(), 1);
        EXPECT_EQ(track->column("TRACK_IMAGE_PRIMARY").metaType().id(), QMetaType::QByteArray);
        EXPECT_FALSE(track->column("TRACK_EXPORT_PAGE").isValid());
        EXPECT_EQ(track->column("TRACK_FILE_SECONDARY_OFFSET").toDouble(), 0.1 + 0.2);
        expectCleanWorkingConnection();

        // A save writes a normal project over the file, which loads back the same.
        ASSERT_TRUE(dbaBackupToFile(false));
        // The encoding of an SQLite file cannot change once it has content, so UTF-8 here shows
        // that the save put a new file in place instead of writing into the old one.
        EXPECT_EQ(fileTextEncoding(path), "UTF-8");
        EXPECT_EQ(projectFileProblem(path), "");
        {
            // Compares the saved schema with the program's own statements, word for word and in
            // creation order. SQLite stores them without the closing semicolon, so it is added
            // back. An extra index, view or trigger in the file would make the lists differ.
            Statement schema =
                Db::open(path, SQLITE_OPEN_READONLY)
                    ->prepare(QStringLiteral("SELECT type, sql FROM sqlite_master ORDER BY rowid"));
            QStringList statements;
            while (schema.step())
                statements << schema.text(0) + QLatin1Char(' ') + schema.text(1) + QLatin1Char(';');
            QStringList created;
            for (const Schema::Table& t : Schema::tables())
                created << QStringLiteral("table ") + Schema::createStatement(t);
            EXPECT_EQ(statements, created);
        }
        ASSERT_TRUE(dba_InitDB());
        dbaCreateTables();
        ASSERT_TRUE(dbaLoadFromFile());
        EXPECT_EQ(dumpWorkingDatabase(), expected);
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
    }
}

// Runs projectFileProblem and dbaLoadFromFile on the same paths and requires them to agree. The
// check has to return its reason without showing a message, while the load may show one.
TEST_F(ProjectFile, TheOpenCheckRefusesWhatTheLoadRefusesAndTouchesNothing) {
    fillSampleProject();
    const QString project = dir.file("Show.vdlop");
    ModuleGlobal::globalDbFile = project;
    // Saved before the dump is taken, so the good file and the working tables hold the same
    // project. That is why one and the same dump is expected after a refused load and after the
    // successful one.
    ASSERT_TRUE(dbaBackupToFile(false));
    const QStringList before = dumpWorkingDatabase();
    const QString folder = dir.file("Folder.vdlop");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = dir.file("Notes.vdlop");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("a shopping list, not a project\n").repeated(40));
    }
    const QString empty = dir.file("Empty.vdlop");
    { QFile(empty).open(QIODevice::WriteOnly); }
    const QString otherDatabase = dir.file("Addresses.sqlite");
    makeDatabaseFile(otherDatabase, "CREATE TABLE people (name text); INSERT INTO people VALUES ('Ann');");
    const QString virtualTable = dir.file("Virtual.vdlop");
    makeDatabaseFile(virtualTable, "CREATE VIRTUAL TABLE MARKERS USING fts5(NOTE);");
    // A pipe would hold the open up for good if it were read.
    const QString pipe = dir.file("Pipe.vdlop");
    // Opening a pipe for reading waits until some program opens it for writing, and here none
    // does. Both the check and the load have to recognise it without opening it, or the test would
    // hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // The empty file and the foreign database get the same reason, because what counts is whether
    // a known table is present.
    const struct {
        QString path;
        QString reason; // empty: the file opens
    } cases[] = {
        {project, QString()},
        {dir.file("Mistyped.vdlop"), QStringLiteral("there is no such file")},
        {folder, QStringLiteral("it is a folder, not a project file")},
        {pipe, QStringLiteral("it is not a regular file")},
        {text, QStringLiteral("it cannot be read as a project (file is not a database)")},
        {empty, QStringLiteral("it is not a project: it holds none of a project's tables")},
        {otherDatabase, QStringLiteral("it is not a project: it holds none of a project's tables")},
        {virtualTable,
         QStringLiteral("it is not a project: its MARKERS is a virtual table, not an ordinary table")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        EXPECT_EQ(projectFileProblem(c.path), c.reason);
        EXPECT_TRUE(messages.all().isEmpty()) << "the check itself shows nothing";
        EXPECT_EQ(dumpWorkingDatabase(), before);
        expectCleanWorkingConnection();
        // The load agrees: what the check lets through loads, the rest is refused.
        ModuleGlobal::globalDbFile = c.path;
        // Only the first case has an empty reason, so it is the one load expected to succeed.
        EXPECT_EQ(dbaLoadFromFile(), c.reason.isEmpty());
        EXPECT_EQ(dumpWorkingDatabase(), before);
    }
}

// Saves a good project, damages the first page of one table and expects the check to find it. A
// look at the schema alone would not be enough, since the table is still listed there.
TEST_F(ProjectFile, ATableWithADamagedPageIsRefusedByTheCheckAndItsLoadReportsOnceNamingTheFile) {
    // Thousands of markers and marker types: each table spans pages, and its
    // root page leads to the others.
    const auto fill = [] {
        // Adds 3000 markers to the sample's 5 and 400 types to the 7 defaults. SQLite makes the
        // rows itself with a counting query, which is much quicker than thousands of single
        // inserts.
        fillSampleProject();
        myDB()->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, MARKER_TYPE_INDEX_LOOKUP, POSITION, NOTE) "
            "SELECT 5, 3, i * 0.5, 'Cue ' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO MARKER_TYPES (SORTING_NUMBER, MARKER_TYPE_NAME) SELECT 100 + i, 'Type ' || i FROM n;"));
    };
    fill();
    const QStringList before = dumpWorkingDatabase();
    int index = 0;
    for (const char* table : {"MARKERS", "MARKER_TYPES", "TRACK_LIST"}) {
        SCOPED_TRACE(table);
        const QString path = dir.file(QStringLiteral("Damaged %1.vdlop").arg(index++));
        ModuleGlobal::globalDbFile = path;
        ASSERT_TRUE(dbaBackupToFile(false));
        // Done after the save, so the file is whole apart from this page and its schema still
        // names the table. The bytes are read after the damage, since they serve to show that the
        // load did not touch the file.
        zeroRootPage(path, QString::fromLatin1(table));
        const QByteArray bytes = fileBytes(path);
        messages.clear();
        const QString reason = QStringLiteral("it cannot be read as a project (database disk image is malformed)");
        EXPECT_EQ(projectFileProblem(path), reason);
        EXPECT_TRUE(messages.all().isEmpty()) << "the check itself shows nothing";
        // Loaded all the same (the file went bad after the check): one
        // message that names the file, and the working tables as they were.
        EXPECT_FALSE(dbaLoadFromFile());
        // The list has to match exactly, so a second message, for instance one per table that
        // failed, would be an error.
        EXPECT_EQ(messages.all(), QStringList{cannotOpenMessage(path, reason)});
        EXPECT_EQ(dumpWorkingDatabase(), before);
        expectCleanWorkingConnection();
        // What a failed open does next reads and empties every working table
        // without an error.
        messages.clear();
        RemoveAllRowsAllTables();
        EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 0);
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
        EXPECT_EQ(fileBytes(path), bytes);
        // The tables were just emptied, so they are set up and filled anew for the next round.
        // Starting from new tables gives the rows the same IDs as the first time, which keeps the
        // dump taken at the start valid.
        ASSERT_TRUE(dba_InitDB());
        dbaCreateTables();
        fill();
    }
}

// SQLite opens no path longer than 504 bytes. A project deeper in folders
// saves, backs up, passes the check and loads all the same, also when only
// the real folder behind a short link is that deep, or when a short link
// names the file itself (SQLite follows that link too).
TEST_F(ProjectFile, AProjectWithAPathLongerThanSqliteTakesSavesAndLoads) {
    // The project stays the same for every length and kind of path, so one dump serves as the
    // reference throughout.
    fillSampleProject();
    const QStringList before = dumpWorkingDatabase();
    enum class Through { Path, LinkToFolder, LinkToFile };
    int index = 0;
    // 504 and 505 lie on either side of the limit and 480 is well below it, so the ordinary way of
    // opening is tested along with the one for long paths.
    for (const int length : {480, 504, 505, 506, 629, 700, 1500}) {
        for (const Through through : {Through::Path, Through::LinkToFolder, Through::LinkToFile}) {
            const char* const how = through == Through::Path           ? ""
                                    : through == Through::LinkToFolder ? " behind a link to its folder"
                                                                       : " through a link to the file";
            SCOPED_TRACE(QStringLiteral("%1 bytes%2").arg(length).arg(QLatin1String(how)).toStdString());
            // Folders of at most 200 bytes each, down to a file name that makes
            // the path exactly `length` bytes long.
            QString folder = dir.file(QStringLiteral("deep%1").arg(index++));
            const QString name = QStringLiteral("Show.vdlop");
            // Adds folders of 200 bytes, slash included, while another one still fits. With a
            // start of 50 bytes and a length of 504, the folder grows to 250 and then to 450
            // bytes, and a third step would go too far.
            while (QFile::encodeName(folder).size() + 1 + name.size() + 200 < length)
                folder += QLatin1Char('/') + QString(199, QLatin1Char('d'));
            // What is left for one last folder name, after the slash in front of it. In the
            // example, 504 - (450 + 1 + 10) - 1 is 42, and 450 + 1 + 42 + 1 + 10 gives 504 again.
            const qsizetype rest = length - (QFile::encodeName(folder).size() + 1 + name.size()) - 1;
            if (rest > 0)
                folder += QLatin1Char('/') + QString(rest, QLatin1Char('e'));
            ASSERT_TRUE(QDir().mkpath(folder));
            QString path = folder + QLatin1Char('/') + name;
            // Lengths are measured in encoded bytes, as SQLite counts them, and not in characters.
            // The test is of use only if the length is met exactly.
            ASSERT_EQ(QFile::encodeName(path).size(), length);
            if (through == Through::LinkToFolder) {
                // The path handed to the save is now short, and only the folder it resolves to is
                // deep.
                const QString link = dir.file(QStringLiteral("link%1").arg(index));
                ASSERT_TRUE(QFile::link(folder, link));
                path = link + QLatin1Char('/') + name;
            } else if (through == Through::LinkToFile) {
                // Made before the file: the first save goes behind it. In a
                // folder of its own, which takes its backups.
                const QString linkFolder = dir.file(QStringLiteral("short%1").arg(index));
                ASSERT_TRUE(QDir().mkpath(linkFolder));
                const QString link = linkFolder + QStringLiteral("/p.vdlop");
                ASSERT_TRUE(QFile::link(path, link));
                path = link;
            }
            messages.clear();
            ModuleGlobal::globalDbFile = path;
            ASSERT_TRUE(dbaBackupToFile(false)) << messages.all().join("; ").toStdString();
            const QByteArray saved = fileBytes(path);
            // fileBytes gives empty bytes for a file it cannot open, so this shows that the file
            // was really written and can be read through the path in use.
            ASSERT_FALSE(saved.isEmpty());
            // Saved again over itself, keeping its permissions.
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            ASSERT_TRUE(dbaBackupToFile(false)) << messages.all().join("; ").toStdString();
            EXPECT_EQ(QFile::permissions(path) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
            // Lists the real folder and not the one holding the link, since a temporary file would
            // have to be beside the real file to be renamed over it.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name}) << "nothing left beside it";
            // A backup in a "Backups" folder beside it.
            ModuleGlobal::mPreferences->pAutoBackupLocation = QStringLiteral("'Backups' Subfolder");
            ASSERT_TRUE(dbaBackupToFile(true)) << messages.all().join("; ").toStdString();
            // absolutePath() does not follow links, so for a link to the file this is the folder
            // of the link, not the deep one.
            EXPECT_EQ(QDir(QFileInfo(path).absolutePath() + QStringLiteral("/Backups"))
                          .entryList(QDir::Files)
                          .size(),
                      1);
            EXPECT_EQ(projectFileProblem(path), QString());
            ASSERT_TRUE(dba_InitDB());
            dbaCreateTables();
            ASSERT_TRUE(dbaLoadFromFile()) << messages.all().join("; ").toStdString();
            EXPECT_EQ(dumpWorkingDatabase(), before);
            EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
        }
    }
}

// A save empties the undo history, but only once the file is written. The test fails two saves,
// checks that undo still works, and then lets one succeed.
TEST_F(ProjectFile, AFailedSaveKeepsTheUndoStackAndNamesTheFile) {
    fillSampleProject();
    // The main window is a fake. It reports the sample's track 5 as loaded, the track the markers
    // added below belong to.
    mainWindow.trackLoaded = true;
    mainWindow.trackId = 5;
    // Two changes, each after its snapshot, as the marker operations do.
    for (double position : {20.0, 21.0}) {
        // The snapshot comes before the change, because undoing means going back to the state it
        // holds.
        ASSERT_TRUE(ModuleUndoStack::uCopyMarkersToUndoTable());
        DatabaseRow m;
        m.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", 5);
        m.setDoubleColumn("POSITION", position);
        ASSERT_TRUE(dbaAddRow("MARKERS", m));
    }
    const qint64 index = ModuleUndoStack::undoStackIndex;
    const qint64 snapshotRows = dbaReturnRowCount("UNDO_MARKERS", "", "");
    // The index counts from 0, so two snapshots leave it at 1. An empty stack has -1, as the end
    // of the test shows.
    ASSERT_EQ(index, 1);
    ASSERT_GT(snapshotRows, 0);

    // Failures that hold for root as for anyone: the folder is a file, and
    // a folder sits where the file goes (the last step, the rename, fails).
    const QString notAFolder = dir.file("not-a-folder");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a plain file");
    }
    const QString folderInTheWay = dir.file("Taken.vdlop");
    // The folder inside keeps the one in the way from being empty, so it could not simply be
    // removed to make room for the file.
    ASSERT_TRUE(QDir().mkpath(folderInTheWay + "/inside"));
    for (const QString& target : {notAFolder + "/Show.vdlop", folderInTheWay}) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        ModuleGlobal::globalDbFile = target;
        EXPECT_FALSE(dbaBackupToFile(false));
        ASSERT_EQ(messages.standard.size(), 1);
        EXPECT_TRUE(
            messages.standard.at(0).startsWith("Failed to save the project to \"" + target + "\". Error: "))
            << messages.standard.at(0).toStdString();
        // The index and the rows are two halves of one state. If either were reset without the
        // other, the next undo would look for a snapshot that does not match.
        EXPECT_EQ(ModuleUndoStack::undoStackIndex, index);
        EXPECT_EQ(dbaReturnRowCount("UNDO_MARKERS", "", ""), snapshotRows);
        // Taken.vdlop is a folder and so not part of this list. A leftover temporary file would
        // be, even a hidden one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"not-a-folder"})
            << "no temporary file is left";
    }
    // The changes can still be undone, one after the other.
    EXPECT_TRUE(ModuleUndoStack::uRecallMarkersFromUndoTable());
    // The sample has 5 markers and the two changes made 7. One undo step takes back the second
    // change and leaves 6.
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "TRACK_LIST_INDEX_LOOKUP", 5), 6);

    // A save that is written ends the history, and the file holds no snapshots.
    messages.clear();
    ModuleGlobal::globalDbFile = dir.file("Show.vdlop");
    ASSERT_TRUE(dbaBackupToFile(false));
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join("; ").toStdString();
    EXPECT_EQ(ModuleUndoStack::undoStackIndex, -1);
    EXPECT_EQ(dbaReturnRowCount("UNDO_MARKERS", "", ""), 0);
    // Opens the saved file on a connection of its own, so the counts come from the disk and not
    // from the working database.
    const auto inFile = Db::open(ModuleGlobal::globalDbFile, SQLITE_OPEN_READONLY);
    Statement count =
        inFile->prepare("SELECT (SELECT count(*) FROM UNDO_MARKERS), (SELECT count(*) FROM MARKERS)");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 0);
    // The file holds the state after the undo, with the first added marker and without the second.
    EXPECT_EQ(count.int64(1), 6);
}
