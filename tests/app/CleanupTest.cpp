// The quit clean-up of the application's folder and the folder deletion.
#include "app/AppObject.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "model/WorkingFolderLock.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& content = "data") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class LogLines {
public:
    LogLines() {
        SystemLog::setSink([this](const QString& line) { lines << line; });
    }
    ~LogLines() { SystemLog::setSink(nullptr); }
    QStringList startingWith(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
    QStringList lines;
};

TEST(Cleanup, DeletesTheFoldersKeepsTheFilesAndFollowsNoLink) {
    TempDir app;
    TempDir outside;
    writeFile(app.file(QStringLiteral("VardelosPrefs.xml")));
    writeFile(app.file(QStringLiteral("output1.png")));
    writeFile(app.file(QStringLiteral("1712345678_1_Intro_mov/AudioStereo.wav")));
    writeFile(app.file(QStringLiteral("1712345678_1_Intro_mov/deeper/AudioLeftMono.wav")));
    writeFile(app.file(QStringLiteral("1712345999_5_Show_wav/AudioRightSolo.wav")));
    const QString precious = outside.file(QStringLiteral("precious/keep.wav"));
    writeFile(precious);
    // A link to a folder outside, directly in the application folder, and a
    // link to a file outside inside a track folder.
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("precious")), app.file(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(precious, app.file(QStringLiteral("1712345999_5_Show_wav/link.wav"))));

    LogLines log;
    AppObject::CleanupApplicationSupport(app.path());

    EXPECT_TRUE(QFileInfo::exists(app.file(QStringLiteral("VardelosPrefs.xml"))));
    EXPECT_TRUE(QFileInfo::exists(app.file(QStringLiteral("output1.png"))));
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("1712345678_1_Intro_mov"))));
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("1712345999_5_Show_wav"))));
    EXPECT_TRUE(QFileInfo(app.file(QStringLiteral("linked"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));
    EXPECT_EQ(log.startingWith(QStringLiteral("Deleting folder ")).size(), 5);
    EXPECT_TRUE(log.startingWith(QStringLiteral("Deleting folder "))
                    .contains(QStringLiteral("Deleting folder ") + app.file(QStringLiteral("output1.png"))));
    EXPECT_EQ(log.lines.count(QStringLiteral("Deleted")), 2);
}

// ---- two programs of one user side by side ----

constexpr auto kHolderFolder = "VARDELOS_TEST_WORKING_FOLDER_ROOT";
constexpr auto kUsedFile = "VARDELOS_TEST_ROUTED_FILE_USED";

// Not a test of its own: another program beside this one. Started by the
// tests below as a process of its own, it makes a track's media folder in
// the application folder it is given, as the program does for routed
// audio, or, given a routed file, opens a project whose track has that
// file (in a folder some other program made), says which folder, and keeps
// running until its standard input closes.
TEST(WorkingFolderHolder, MakesAMediaFolderAndRunsOn) {
    if (qEnvironmentVariableIsEmpty(kHolderFolder))
        GTEST_SKIP() << "started by TwoProgramsOfOneUser only";
    MediaTools::setApplicationFolderOverride(qEnvironmentVariable(kHolderFolder));
    Track track;
    if (!qEnvironmentVariableIsEmpty(kUsedFile)) {
        // The project in the working database, and its track read as a
        // track load reads it.
        ASSERT_TRUE(ModuleDatabase::dba_InitDB());
        ModuleDatabase::dbaCreateTables();
        DatabaseRow row;
        row.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Intro"));
        row.setIntegerColumn(QStringLiteral("TRACK_AUDIO_SETTING"), ModuleGlobal::TrackAudioSettingLeftMono);
        row.setTextColumn(QStringLiteral("TRACK_AUDIO_PRIMARY_LEFT_MONO"), qEnvironmentVariable(kUsedFile));
        ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
        ASSERT_TRUE(track.LoadRecordFromDB(
            ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"))));
        track.zMediaStorageFolder =
            QFileInfo(track.routedAudioFile(ModuleGlobal::TrackAudioSettingLeftMono)).absolutePath();
    } else {
        track.trackFilePrimary = QStringLiteral("/media/Intro.mov");
        ASSERT_TRUE(track.FFMPEG_DestinationSetter());
        QFile audio(QDir(track.zMediaStorageFolder).filePath(QStringLiteral("AudioLeftMono.wav")));
        ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
        audio.write("routed audio");
        audio.close();
    }
    std::cout << "\nFOLDER " << QFile::encodeName(track.zMediaStorageFolder).toStdString() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
}


class TwoProgramsOfOneUser : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& program : others) {
            program->kill();
            program->waitForFinished(60000);
        }
    }
    // Another program that makes a media folder in the application folder
    // (or, given a routed file, uses the folder it is in): the folder, once
    // it is made or used.
    QString folderOfAnotherProgram(const QString& usedFile = QString()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHolderFolder), app.path());
        if (!usedFile.isEmpty())
            environment.insert(QString::fromLatin1(kUsedFile), usedFile);
        return folderOfOther(environment, QStringLiteral("WorkingFolderHolder.MakesAMediaFolderAndRunsOn"));
    }
    // Starts this test program as another program that runs the one test
    // named: the folder it says.
    QString folderOfOther(const QProcessEnvironment& environment, const QString& test) {
        others.push_back(std::make_unique<QProcess>());
        QProcess& other = *others.back();
        other.setProcessEnvironment(environment);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
        QByteArray output;
        const auto folderLine = [&] {
            output += other.readAllStandardOutput();
            return output.indexOf("\nFOLDER ") >= 0 && output.indexOf('\n', output.indexOf("\nFOLDER ") + 1) > 0;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return folderLine() || other.state() == QProcess::NotRunning; }, 60000));
        if (!folderLine())
            return QString();
        const qsizetype start = output.indexOf("\nFOLDER ") + 8;
        return QFile::decodeName(output.mid(start, output.indexOf('\n', start) - start));
    }
    // A media folder this program makes in the application folder.
    QString folderOfThisProgram() {
        MediaTools::setApplicationFolderOverride(app.path());
        Track track;
        track.trackFilePrimary = QStringLiteral("/media/Outro.wav");
        EXPECT_TRUE(track.FFMPEG_DestinationSetter());
        MediaTools::setApplicationFolderOverride(QString());
        return track.zMediaStorageFolder;
    }
    TempDir app;
    std::vector<std::unique_ptr<QProcess>> others;
};

TEST_F(TwoProgramsOfOneUser, TheQuitCleanUpLeavesTheFoldersOfAProgramThatRunsAndOnlyThose) {
    const QString running = folderOfAnotherProgram();
    ASSERT_FALSE(running.isEmpty());
    // A program that made its folder and then crashed.
    const QString crashed = folderOfAnotherProgram();
    ASSERT_FALSE(crashed.isEmpty());
    others.back()->kill();
    ASSERT_TRUE(others.back()->waitForFinished(60000));
    // This program's own folder, and one of an older version without a lock.
    const QString own = folderOfThisProgram();
    ASSERT_FALSE(own.isEmpty());
    writeFile(QDir(own).filePath(QStringLiteral("AudioStereo.wav")));
    const QString unlocked = app.file(QStringLiteral("1712345678_1_Intro_mov"));
    writeFile(QDir(unlocked).filePath(QStringLiteral("AudioStereo.wav")));
    EXPECT_TRUE(WorkingFolderLock::heldByAnotherProgram(running));
    EXPECT_FALSE(WorkingFolderLock::heldByAnotherProgram(crashed)) << "a crashed program holds nothing";
    EXPECT_FALSE(WorkingFolderLock::heldByAnotherProgram(own));

    AppObject::CleanupApplicationSupport(app.path());

    EXPECT_TRUE(QFileInfo::exists(QDir(running).filePath(QStringLiteral("AudioLeftMono.wav"))))
        << "the quit deleted the routed audio of a program that still runs";
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(unlocked));
    // Once that program has ended, the next clean-up takes its folder too.
    others.front()->closeWriteChannel();
    ASSERT_TRUE(others.front()->waitForFinished(60000));
    AppObject::CleanupApplicationSupport(app.path());
    EXPECT_FALSE(QFileInfo::exists(running));
}

// A program opens a project whose routed files are in a folder another
// program made: in the folder of a program that still runs, or of one that
// crashed. The quit of any other program leaves the folder alone while the
// program that uses it runs; once it has ended, the next clean-up takes
// the folder and its lock.
TEST_F(TwoProgramsOfOneUser, AFolderThatTheProjectOfARunningProgramUsesOutlivesEveryOtherQuit) {
    // Made by this program, for a track of the project both programs open.
    const QString own = folderOfThisProgram();
    ASSERT_FALSE(own.isEmpty());
    const QString ownAudio = QDir(own).filePath(QStringLiteral("AudioLeftMono.wav"));
    writeFile(ownAudio);
    // Made by a program that crashed; another program opens its project.
    const QString crashed = folderOfAnotherProgram();
    ASSERT_FALSE(crashed.isEmpty());
    others.back()->kill();
    ASSERT_TRUE(others.back()->waitForFinished(60000));
    const QString crashedAudio = QDir(crashed).filePath(QStringLiteral("AudioLeftMono.wav"));
    ASSERT_TRUE(QFileInfo::exists(crashedAudio));

    EXPECT_EQ(folderOfAnotherProgram(ownAudio), own);
    EXPECT_EQ(folderOfAnotherProgram(crashedAudio), crashed);
    EXPECT_TRUE(WorkingFolderLock::heldByAnotherProgram(own));
    EXPECT_TRUE(WorkingFolderLock::heldByAnotherProgram(crashed));

    // This program quits: its own folder stays, as does the crashed one's.
    LogLines log;
    AppObject::CleanupApplicationSupport(app.path());
    EXPECT_TRUE(QFileInfo::exists(ownAudio)) << "the quit deleted a folder another program's project uses";
    EXPECT_TRUE(QFileInfo::exists(crashedAudio))
        << "the quit deleted a folder another program's project uses";
    EXPECT_EQ(log.lines.count(QStringLiteral("Kept: another program that runs uses it")), 2);

    // Once both programs have ended, nothing is left: neither the folders nor
    // their locks.
    for (auto& other : others) {
        if (other->state() == QProcess::NotRunning)
            continue;
        other->closeWriteChannel();
        ASSERT_TRUE(other->waitForFinished(60000));
    }
    AppObject::CleanupApplicationSupport(app.path());
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_EQ(
        QDir(app.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

TEST(Cleanup, AnEmptyOrMissingFolderDeletesAndLogsNothing) {
    TempDir app;
    LogLines log;
    AppObject::CleanupApplicationSupport(app.path());
    AppObject::CleanupApplicationSupport(app.file(QStringLiteral("does-not-exist")));
    EXPECT_TRUE(log.startingWith(QStringLiteral("Deleting folder ")).isEmpty());
    EXPECT_TRUE(QFileInfo(app.path()).isDir());
}

TEST(DeleteEntireFolder, AMissingFolderIsSuccessAndALinkGoesWithoutItsTarget) {
    TempDir dir;
    EXPECT_EQ(AppObject::DeleteEntireFolder(dir.file(QStringLiteral("nothing")), false), 0);
    writeFile(dir.file(QStringLiteral("target/file.txt")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("target")), dir.file(QStringLiteral("link"))));
    EXPECT_EQ(AppObject::DeleteEntireFolder(dir.file(QStringLiteral("link")), false), 0);
    EXPECT_FALSE(QFileInfo(dir.file(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("target/file.txt"))));
}

// A file that cannot be deleted: immutable for root, in a read-only folder
// for anyone else.
class StuckFile {
public:
    explicit StuckFile(const QString& file) : mFile(file), mFolder(QFileInfo(file).absolutePath()) {
        if (geteuid() == 0)
            mImmutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), mFile}) == 0;
        else
            mReadOnly = QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~StuckFile() {
        if (mImmutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), mFile});
        if (mReadOnly)
            QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool stuck() const { return mImmutable || mReadOnly; }

private:
    QString mFile;
    QString mFolder;
    bool mImmutable = false;
    bool mReadOnly = false;
};

TEST(DeleteEntireFolder, AnUndeletableFileStopsOrIsPassedByAsAsked) {
    for (const bool continueIfErrors : {false, true}) {
        SCOPED_TRACE(continueIfErrors ? "continue" : "stop");
        TempDir dir;
        const QString root = dir.file(QStringLiteral("track"));
        // "a" sorts and is usually listed apart from the stuck folder; the
        // order of the file system decides which comes first, so only what
        // must hold either way is checked.
        writeFile(root + QStringLiteral("/loose.wav"));
        writeFile(root + QStringLiteral("/sub/stuck.wav"));
        writeFile(root + QStringLiteral("/other/free.wav"));
        StuckFile stuck(root + QStringLiteral("/sub/stuck.wav"));
        if (!stuck.stuck())
            GTEST_SKIP() << "no way to make an undeletable file here";
        const qint64 result = AppObject::DeleteEntireFolder(root, continueIfErrors);
        EXPECT_NE(result, 0);
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/stuck.wav")));
        EXPECT_TRUE(QFileInfo(root).isDir()) << "the folder itself stays";
        // Files of a folder go before its sub-folders.
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/loose.wav")));
        if (continueIfErrors) {
            EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/other"))) << "everything else went";
        }
    }
}

TEST(AppVersion, IsTheMajorAndMinorVersion) {
    const AppState saved = App();
    App().MajorVersion = 1;
    App().MinorVersion = 5;
    EXPECT_EQ(AppObject::kAppVersion(), QStringLiteral("v1.5"));
    App() = saved;
    EXPECT_EQ(AppObject::kAppVersion(), QStringLiteral("v0.82"));
}

} // namespace
