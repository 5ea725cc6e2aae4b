// Where the console folder tree goes for a chosen folder.
#include "export/writer/ExportDestination.h"
#include "export/writer/ExportFailure.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Settles which plug-ins folder belongs to a folder the user chose. ExportDestination::plan works
// the path out from the text and a volume-root check passed in by the caller, so the table below
// needs no mounted volumes. ExportDestination::prepare works on real folders in a temporary
// directory: it reuses what exists, creates the rest, returns the final path and throws
// ExportFailure for a folder it cannot use.
TEST(FolderTree, PluginsFolderForAChosenFolder) {
    // "/Volumes/STICK" and "/Volumes/gma2" stand for mounted volumes.
    const auto isVolumeRoot = [](const QString& f) {
        // A volume root ends the climb to a parent folder: for "/Volumes/dot2/shows" the tree goes
        // inside the dot2 volume, not beside it in "/Volumes".
        return f == "/" || f == "/Volumes/STICK" || f == "/Volumes/gma2" || f == "/Volumes/dot2";
    };
    struct Case {
        const char* chosen;
        const char* plugins;
    };
    // A chosen gma2 folder keeps its own spelling while "plugins" is written in lower case. Inside
    // dot2 the tree goes to a gma2 folder next to it. A folder below plugins, such as "old",
    // counts as an ordinary folder and gets a new tree of its own.
    const Case cases[] = {
        {"/Volumes/STICK", "/Volumes/STICK/gma2/plugins"},
        {"/Volumes/STICK/gma2", "/Volumes/STICK/gma2/plugins"},
        {"/Volumes/STICK/GMA2", "/Volumes/STICK/GMA2/plugins"},
        {"/Volumes/STICK/gma2/importexport", "/Volumes/STICK/gma2/plugins"},
        {"/Volumes/STICK/gma2/plugins", "/Volumes/STICK/gma2/plugins"},
        {"/Volumes/STICK/Gma2/Plugins/", "/Volumes/STICK/Gma2/plugins"},
        {"/Volumes/STICK/dot2", "/Volumes/STICK/gma2/plugins"},
        {"/Volumes/STICK/DOT2/shows", "/Volumes/STICK/gma2/plugins"},
        {"/home/x/Desktop/Show", "/home/x/Desktop/Show/gma2/plugins"},
        {"/Volumes/STICK/gma2/plugins/old", "/Volumes/STICK/gma2/plugins/old/gma2/plugins"},
        {"/Volumes/gma2", "/Volumes/gma2/plugins"},
        {"/Volumes/gma2/plugins", "/Volumes/gma2/plugins"},
        {"/Volumes/dot2/shows", "/Volumes/dot2/gma2/plugins"},
        {"/", "/gma2/plugins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(ExportDestination::plan(QString::fromLatin1(c.chosen), isVolumeRoot).pluginsFolder,
                  QString::fromLatin1(c.plugins));
    }
}

TEST(FolderTree, PrepareCreatesOnlyWhatIsMissing) {
    TempDir dir;
    const QString show = dir.file("Show");
    ASSERT_TRUE(QDir().mkdir(show));
    EXPECT_EQ(ExportDestination::prepare(show), show + "/gma2/plugins");
    EXPECT_TRUE(QFileInfo(show + "/gma2/plugins").isDir());
    // Run again, and from inside the console folder: the same folder, nothing new.
    EXPECT_EQ(ExportDestination::prepare(show), show + "/gma2/plugins");
    ASSERT_TRUE(QDir().mkdir(show + "/gma2/importexport"));
    EXPECT_EQ(ExportDestination::prepare(show + "/gma2/importexport"), show + "/gma2/plugins");
    // Exactly one entry shows that the call from inside importexport climbed to the existing tree
    // and did not nest a second one.
    EXPECT_EQ(QDir(show).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"gma2"});
    EXPECT_EQ(QDir(show + "/gma2").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"importexport", "plugins"}));
}

TEST(FolderTree, ExistingConsoleFoldersAreFoundInAnyLetterCase) {
    TempDir dir;
    const QString show = dir.file("Show");
    ASSERT_TRUE(QDir().mkpath(show + "/GMA2/Plugins"));
    // The path comes back with the spelling found on disk, so no second folder in another letter
    // case appears next to it.
    EXPECT_EQ(ExportDestination::prepare(show), show + "/GMA2/Plugins");
    ASSERT_TRUE(QDir().mkpath(dir.file("Stick/dot2/shows")));
    ASSERT_TRUE(QDir().mkpath(dir.file("Stick/Gma2")));
    // Gma2 exists beside dot2 and is reused; just the missing plugins folder is added to it.
    EXPECT_EQ(ExportDestination::prepare(dir.file("Stick/dot2/shows")), dir.file("Stick/Gma2/plugins"));
    // Sorting by name is case-sensitive here, so the capital G comes before the small d.
    EXPECT_EQ(QDir(dir.file("Stick")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Gma2", "dot2"}));
}

TEST(FolderTree, UnusableFoldersFail) {
    TempDir dir;
    // A file where the console folder belongs.
    const QString blocked = dir.file("Blocked");
    ASSERT_TRUE(QDir().mkdir(blocked));
    QFile file(blocked + "/gma2");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(ExportDestination::prepare(blocked), ExportFailure);
    // The chosen folder itself must already exist; prepare creates the tree below it but not the
    // folder.
    EXPECT_THROW(ExportDestination::prepare(dir.file("missing")), ExportFailure);
    EXPECT_THROW(ExportDestination::prepare("relative/folder"), ExportFailure);
    EXPECT_THROW(ExportDestination::prepare(QString()), ExportFailure);
}

} // namespace
