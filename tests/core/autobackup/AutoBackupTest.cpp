// The auto-backup: one backup pass (what it writes, what it keeps, what it
// never touches) and the set-up of the backup timer.
#include "core/autobackup/AutoSaveActionByThread.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/autobackup/ProcessAutoSave.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using ModuleGlobal::AutoSaveOutcome;

namespace {

// These three texts are the values of the location preference, so they have to match the program's
// letter for letter. The quotes belong to the first one.
const QString kSubfolder = QStringLiteral("'Backups' Subfolder");
const QString kCustom = QStringLiteral("Custom Location");
const QString kOverwrite = QStringLiteral("Overwrite Original File");

// The assertion leaves only this helper, so a test goes on after a failed open, though it is
// marked as failed.
void writeFile(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// An unreadable file and an empty one both give an empty result.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names of the entries of a folder (links included, not followed), sorted.
QStringList entries(const QString& folder) {
    // Hidden entries are listed so that a leftover temporary file with a leading dot would show
    // up. The stamps have a fixed width, so for one project the order by name is also the order by
    // age.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Lists the file names, without folders, that the AUTO_SAVE table holds, in the order of their
// IDs. When the query gives no row set the list is empty.
QStringList autoSaveRows() {
    QStringList paths;
    const RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSetSQL(QStringLiteral("SELECT * FROM AUTO_SAVE ORDER BY ID"));
    if (rows)
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
            paths << QFileInfo(rows->stringColumn(QStringLiteral("NATIVE_PATH"))).fileName();
    return paths;
}

// The number of MARKER_TYPES rows of a database file; -1 when it is not one.
int markerTypesInFile(const QString& path) {
    try {
        // Opened read-only, so looking at a file can neither create nor change it.
        std::unique_ptr<Db> db = Db::open(path, SQLITE_OPEN_READONLY);
        Statement st = db->prepare(QStringLiteral("SELECT COUNT(*) FROM MARKER_TYPES"));
        return st.step() ? static_cast<int>(st.int64(0)) : -1;
    } catch (const DbError&) {
        return -1;
    }
}

// Writes down the host calls as texts in the order they come, such as "off" and then "repeat
// 300000". Comparing the whole list checks the order and also that nothing else was called.
class RecordingHost : public IAutoBackupHost {
public:
    void autoSaveTimerOff() override { calls << QStringLiteral("off"); }
    void autoSaveTimerRepeat(int periodMs) override {
        calls << QStringLiteral("repeat ") + QString::number(periodMs);
    }
    void confirmForcedBackup(const QString& target) override { calls << QStringLiteral("confirm ") + target; }
    QStringList calls;
};

// A project "Gala.vdlop" with the default marker types in a temporary folder.
class AutoBackupTest : public CoreFixture {
protected:
    void SetUp() override {
        // Runs first, as the lines after it use the database and the preferences.
        CoreFixture::SetUp();
        ::AutoBackup::setHost(&host);
        ModuleDatabase::dbaCreateDefaultMarkerTypes();
        // Points the preferences file into the temporary folder, so a save of the preferences
        // would land there.
        ModuleGlobal::mPreferences->pXMLPrefsLocation = dir.file(QStringLiteral("prefs.xml"));
        project = dir.file(QStringLiteral("Gala.vdlop"));
        // Plain text and not a database, so a test can tell whether the project file was replaced
        // by a backup copy.
        writeFile(project, "project");
        ModuleGlobal::globalDbFile = project;
        backups = dir.file(QStringLiteral("Backups"));
        ASSERT_TRUE(QDir().mkpath(backups));
        // Sets the target directly, which lets AutoSavePass() run without ProcessAutoSave() having
        // looked for one.
        ModuleGlobal::AutoBackupFolderItem = backups;
        // A pass does nothing while this is false, so the tests start with unsaved changes.
        ModuleGlobal::AutoBackupChangesToSave = true;
    }
    // The host is a member of the fixture, so the program must let go of it before the fixture is
    // destroyed.
    void TearDown() override {
        ::AutoBackup::setHost(nullptr);
        CoreFixture::TearDown();
    }

    XmlWritePrefs& prefs() { return *ModuleGlobal::mPreferences; }

    // A writer that puts one backup with a fixed stamp into the target.
    std::function<bool()>
    fakeWriter(const QString& name = QStringLiteral("Gala_2024-03-04T18t05t09_backup.vdlop")) {
        // The target folder is read when the writer runs and not when it is made. The count in
        // writes shows whether a pass called it at all. The default stamp, 18t05t09, is newer than
        // those in the example folder.
        return [this, name] {
            ++writes;
            writeFile(QDir(ModuleGlobal::AutoBackupFolderItem).filePath(name), "new");
            return true;
        };
    }

    // The folder of the worked example: this project's backups, a backup of
    // another project, a case variant (another project on this file system),
    // look-alikes, a subfolder and a link named like an old backup.
    void fillExampleFolder() {
        for (const char* name :
             {"Gala_2024-03-04T17t50t09_backup.vdlop", "Gala_2024-03-04T17t55t09_backup.vdlop",
              "Gala_2024-03-04T18t00t09_backup.vdlop", "GALA_2024-03-01T09t00t00_backup.vdlop",
              "Gala2_2024-03-02T10t00t00_backup.vdlop", "Gala_notes_backup.vdlop",
              "Gala_2024-03-04T17t00t00_backup.vdlop.bak", "notes.txt"})
            writeFile(QDir(backups).filePath(QString::fromLatin1(name)));
        // The folder and the link carry the oldest stamps, 2000 and 2001. If a pass counted them
        // as backups, they would be the first to go.
        ASSERT_TRUE(QDir(backups).mkdir(QStringLiteral("Gala_2000-01-01T00t00t00_backup.vdlop")));
        outside = dir.file(QStringLiteral("precious.vdlop"));
        writeFile(outside, "precious");
        ASSERT_TRUE(QFile::link(
            outside, QDir(backups).filePath(QStringLiteral("Gala_2001-01-01T00t00t00_backup.vdlop"))));
    }

    RecordingHost host;
    TempDir dir;
    QString project;
    QString backups;
    QString outside;
    int writes = 0;
};

} // namespace

// The writer is not called and the folder stays the same, although three older backups are there:
// pruning belongs to a successful backup only.
TEST_F(AutoBackupTest, NoChangesWritesNothingAndDeletesNothing) {
    fillExampleFolder();
    const QStringList before = entries(backups);
    ModuleGlobal::AutoBackupChangesToSave = false;

    EXPECT_EQ(ModuleGlobal::AutoSavePass(fakeWriter()), AutoSaveOutcome::NothingToSave);

    EXPECT_EQ(writes, 0);
    EXPECT_EQ(entries(backups), before);
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, SuccessKeepsTheNewestOfThisProjectsBackupsOnly) {
    fillExampleFolder();
    // With the new file Gala has four backups: 17t50, 17t55, 18t00 and 18t05. Keeping three
    // removes 17t50 alone; the folder, the link and the look-alikes neither count towards the
    // three nor get deleted.
    prefs().pAutoBackupNumber = 3;

    EXPECT_EQ(ModuleGlobal::AutoSavePass(fakeWriter()), AutoSaveOutcome::BackedUp);

    EXPECT_EQ(writes, 1);
    EXPECT_EQ(entries(backups),
              (QStringList{"GALA_2024-03-01T09t00t00_backup.vdlop", "Gala2_2024-03-02T10t00t00_backup.vdlop",
                           "Gala_2000-01-01T00t00t00_backup.vdlop", "Gala_2001-01-01T00t00t00_backup.vdlop",
                           "Gala_2024-03-04T17t00t00_backup.vdlop.bak",
                           "Gala_2024-03-04T17t55t09_backup.vdlop", "Gala_2024-03-04T18t00t09_backup.vdlop",
                           "Gala_2024-03-04T18t05t09_backup.vdlop", "Gala_notes_backup.vdlop", "notes.txt"}));
    // The link was neither followed nor removed.
    EXPECT_EQ(readFile(outside), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(QDir(backups).filePath(QStringLiteral("Gala_2001-01-01T00t00t00_backup.vdlop")))
                    .isSymLink());
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
    // The rows name all four backups, including 17t50, whose file has just been pruned, so the
    // table is not a list of what is left on disk.
    EXPECT_EQ(
        autoSaveRows(),
        (QStringList{"Gala_2024-03-04T17t50t09_backup.vdlop", "Gala_2024-03-04T17t55t09_backup.vdlop",
                     "Gala_2024-03-04T18t00t09_backup.vdlop", "Gala_2024-03-04T18t05t09_backup.vdlop"}));
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(AutoBackupTest, KeptNumberFollowsThePreferenceAndABadOneKeepsTheDefault) {
    const struct {
        qint64 number;
        // Five old backups and the new one make six, so asking for 10 keeps all 6. Zero and
        // negative numbers fall back to 3.
        int kept;
    } cases[] = {{1, 1}, {3, 3}, {5, 5}, {10, 6}, {0, 3}, {-4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Each round starts from an empty folder, so backups kept by the round before are not
        // counted.
        for (const QString& name : entries(backups))
            QFile::remove(QDir(backups).filePath(name));
        for (int minute = 10; minute < 15; ++minute)
            writeFile(
                QDir(backups).filePath(QStringLiteral("Gala_2024-03-04T17t%1t00_backup.vdlop").arg(minute)));
        prefs().pAutoBackupNumber = c.number;
        // Needed in each round, since a successful pass clears the flag and the next one would
        // find nothing to save.
        ModuleGlobal::AutoBackupChangesToSave = true;

        EXPECT_EQ(ModuleGlobal::AutoSavePass(fakeWriter()), AutoSaveOutcome::BackedUp);

        const QStringList left = entries(backups);
        ASSERT_EQ(left.size(), c.kept);
        // The newest always stays, and what stays is the newest run of names.
        EXPECT_EQ(left.last(), QStringLiteral("Gala_2024-03-04T18t05t09_backup.vdlop"));
        // The old backups have the minutes 10 to 14. Keeping 3 leaves 13, 14 and the new one, and
        // 16 - 3 = 13 is the first. When one is kept there is no old backup left to compare.
        if (c.kept > 1 && c.kept < 6) {
            EXPECT_EQ(left.first(), QStringLiteral("Gala_2024-03-04T17t%1t00_backup.vdlop").arg(16 - c.kept));
        }
    }
}

TEST_F(AutoBackupTest, FailedBackupKeepsTheFlagAndPrunesNothing) {
    fillExampleFolder();
    // With 1, pruning would be plain to see if it ran after a failed backup.
    prefs().pAutoBackupNumber = 1;
    DatabaseRow row;
    row.setTextColumn(QStringLiteral("NATIVE_PATH"),
                      QStringLiteral("/earlier/Gala_2024-03-04T17t50t09_backup.vdlop"));
    // A row from an earlier pass. It has to survive, which shows that a failed pass leaves the
    // table alone as well.
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("AUTO_SAVE"), row));
    const QStringList before = entries(backups);

    EXPECT_EQ(ModuleGlobal::AutoSavePass([] { return false; }), AutoSaveOutcome::Failed);

    EXPECT_EQ(entries(backups), before);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
    EXPECT_EQ(autoSaveRows(), QStringList{"Gala_2024-03-04T17t50t09_backup.vdlop"});
}

TEST_F(AutoBackupTest, NoProjectFileMeansNoPass) {
    fillExampleFolder();
    const QStringList before = entries(backups);
    ModuleGlobal::globalDbFile.clear();

    // Without a project the base name is empty, and the writer's file name is built to fit that.
    // The pass stops before calling it.
    EXPECT_EQ(ModuleGlobal::AutoSavePass(fakeWriter(QStringLiteral("_2024-03-04T18t05t09_backup.vdlop"))),
              AutoSaveOutcome::NothingToSave);

    EXPECT_EQ(writes, 0);
    EXPECT_EQ(entries(backups), before);
    // NothingToSave is also returned here, but the flag stays set, so the changes are still marked
    // as unsaved for a later pass.
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// The pattern covers the whole name and minds upper and lower case, so a prefix, a suffix such as
// .tmp or another project's name does not match. Characters special to regular expressions count
// as themselves: an unescaped "A+B" would accept "AAB", and an unescaped dot would accept
// "Showxv2".
TEST_F(AutoBackupTest, BackupNamePattern) {
    const struct {
        const char* project;
        const char* name;
        bool matches;
    } cases[] = {
        {"Gala", "Gala_2024-03-04T18t05t09_backup.vdlop", true},
        {"Gala", "GALA_2024-03-04T18t05t09_backup.vdlop", false},
        {"Gala", "Gala2_2024-03-04T18t05t09_backup.vdlop", false},
        {"Gala", "Gala_Gala_2024-03-04T18t05t09_backup.vdlop", false},
        {"Gala", "Gala_2024-03-04T18t05t09_backup.vdlop.tmp", false},
        {"Gala", ".Gala_2024-03-04T18t05t09_backup.vdlop.AbC123", false},
        {"Gala", "Gala_2024-03-04T18:05:09_backup.vdlop", false},
        {"Gala", "Gala_2024-03-04T18t05t09_BACKUP.VDLOP", false},
        {"Gala", "Gala_backup.vdlop", false},
        {"A+B (1)", "A+B (1)_2024-03-04T18t05t09_backup.vdlop", true},
        {"A+B (1)", "AAB (1)_2024-03-04T18t05t09_backup.vdlop", false},
        {"Show.v2", "Show.v2_2024-03-04T18t05t09_backup.vdlop", true},
        {"Show.v2", "Showxv2_2024-03-04T18t05t09_backup.vdlop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " / " + c.name);
        EXPECT_EQ(ModuleGlobal::AutoBackupNamePattern(QString::fromUtf8(c.project))
                      .match(QString::fromUtf8(c.name))
                      .hasMatch(),
                  c.matches);
    }
    // The names the program writes pass.
    const QString written =
        ModuleDatabase::backupFileName(QStringLiteral("Gala"), QDateTime(QDate(2024, 3, 4), QTime(18, 5, 9)));
    // Ties the pattern to the function that names the backups. If only one of them changed,
    // pruning would no longer recognise the program's own files.
    EXPECT_TRUE(ModuleGlobal::AutoBackupNamePattern(QStringLiteral("Gala")).match(written).hasMatch());
}

// ---- the real backup copy in each of the three places ----

TEST_F(AutoBackupTest, BackupsSubfolderIsCreatedFilledAndPruned) {
    // Removed first, so that the folder can only be there again because ProcessAutoSave() made it.
    ASSERT_TRUE(QDir(backups).removeRecursively());
    prefs().pAutoBackupLocation = kSubfolder;
    prefs().pAutoBackupIsRunning = true;
    ModuleGlobal::AutoBackupFolderItem.clear();
    ModuleGlobal::ProcessAutoSave(false); // finds (and creates) the target
    ASSERT_EQ(ModuleGlobal::AutoBackupFolderItem, backups);
    // Written after the call above, because the folder has to exist first.
    for (const char* old : {"Gala_2001-01-01T00t00t00_backup.vdlop", "Gala_2002-01-01T00t00t00_backup.vdlop",
                            "Gala_2003-01-01T00t00t00_backup.vdlop"})
        writeFile(QDir(backups).filePath(QString::fromLatin1(old)));
    writeFile(QDir(backups).filePath(QStringLiteral("Other_2000-01-01T00t00t00_backup.vdlop")));
    prefs().pAutoBackupNumber = 3;

    EXPECT_TRUE(ModuleGlobal::AutoSaveActionByThread());

    const QStringList left = entries(backups);
    // Three old backups and the new one, less the oldest, make three; the other project's file is
    // the fourth.
    ASSERT_EQ(left.size(), 4);
    // The new name carries the time of the run, so the list takes it from the result itself, and
    // the next check holds it against the pattern.
    EXPECT_EQ(left.mid(0, 3), (QStringList{"Gala_2002-01-01T00t00t00_backup.vdlop",
                                           "Gala_2003-01-01T00t00t00_backup.vdlop", left.at(2)}));
    EXPECT_TRUE(ModuleGlobal::AutoBackupNamePattern(QStringLiteral("Gala")).match(left.at(2)).hasMatch());
    EXPECT_EQ(left.at(3), QStringLiteral("Other_2000-01-01T00t00t00_backup.vdlop"));
    // The fixture created seven default marker types, so finding them shows that the backup is a
    // readable copy of the database.
    EXPECT_EQ(markerTypesInFile(QDir(backups).filePath(left.at(2))), 7);
    EXPECT_EQ(readFile(project), QByteArray("project"));
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, CustomLocationIsFilledAndPruned) {
    const QString custom = dir.file(QStringLiteral("my backups"));
    ASSERT_TRUE(QDir().mkpath(custom));
    prefs().pAutoBackupLocation = kCustom;
    // The preference holds the path as a shell would write it, with a backslash before the space.
    // ProcessAutoSave() has to undo that, and the check on the target expects the plain path.
    prefs().pAutobackupLocationShellPath = QString(custom).replace(QLatin1Char(' '), QStringLiteral("\\ "));
    prefs().pAutoBackupIsRunning = true;
    ModuleGlobal::ProcessAutoSave(false);
    ASSERT_EQ(ModuleGlobal::AutoBackupFolderItem, custom);
    writeFile(QDir(custom).filePath(QStringLiteral("Gala_2001-01-01T00t00t00_backup.vdlop")));
    writeFile(QDir(custom).filePath(QStringLiteral("Gala_2002-01-01T00t00t00_backup.vdlop")));
    prefs().pAutoBackupNumber = 1;

    EXPECT_TRUE(ModuleGlobal::AutoSaveActionByThread());

    const QStringList left = entries(custom);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(ModuleGlobal::AutoBackupNamePattern(QStringLiteral("Gala")).match(left.at(0)).hasMatch());
    // Compares as text: a stamp from the time of the run sorts after the name beginning Gala_2002,
    // so the new backup was kept and not an old one.
    EXPECT_GT(left.at(0), QStringLiteral("Gala_2002"));
    EXPECT_EQ(markerTypesInFile(QDir(custom).filePath(left.at(0))), 7);
    // The usual Backups folder gets nothing when a custom place is chosen.
    EXPECT_TRUE(entries(backups).isEmpty());
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, OverwriteOriginalFileReplacesTheProjectAndPrunesNothing) {
    prefs().pAutoBackupLocation = kOverwrite;
    prefs().pAutoBackupIsRunning = true;
    prefs().pAutoBackupNumber = 1;
    ModuleGlobal::ProcessAutoSave(false);
    // Here the target is the project file itself and not a folder.
    ASSERT_EQ(ModuleGlobal::AutoBackupFolderItem, project);
    // These lie next to the project and match its pattern. With a kept number of 1 they would be
    // deleted if the pass pruned the project's folder.
    const QStringList beside = {"Gala_2001-01-01T00t00t00_backup.vdlop",
                                "Gala_2002-01-01T00t00t00_backup.vdlop"};
    for (const QString& name : beside)
        writeFile(dir.file(name));

    EXPECT_TRUE(ModuleGlobal::AutoSaveActionByThread());

    // The file held the text "project" before; now it opens as a database with the seven marker
    // types.
    EXPECT_EQ(markerTypesInFile(project), 7);
    for (const QString& name : beside)
        EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    EXPECT_TRUE(autoSaveRows().isEmpty());
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, UnwritableTargetIsReportedAndKeepsTheFlag) {
    prefs().pAutoBackupLocation = kCustom;
    // The folder was never made, and the target is set directly, so the real copy itself is what
    // fails.
    ModuleGlobal::AutoBackupFolderItem = dir.file(QStringLiteral("gone"));

    EXPECT_FALSE(ModuleGlobal::AutoSaveActionByThread());

    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(
        messages.standard.at(0).startsWith(QStringLiteral("Failed to create backup database. Error: ")));
    // The flag stays set, so a later pass will try again.
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// ---- the timer set-up ----

TEST_F(AutoBackupTest, TimerSetUp) {
    // Being switched off is handled first and stops the timer even without a project. When running
    // without a project the host is not called at all. Otherwise the timer is stopped and then
    // started with the seconds times 1000, so 300 gives 300000; an interval of 0 or a place that
    // yields no target leaves it stopped.
    const struct {
        const char* what;
        bool running;
        bool withProject;
        qint64 interval;
        QString location;
        QStringList calls;
    } cases[] = {
        {"switched off", false, true, 300, kSubfolder, {"off"}},
        {"switched off, no project", false, false, 300, kSubfolder, {"off"}},
        {"no project file", true, false, 300, kSubfolder, {}},
        {"five minutes", true, true, 300, kSubfolder, {"off", "repeat 300000"}},
        {"one minute", true, true, 60, kSubfolder, {"off", "repeat 60000"}},
        {"interval 0", true, true, 0, kSubfolder, {"off"}},
        {"unknown location, no target yet", true, true, 300, QStringLiteral("Elsewhere"), {"off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.calls.clear();
        // Cleared in each round, as a target found by an earlier one would spoil the last case,
        // which needs to start without any.
        ModuleGlobal::AutoBackupFolderItem.clear();
        ModuleGlobal::globalDbFile = c.withProject ? project : QString();
        prefs().pAutoBackupIsRunning = c.running;
        prefs().pAutoBackupIntervalSeconds = c.interval;
        prefs().pAutoBackupLocation = c.location;

        ModuleGlobal::ProcessAutoSave(false);

        EXPECT_EQ(host.calls, c.calls);
    }
    EXPECT_EQ(ModuleGlobal::AutoSaveTimerPeriod(900), 900000);
    // 2 to the power of 40 seconds is far too many milliseconds for an int; the period must still
    // come out positive and not wrap round.
    EXPECT_GT(ModuleGlobal::AutoSaveTimerPeriod(Q_INT64_C(1) << 40), 0);
}

TEST_F(AutoBackupTest, ForcedBackupWritesConfirmsAndLeavesTheTimerOff) {
    prefs().pAutoBackupIsRunning = false;
    prefs().pAutoBackupLocation = kSubfolder;

    ModuleGlobal::ProcessAutoSave(true);

    // A forced backup runs although the auto-backup is switched off. The timer is stopped, the
    // target folder confirmed, and no repeat follows.
    EXPECT_EQ(host.calls, (QStringList{"off", QStringLiteral("confirm ") + backups}));
    EXPECT_EQ(entries(backups).size(), 1);
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, ForcedBackupThatFailsIsNotConfirmed) {
    prefs().pAutoBackupLocation = kCustom;
    // Unlike the Backups subfolder, a custom folder that does not exist is not created, so the
    // backup fails with one message and no confirmation.
    prefs().pAutobackupLocationShellPath = dir.file(QStringLiteral("gone"));

    ModuleGlobal::ProcessAutoSave(true);

    EXPECT_EQ(host.calls, QStringList{"off"});
    EXPECT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

TEST_F(AutoBackupTest, ForcedBackupWithoutAProjectDoesNothing) {
    ModuleGlobal::globalDbFile.clear();

    ModuleGlobal::ProcessAutoSave(true);

    // Not even the timer is stopped: without a project a forced call ends before it reaches the
    // host.
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(entries(backups).isEmpty());
    EXPECT_TRUE(messages.all().isEmpty());
}
