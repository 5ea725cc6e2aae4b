// The quit clean-up of the application's folder and the folder deletion.
#include "app/AppObject.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
