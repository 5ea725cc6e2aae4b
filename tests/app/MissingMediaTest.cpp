// Missing media: the check of one track, the index search, the walk of a
// folder and the Missing Media Locator window, on a temporary tree with
// clips made by ffmpeg.
#include "model/missingmedia/MissingMedia.h"
#include "app/AppObject.h"
#include "app/MissingMediaLocatorProgress.h"
#include "app/WindowMissingMedia.h"
#include "controls/ScriptedDialogs.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "model/LoadedTrackView.h"
#include "model/MediaTools.h"
#include "model/missingmedia/FolderWalk.h"
#include "model/missingmedia/MediaIndexSearch.h"
#include "model/missingmedia/MissingMediaSearchWorker.h"
#include "support/Fakes.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using MissingMedia::MissingTrackList;

class MissingMediaTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        if (MediaTools::toolPath(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffprobe is not installed";
        MediaIndexSearch::setHelpersDisabled(true);
        MediaIndexSearch::setHomeFolderOverride(root.path());
        Dialogs::set(&questions);
        MissingTrackList().clear();
        // The originals: a one-second and a two-second clip.
        one = makeClip(QStringLiteral("orig/one.wav"), 1);
        two = makeClip(QStringLiteral("orig/two.wav"), 2);
        ASSERT_MADE(one, two);
        oneDuration = Track::GetDuration(one);
        twoDuration = Track::GetDuration(two);
        ASSERT_GT(oneDuration, 0.0);
        ASSERT_NE(oneDuration, twoDuration);
    }
    void TearDown() override {
        MissingTrackList().clear();
        MediaIndexSearch::setOverride(nullptr);
        MediaIndexSearch::setHelpersDisabled(false);
        MediaIndexSearch::setHomeFolderOverride(QString());
        Dialogs::set(nullptr);
        CoreFixture::TearDown();
    }

    QString makeClip(const QString& relative, int seconds) {
        const QString path = root.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return makeWithFfmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)});
    }
    QString place(const QString& from, const QString& relative) {
        const QString path = root.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(from, path));
        return path;
    }
    // A stored track whose slots name files that do not exist (any more).
    qint64 storeTrack(const QString& name, const QString& primary, double primaryDuration,
                      const QString& secondary = QString(), double secondaryDuration = 0.0) {
        Track track;
        track.trackName = name;
        track.trackFilePrimary = primary;
        track.trackFilePrimaryProbeDuration = primaryDuration;
        track.trackFileSecondary = secondary;
        track.trackFileSecondaryProbeDuration = secondaryDuration;
        EXPECT_TRUE(track.StoreNewDBRecord());
        return track.dbIndexID;
    }
    static QString storedPath(qint64 id, const char* column = "TRACK_FILEPATH_PRIMARY") {
        return ModuleDatabase::dbaSingleStringQuery(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"), id,
                                                    QString::fromLatin1(column), QString());
    }
    QString gone(const QString& name) const { return root.file(QStringLiteral("gone/") + name); }

    TempDir root;
    ScriptedDialogs questions;
    QString one, two;
    double oneDuration = 0.0, twoDuration = 0.0;
};

TEST_F(MissingMediaTest, TheListHoldsTracksWithAMissingFileOnly) {
    const qint64 missing =
        storeTrack(QStringLiteral("Missing"), gone(QStringLiteral("one.wav")), oneDuration);
    storeTrack(QStringLiteral("Present"), one, oneDuration);
    storeTrack(QStringLiteral("EmptySecondary"), two, twoDuration, QString(), 0.0);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    ASSERT_EQ(MissingTrackList().size(), 1);
    EXPECT_EQ(MissingTrackList().first().dbIndexID, missing);
}

TEST_F(MissingMediaTest, TheManualSearchFindsAFileThreeFoldersDown) {
    const qint64 id = storeTrack(QStringLiteral("Deep"), gone(QStringLiteral("one.wav")), oneDuration);
    const QString deep = place(one, QStringLiteral("search/a/b/c/one.wav"));
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    EXPECT_EQ(MissingTrackList().first().trackFilePrimary, deep);
    EXPECT_EQ(storedPath(id), deep);
    EXPECT_TRUE(MissingMedia::noMediaMissing());
}

TEST_F(MissingMediaTest, ANameOrDurationMismatchIsNotTakenAndTheSearchGoesOn) {
    const qint64 id = storeTrack(QStringLiteral("Picky"), gone(QStringLiteral("one.wav")), oneDuration);
    place(one, QStringLiteral("search/renamed.wav")); // same duration, other name
    place(two, QStringLiteral("search/x/one.wav"));   // same name, other duration
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    EXPECT_EQ(storedPath(id), gone(QStringLiteral("one.wav")));
    EXPECT_FALSE(MissingMedia::noMediaMissing());
    const QString right = place(one, QStringLiteral("search/y/z/one.wav"));
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    EXPECT_EQ(storedPath(id), right);
}

TEST_F(MissingMediaTest, OneFileFillsTheSlotsOfTwoTracks) {
    const qint64 first = storeTrack(QStringLiteral("First"), gone(QStringLiteral("one.wav")), oneDuration);
    const qint64 second =
        storeTrack(QStringLiteral("Second"), two, twoDuration, gone(QStringLiteral("one.wav")), oneDuration);
    const QString found = place(one, QStringLiteral("search/one.wav"));
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    ASSERT_EQ(MissingTrackList().size(), 2);
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    EXPECT_EQ(storedPath(first), found);
    EXPECT_EQ(storedPath(second, "TRACK_FILEPATH_SECONDARY"), found);
    EXPECT_EQ(storedPath(second), two);
}

TEST_F(MissingMediaTest, ASymbolicLinkLoopEndsTheWalkAndTheFileIsStillFound) {
    const qint64 id = storeTrack(QStringLiteral("Loop"), gone(QStringLiteral("one.wav")), oneDuration);
    QDir().mkpath(root.file(QStringLiteral("search/inner")));
    ASSERT_TRUE(
        QFile::link(root.file(QStringLiteral("search")), root.file(QStringLiteral("search/inner/back"))));
    const QString found = place(one, QStringLiteral("search/inner/one.wav"));
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    EXPECT_EQ(storedPath(id), found);

    FolderWalk walk;
    int visited = 0;
    walk.run(root.file(QStringLiteral("search")), [&visited](const QFileInfo&) { return ++visited < 1000; });
    EXPECT_EQ(visited, 1);
    EXPECT_FALSE(walk.limitReached());
}

TEST_F(MissingMediaTest, TheWalkKeepsToItsDepthAndEntryLimits) {
    QString deep = root.file(QStringLiteral("tree"));
    for (int level = 0; level < 5; ++level)
        deep += QStringLiteral("/d");
    QDir().mkpath(deep);
    QFile file(deep + QStringLiteral("/end.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    int seen = 0;
    FolderWalk shallow(FolderWalk::Limits{3, 200000});
    shallow.run(root.file(QStringLiteral("tree")), [&seen](const QFileInfo&) { return ++seen > 0; });
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(shallow.limitReached());
    FolderWalk small(FolderWalk::Limits{32, 2});
    small.run(root.file(QStringLiteral("tree")), [&seen](const QFileInfo&) { return ++seen > 0; });
    EXPECT_TRUE(small.limitReached());
    FolderWalk enough;
    enough.run(root.file(QStringLiteral("tree")), [&seen](const QFileInfo&) { return ++seen > 0; });
    EXPECT_EQ(seen, 1);
}

TEST_F(MissingMediaTest, AStoredDurationOfZeroNeverMatches) {
    const qint64 id = storeTrack(QStringLiteral("Unprobed"), gone(QStringLiteral("noise.wav")), 0.0);
    // An unreadable file of the right name: its probe gives 0 as well.
    QDir().mkpath(root.file(QStringLiteral("search")));
    QFile junk(root.file(QStringLiteral("search/noise.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a media file at all");
    junk.close();
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("search")));
    MissingMedia::MissingMediaFolderSearchSpotlight(root.file(QStringLiteral("search")));
    EXPECT_EQ(storedPath(id), gone(QStringLiteral("noise.wav")));
}

TEST_F(MissingMediaTest, TheIndexSearchTakesTheFirstFileOfTheSameNameAndDuration) {
    const QString renamed = place(one, QStringLiteral("index/renamed.wav"));
    const QString wrongDuration = place(two, QStringLiteral("index/a/one.wav"));
    const QString right = place(one, QStringLiteral("index/b/one.wav"));
    const QString alsoRight = place(one, QStringLiteral("index/c/one.wav"));
    QFile tiny(root.file(QStringLiteral("index/d/one.wav")));
    QDir().mkpath(root.file(QStringLiteral("index/d")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write("12345");
    tiny.close();
    QStringList asked;
    MediaIndexSearch::setOverride([&](const QString& name, const QString& folder) {
        asked << name + QLatin1Char('|') + folder;
        MediaIndexSearch::Result result;
        result.method = QStringLiteral("fake");
        result.paths = {renamed, tiny.fileName(), wrongDuration, right, alsoRight};
        return result;
    });
    QStringList log;
    SystemLog::setSink([&log](const QString& line) { log << line; });
    const QString found = MissingMedia::MissingMediaLocator(gone(QStringLiteral("one.wav")), oneDuration,
                                                            root.file(QStringLiteral("index")));
    SystemLog::setSink(nullptr);
    EXPECT_EQ(found, right);
    EXPECT_EQ(asked, QStringList{QStringLiteral("one.wav|") + root.file(QStringLiteral("index"))});
    EXPECT_TRUE(log.contains(QStringLiteral("MML: testing file: ") + tiny.fileName()));
    // The five-byte file is tested, never probed.
    EXPECT_EQ(log.filter(QStringLiteral("MML: file duration: ")).size(), 2);

    MediaIndexSearch::setOverride([](const QString&, const QString&) {
        MediaIndexSearch::Result result;
        result.status = 127;
        return result;
    });
    log.clear();
    SystemLog::setSink([&log](const QString& line) { log << line; });
    EXPECT_TRUE(
        MissingMedia::MissingMediaLocator(gone(QStringLiteral("one.wav")), oneDuration, QString()).isEmpty());
    SystemLog::setSink(nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Error 127")));
}

TEST_F(MissingMediaTest, WithoutAnIndexTheSearchWalksTheFolderOrTheHomeFolder) {
    const QString inHome = place(one, QStringLiteral("music/live/one.wav"));
    EXPECT_EQ(MissingMedia::MissingMediaLocator(gone(QStringLiteral("one.wav")), oneDuration, QString()),
              inHome);
    EXPECT_TRUE(MissingMedia::MissingMediaLocator(gone(QStringLiteral("one.wav")), oneDuration,
                                                  root.file(QStringLiteral("orig/elsewhere")))
                    .isEmpty());
    EXPECT_EQ(MediaIndexSearch::locatePattern(QStringLiteral("a*b?[c]\\.wav")),
              QStringLiteral("a\\*b\\?\\[c\\]\\\\.wav"));
    EXPECT_EQ(MediaIndexSearch::mdfindArguments(QStringLiteral("my show (1) & more.wav"),
                                                QStringLiteral("/media/x y")),
              (QStringList{QStringLiteral("-onlyin"), QStringLiteral("/media/x y"), QStringLiteral("-name"),
                           QStringLiteral("my show (1) & more.wav")}));
}

TEST_F(MissingMediaTest, TheCheckOfOneTrackReportsAndOpensTheEditor) {
    class Editor : public ILoadedTrackView {
    public:
        const Track* loadedTrack() const override { return nullptr; }
        double timelineZoom() const override { return 1.0; }
        double timelineWidth() const override { return 100.0; }
        qint64 timelineScrollOffset() const override { return 0; }
        void pauseTransport() override { ++paused; }
        void openTrackEditor() override { ++opened; }
        int paused = 0, opened = 0;
    } editor;
    ModelServices::setLoadedTrackView(&editor);
    const AppState saved = App();
    App().StageCode = 0;
    QStringList log;
    SystemLog::setSink([&log](const QString& line) { log << line; });

    Track track;
    track.trackFilePrimary = one;
    track.trackFileSecondary = gone(QStringLiteral("two.wav"));
    track.trackFileTertiary = two;
    EXPECT_TRUE(MissingMedia::MissingMediaCheck(track));
    EXPECT_TRUE(log.contains(QStringLiteral("SECONDARY FILE IS MISSING")));
    EXPECT_FALSE(log.contains(QStringLiteral("PRIMARY FILE IS MISSING")));
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Media Files Not Found. Please Locate.")});
    EXPECT_EQ(editor.opened, 1);
    EXPECT_TRUE(ModuleGlobal::global_trackEditPressed);

    Track complete;
    complete.trackFilePrimary = one;
    complete.trackFileTertiary = two;
    messages.clear();
    EXPECT_FALSE(MissingMedia::MissingMediaCheck(complete));
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_EQ(editor.opened, 1);

    SystemLog::setSink(nullptr);
    App() = saved;
    ModelServices::setLoadedTrackView(nullptr);
}

TEST_F(MissingMediaTest, TheLocatorListsEachMissingFileAndTurnsItGreenWhenFound) {
    const qint64 first = storeTrack(QStringLiteral("First"), gone(QStringLiteral("one.wav")), oneDuration,
                                    gone(QStringLiteral("two.wav")), twoDuration);
    storeTrack(QStringLiteral("Second"), gone(QStringLiteral("intro.wav")), oneDuration);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    WindowMissingMedia window;
    QTableWidget* list = window.Listbox1;
    ASSERT_EQ(list->rowCount(), 3);
    const QStringList expected[] = {
        {QStringLiteral("First"), QStringLiteral("Primary"), QStringLiteral("one.wav"),
         gone(QStringLiteral("one.wav"))},
        {QStringLiteral("First"), QStringLiteral("Secondary"), QStringLiteral("two.wav"),
         gone(QStringLiteral("two.wav"))},
        {QStringLiteral("Second"), QStringLiteral("Primary"), QStringLiteral("intro.wav"),
         gone(QStringLiteral("intro.wav"))},
    };
    const QColor red(0xFF, 0, 0), green(0, 0xFF, 0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(list->item(row, column)->text(), expected[row].at(column));
            EXPECT_EQ(list->item(row, column)->foreground().color(), red);
        }
    EXPECT_EQ(list->item(0, 0)->data(Qt::UserRole).toString(), QString::number(first));
    const QStringList headers = {QStringLiteral("Track"), QStringLiteral("Media"),
                                 QStringLiteral("Missing File"), QStringLiteral("Location")};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), headers.at(column));

    // The file comes back where it was: green at the next paint, nothing written.
    place(two, QStringLiteral("gone/two.wav"));
    EXPECT_EQ(list->item(1, 2)->foreground().color(), green);
    EXPECT_EQ(list->item(0, 2)->foreground().color(), red);

    // A search that finds one of the two others.
    place(one, QStringLiteral("search/one.wav"));
    QSignalSpy finished(&window, &WindowMissingMedia::searchFinished);
    window.searchInFolder(root.file(QStringLiteral("search")));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(questions.standardMessages, QStringList{QStringLiteral("Some media stil missing.")});
    EXPECT_EQ(list->item(0, 0)->foreground().color(), green);
    EXPECT_EQ(list->item(2, 0)->foreground().color(), red);
    // A found row shows where its file was found; the row whose file came
    // back shows the place it came back to, and the missing one its old
    // place.
    const QStringList shown[] = {
        {QStringLiteral("one.wav"), root.file(QStringLiteral("search/one.wav"))},
        {QStringLiteral("two.wav"), gone(QStringLiteral("two.wav"))},
        {QStringLiteral("intro.wav"), gone(QStringLiteral("intro.wav"))},
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->item(row, 2)->text().toStdString(), shown[row].at(0).toStdString()) << "row " << row;
        EXPECT_EQ(list->item(row, 3)->text().toStdString(), shown[row].at(1).toStdString()) << "row " << row;
    }
    EXPECT_EQ(storedPath(first), root.file(QStringLiteral("search/one.wav")));
    // The complete track's waveform was drawn again and stored.
    const QByteArray picture = ModuleDatabase::dbaReturnSingleRow(QStringLiteral("TRACK_LIST"), QString(),
                                                                  QStringLiteral("ID"), first)
                                   ->blobColumn(QStringLiteral("TRACK_IMAGE_PRIMARY"));
    EXPECT_TRUE(picture.startsWith("\x89PNG"));
    EXPECT_NE(window.result(), QDialog::Accepted) << "the window stays for another search";

    // The last one, and the window is done.
    place(one, QStringLiteral("more/intro.wav"));
    window.searchInFolder(root.file(QStringLiteral("more")));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().first().toBool());
    EXPECT_EQ(questions.standardMessages.last(), QStringLiteral("All media found"));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(list->item(2, 3)->text().toStdString(),
              root.file(QStringLiteral("more/intro.wav")).toStdString());
}

TEST_F(MissingMediaTest, ACancelledFolderDialogStillSearchesAndReports) {
    storeTrack(QStringLiteral("Lost"), gone(QStringLiteral("one.wav")), oneDuration);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    QStringList asked;
    MediaIndexSearch::setOverride([&asked](const QString& name, const QString& folder) {
        asked << name + QLatin1Char('|') + folder;
        return MediaIndexSearch::Result{};
    });
    WindowMissingMedia window;
    QSignalSpy finished(&window, &WindowMissingMedia::searchFinished);
    window.searchInFolder(QString());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("one.wav|")}) << "the index everywhere";
    EXPECT_EQ(questions.standardMessages, QStringList{QStringLiteral("Some media stil missing.")});
}

TEST_F(MissingMediaTest, TheCompletionTestSkipsATrackWithoutAPrimaryFile) {
    const qint64 withPrimary =
        storeTrack(QStringLiteral("Both"), gone(QStringLiteral("one.wav")), oneDuration);
    storeTrack(QStringLiteral("OnlySecondary"), QString(), 0.0, gone(QStringLiteral("two.wav")), twoDuration);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    ASSERT_EQ(MissingTrackList().size(), 2);
    place(one, QStringLiteral("gone/one.wav"));
    place(two, QStringLiteral("gone/two.wav"));
    EXPECT_TRUE(MissingMedia::noMediaMissing());
    EXPECT_EQ(MissingMedia::completeTracksWithPrimary(), QList<qint64>{withPrimary});
    MissingTrackList().clear();
    EXPECT_TRUE(MissingMedia::noMediaMissing()) << "an empty list misses nothing";
}

} // namespace

namespace {

TEST_F(MissingMediaTest, TheColumnsShareTheListsWidthOnceTheWindowIsShown) {
    storeTrack(QStringLiteral("A track with a long name"),
               gone(QStringLiteral("a clip with a long name.wav")), oneDuration);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    WindowMissingMedia window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QCoreApplication::processEvents();
    QTableWidget* list = window.Listbox1;
    const int width = list->viewport()->width();
    ASSERT_GT(width, 800) << "the list spans the window";
    // 0.4 : 0.4 : 1 : 1, that is 1/7, 1/7, 5/14 and 5/14 of the width, and
    // together the whole width.
    const double shares[] = {1.0 / 7, 1.0 / 7, 5.0 / 14, 5.0 / 14};
    int sum = 0;
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        EXPECT_NEAR(list->columnWidth(column), shares[column] * width, 2.0);
        sum += list->columnWidth(column);
    }
    EXPECT_EQ(sum, width);

    // A wider window widens the columns with it.
    window.resize(1400, 500);
    QCoreApplication::processEvents();
    const int wider = list->viewport()->width();
    ASSERT_GT(wider, width);
    EXPECT_NEAR(list->columnWidth(3), 5.0 / 14 * wider, 2.0);
    window.hide();
}

TEST_F(MissingMediaTest, ACloseByTheProgramEndsTheLocatorAsDoneDoes) {
    // Escape leaves it up; a close by the program (Quit or Open chosen in it)
    // ends it as "Done" does.
    WindowMissingMedia window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MissingMediaTest, ARelativeStoredPathIsMissingWhereverTheProgramWasStarted) {
    // The file lies in the working folder under the stored relative name; it
    // still counts as missing, and the locator lists it as stored.
    place(one, QStringLiteral("work/one.wav"));
    struct WorkingFolder {
        QString previous = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(root.file(QStringLiteral("work"))));
    const qint64 relative = storeTrack(QStringLiteral("Relative"), QStringLiteral("one.wav"), oneDuration);
    storeTrack(QStringLiteral("Dotted"), QStringLiteral("./one.wav"), oneDuration);
    Track track;
    ASSERT_TRUE(track.LoadRecordFromDB(relative));
    EXPECT_TRUE(track.FileIsMissingPrimary());
    EXPECT_TRUE(MissingMedia::collectMissingTracks());
    EXPECT_EQ(MissingTrackList().size(), 2);
    {
        WindowMissingMedia window;
        ASSERT_EQ(window.Listbox1->rowCount(), 2);
        EXPECT_EQ(window.Listbox1->item(0, 2)->text(), QStringLiteral("one.wav"));
        EXPECT_EQ(window.Listbox1->item(0, 3)->text(), QStringLiteral("one.wav"))
            << "the place is shown as stored, not joined to the working folder";
    }
    // The locator's search puts the file found by name and duration in its
    // place, as a full path.
    place(one, QStringLiteral("found/one.wav"));
    MissingMedia::MissingMediaFolderSearchManual(root.file(QStringLiteral("found")));
    EXPECT_EQ(storedPath(relative), root.file(QStringLiteral("found/one.wav")));
}

} // namespace

namespace {

// A home folder of 50,000 files in 50 folders, none of them media, and the
// three missing clips (with decoys) placed somewhere inside it.
class MissingMediaBigHomeTest : public MissingMediaTest {
protected:
    void SetUp() override {
        MissingMediaTest::SetUp();
        if (IsSkipped())
            return;
        home = root.file(QStringLiteral("home"));
        for (int folder = 0; folder < 50; ++folder) {
            const QString dir = home + QStringLiteral("/f%1/g").arg(folder);
            ASSERT_TRUE(QDir().mkpath(dir));
            for (int file = 0; file < 1000; ++file) {
                QFile f(dir + QStringLiteral("/n%1.dat").arg(file));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        MediaIndexSearch::setHomeFolderOverride(home);
    }
    // Three tracks whose clips are gone from where they were stored.
    QList<qint64> storeThreeLostTracks() {
        return {storeTrack(QStringLiteral("A"), gone(QStringLiteral("one.wav")), oneDuration),
                storeTrack(QStringLiteral("B"), gone(QStringLiteral("two.wav")), twoDuration),
                storeTrack(QStringLiteral("C"), gone(QStringLiteral("three.wav")), oneDuration)};
    }
    // A locate on PATH that would answer only after a minute (the search
    // takes it once the helpers are enabled).
    void installSlowLocate() {
        const QString helpers = root.file(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(helpers));
        QFile locate(helpers + QStringLiteral("/plocate"));
        ASSERT_TRUE(locate.open(QIODevice::WriteOnly));
        locate.write("#!/bin/sh\nexec sleep 60\n");
        locate.close();
        ASSERT_TRUE(locate.setPermissions(locate.permissions() | QFileDevice::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(helpers) + ':' + savedPath);
    }
    void TearDown() override {
        if (!savedPath.isEmpty())
            qputenv("PATH", savedPath);
        MissingMediaTest::TearDown();
    }
    QString home;
    QByteArray savedPath;
};

TEST_F(MissingMediaBigHomeTest, TheWindowAnswersWhileOneWalkFindsAllThreeFiles) {
    const QList<qint64> ids = storeThreeLostTracks();
    // Decoys: the right name with another duration, the duration under another name.
    place(two, QStringLiteral("home/f7/one.wav"));
    place(one, QStringLiteral("home/f8/g/renamed.wav"));
    const QString foundOne = place(one, QStringLiteral("home/f12/g/deep/one.wav"));
    const QString foundTwo = place(two, QStringLiteral("home/f30/two.wav"));
    const QString foundThree = place(one, QStringLiteral("home/f44/g/three.wav"));
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    WindowMissingMedia window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The event loop turns while the files are still being looked for.
    int turnsWhileSearching = 0;
    bool searching = false;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (searching && !MissingMedia::noMediaMissing())
            ++turnsWhileSearching;
    });
    beat.start();
    QSignalSpy finished(&window, &WindowMissingMedia::searchFinished);
    searching = true;
    // No folder chosen: the index, which here is the walk of the home folder.
    window.searchInFolder(QString());
    EXPECT_TRUE(window.SearchProgress->isVisible());
    EXPECT_TRUE(window.SearchCancel->isVisible());
    EXPECT_FALSE(window.PushButton1->isEnabled());
    ASSERT_TRUE(finished.wait(120000));
    beat.stop();
    EXPECT_GT(turnsWhileSearching, 3);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(storedPath(ids[0]), foundOne);
    EXPECT_EQ(storedPath(ids[1]), foundTwo);
    EXPECT_EQ(storedPath(ids[2]), foundThree);
    EXPECT_EQ(questions.standardMessages, QStringList{QStringLiteral("All media found")});
    EXPECT_FALSE(window.SearchCancel->isVisible());
}

TEST_F(MissingMediaBigHomeTest, CancelStopsTheSearchAndReportsNothing) {
    storeThreeLostTracks(); // none of them anywhere
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    // Cancel has to stop the locate run, or the search ends by its time
    // limit and reports.
    ASSERT_NO_FATAL_FAILURE(installSlowLocate());

    const struct {
        const char* what;
        bool helpers;
        const char* busy;
    } cases[] = {{"the walk", false, "Looking through"}, {"a locate run", true, "Searching the index for"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaIndexSearch::setHelpersDisabled(!c.helpers);
        WindowMissingMedia window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy cancelled(&window, &WindowMissingMedia::searchCancelled);
        QSignalSpy finished(&window, &WindowMissingMedia::searchFinished);
        window.searchInFolder(home);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.SearchProgress->text().startsWith(QString::fromLatin1(c.busy)); }, 60000));
        window.SearchCancel->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelled.isEmpty() || !finished.isEmpty(); }, 120000));
        EXPECT_EQ(cancelled.size(), 1);
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(MissingMediaSearchWorker::running(), 0);
        EXPECT_TRUE(questions.standardMessages.isEmpty());
        EXPECT_TRUE(window.PushButton1->isEnabled());
        EXPECT_FALSE(window.SearchCancel->isVisible());
        EXPECT_FALSE(window.isSearching());
        EXPECT_EQ(window.result(), 0) << "the window stays for another search";
    }
}

TEST_F(MissingMediaBigHomeTest, ClosingTheWindowMidSearchLeavesNothingBehind) {
    storeThreeLostTracks();
    place(one, QStringLiteral("home/f49/g/one.wav"));
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    ASSERT_NO_FATAL_FAILURE(installSlowLocate());
    // "Done" and a window destroyed, while the walk runs and while a locate
    // run certainly still runs.
    const struct {
        const char* what;
        bool done;
        bool helpers;
        const char* busy;
    } cases[] = {{"Done in the walk", true, false, "Looking through"},
                 {"destroyed in the walk", false, false, "Looking through"},
                 {"Done in a locate run", true, true, "Searching the index for"},
                 {"destroyed in a locate run", false, true, "Searching the index for"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaIndexSearch::setHelpersDisabled(!c.helpers);
        auto* window = new WindowMissingMedia;
        window->show();
        window->searchInFolder(QString());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->SearchProgress->text().startsWith(QString::fromLatin1(c.busy)); }, 60000));
        if (c.helpers) {
            EXPECT_EQ(MissingMediaSearchWorker::running(), 1);
        }
        if (c.done) {
            window->PushButton2->click();
            EXPECT_EQ(window->result(), QDialog::Accepted);
        }
        delete window;
        ASSERT_TRUE(QTest::qWaitFor([] { return MissingMediaSearchWorker::running() == 0; }, 30000));
        // Whatever the worker said last reaches no one.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(questions.standardMessages.isEmpty());
}

// The search a track load makes for its own moved file: off the GUI thread,
// with a window that says what it does once it takes a moment, and Cancel.
TEST_F(MissingMediaBigHomeTest, TheLoadsOwnSearchLetsTheProgramAnswerAndFindsTheFile) {
    MediaIndexSearch::setHelpersDisabled(true);
    const QString found = place(one, QStringLiteral("home/f49/g/one.wav"));
    int turnsWhileSearching = 0;
    bool searching = true;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (searching)
            ++turnsWhileSearching;
    });
    beat.start();
    EXPECT_EQ(MissingMediaLocatorProgress::locate(nullptr, gone(QStringLiteral("one.wav")), oneDuration),
              found);
    searching = false;
    EXPECT_GT(turnsWhileSearching, 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MissingMediaBigHomeTest, CancelInTheLoadsOwnSearchEndsItWithNothingFound) {
    place(one, QStringLiteral("home/f49/g/one.wav"));
    // The index answers only after a minute; the walk never comes.
    ASSERT_NO_FATAL_FAILURE(installSlowLocate());
    MediaIndexSearch::setHelpersDisabled(false);
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The search's window (not modal: the wait holds input back itself).
        QProgressDialog* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
                window = dialog;
        if (window == nullptr || !window->labelText().startsWith("Searching the index for"))
            return;
        seen = window->labelText();
        poll.stop();
        QPushButton* cancel = window->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    poll.start();
    EXPECT_TRUE(
        MissingMediaLocatorProgress::locate(nullptr, gone(QStringLiteral("one.wav")), oneDuration).isEmpty());
    EXPECT_TRUE(seen.contains(QStringLiteral("one.wav"))) << seen.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

namespace {

// Home folders that begin with bulky folders, each holding more entries
// than the walk may see: hidden ones, and visible ones whose names come
// before the others. A walk that takes home in name order stops in them.
class MissingMediaSearchOrderTest : public MissingMediaTest {
protected:
    void SetUp() override {
        MissingMediaTest::SetUp();
        if (IsSkipped())
            return;
        savedHome = qgetenv("HOME");
    }
    void TearDown() override {
        qputenv("HOME", savedHome);
        ModuleGlobal::globalDbFile.clear();
        MediaIndexSearch::setWalkEntryLimit(0);
        MissingMediaTest::TearDown();
    }
    // `folders` folders named prefix0, prefix1, ..., each of `files` empty files.
    static void bulk(const QString& home, const QString& prefix, int folders, int files) {
        for (int folder = 0; folder < folders; ++folder) {
            const QString dir = home + QStringLiteral("/%1%2").arg(prefix).arg(folder);
            ASSERT_TRUE(QDir().mkpath(dir));
            // Plain system calls: a realistic home holds a few hundred
            // thousand of these.
            const QByteArray base = QFile::encodeName(dir) + "/n";
            for (int file = 0; file < files; ++file) {
                const int fd =
                    ::open((base + QByteArray::number(file)).constData(), O_WRONLY | O_CREAT, 0644);
                ASSERT_GE(fd, 0);
                ::close(fd);
            }
        }
    }
    // Takes away what bulk() made, faster than a removal that lists it.
    static void unbulk(const QString& home, const QString& prefix, int folders, int files) {
        for (int folder = 0; folder < folders; ++folder) {
            const QByteArray dir = QFile::encodeName(home + QStringLiteral("/%1%2").arg(prefix).arg(folder));
            for (int file = 0; file < files; ++file)
                ::unlink((dir + "/n" + QByteArray::number(file)).constData());
            ::rmdir(dir.constData());
        }
    }
    static void touch(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Searches of home are searches of this home from now on, as a user's
    // would be: its own media folders included.
    static void becomeHome(const QString& home) {
        qputenv("HOME", QFile::encodeName(home));
        MediaIndexSearch::setHomeFolderOverride(home);
    }
    static qint64 entriesBelow(const QString& folder) {
        qint64 entries = 0;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++entries;
        }
        return entries;
    }
    QByteArray savedHome;
};

TEST_F(MissingMediaSearchOrderTest, TheWalkLooksWhereAMovedFileMostLikelyIsBeforeTheBoundEndsIt) {
    constexpr qint64 kBound = 40;
    // Bulky folders: visible ones too, or hidden ones only, or none and a
    // bound of exactly home's entries, which is enough only when no entry
    // is seen twice.
    enum Bulk { Both, Hidden, ExactBound };
    const struct {
        const char* what;
        // Below the case's home: the open project file, a file that keeps a
        // folder there, the stored place, where the file is now, and the
        // folder chosen (none: home).
        const char* project;
        const char* kept;
        const char* stored;
        const char* now;
        const char* chosen;
        Bulk bulk;
        bool found;
        // A line of the desktop's user-folders file; none: the usual names.
        const char* userFolders = nullptr;
    } cases[] = {
        {"the project's folder", "work/show/show.vdlop", nullptr, "lost/one.wav", "work/show/audio/one.wav",
         nullptr, Both, true},
        {"the nearest existing folder of the stored place", nullptr, nullptr, "Shows/2023/spring/one.wav",
         "Shows/2023/cues/one.wav", nullptr, Both, true},
        {"the folder above the stored place's folder", nullptr, "Shows/2023/notes.txt", "Shows/2023/one.wav",
         "Shows/2024/one.wav", nullptr, Both, true},
        {"the music folder", nullptr, nullptr, "lost/one.wav", "Music/live/one.wav", nullptr, Both, true},
        {"the videos folder", nullptr, nullptr, "lost/one.wav", "Videos/one.wav", nullptr, Both, true},
        {"the desktop", nullptr, nullptr, "lost/one.wav", "Desktop/one.wav", nullptr, Both, true},
        {"the documents folder", nullptr, nullptr, "lost/one.wav", "Documents/show/one.wav", nullptr, Both,
         true},
        {"the music folder the user-folders file names", nullptr, nullptr, "lost/one.wav",
         "Musik/live/one.wav", nullptr, Both, true, "XDG_MUSIC_DIR=\"$HOME/Musik\""},
        {"a plain folder before the hidden ones", nullptr, nullptr, "lost/one.wav", "Shows/one.wav", nullptr,
         Hidden, true},
        // The project's folder, the stored place's folders and the music
        // folder lie in one another and in home; the file lies in a hidden
        // folder, walked last.
        {"no folder is walked twice", "Shows/A/show.vdlop", "Music/live/notes.txt", "Shows/A/B/gone/one.wav",
         ".local/share/one.wav", nullptr, ExactBound, true},
        {"a chosen folder keeps the walk inside it", "elsewhere/show.vdlop", nullptr, "elsewhere/x/one.wav",
         "elsewhere/one.wav", "chosen", Hidden, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString home = root.file(QStringLiteral("home%1").arg(++n));
        const QString in = home + QLatin1Char('/');
        if (c.bulk == ExactBound) {
            ASSERT_NO_FATAL_FAILURE(bulk(home, QStringLiteral("src"), 2, 10));
            ASSERT_NO_FATAL_FAILURE(touch(in + QStringLiteral("Shows/A/B/notes.txt")));
        } else {
            ASSERT_NO_FATAL_FAILURE(bulk(home, QStringLiteral(".cache"), 2, kBound + 1));
        }
        if (c.bulk == Both) {
            ASSERT_NO_FATAL_FAILURE(bulk(home, QStringLiteral("Archive"), 2, kBound + 1));
        }
        if (c.kept) {
            ASSERT_NO_FATAL_FAILURE(touch(in + QString::fromLatin1(c.kept)));
        }
        if (c.project) {
            ASSERT_NO_FATAL_FAILURE(touch(in + QString::fromLatin1(c.project)));
            ModuleGlobal::globalDbFile = in + QString::fromLatin1(c.project);
        } else {
            ModuleGlobal::globalDbFile.clear();
        }
        if (c.chosen) {
            ASSERT_TRUE(QDir().mkpath(in + QString::fromLatin1(c.chosen)));
        }
        const QString now = place(one, QStringLiteral("home%1/").arg(n) + QString::fromLatin1(c.now));
        becomeHome(home);
        // Qt's test mode reads no user-folders file: this case reads it as
        // the program does.
        struct UserFolders {
            QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
            bool read = false;
            ~UserFolders() {
                if (!read)
                    return;
                QStandardPaths::setTestModeEnabled(true);
                if (configHome.isEmpty())
                    qunsetenv("XDG_CONFIG_HOME");
                else
                    qputenv("XDG_CONFIG_HOME", configHome);
            }
        } userFolders;
        if (c.userFolders) {
            QFile file(in + QStringLiteral(".config/user-dirs.dirs"));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(c.userFolders) + '\n');
            file.close();
            userFolders.read = true;
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(in + QStringLiteral(".config")));
            QStandardPaths::setTestModeEnabled(false);
        }
        MediaIndexSearch::setWalkEntryLimit(c.bulk == ExactBound ? entriesBelow(home) : kBound);
        const QString found =
            MissingMedia::MissingMediaLocator(in + QString::fromLatin1(c.stored), oneDuration,
                                              c.chosen ? in + QString::fromLatin1(c.chosen) : QString());
        EXPECT_EQ(found.toStdString(), c.found ? now.toStdString() : std::string());
    }
}

// The real bound on a home of realistic size: a cache of more entries than
// the bound, and three moved files in the user's videos folder, in a plain
// folder of home and beside their stored place.
TEST_F(MissingMediaSearchOrderTest, AHomeWhoseCacheFillsTheBoundStillGivesUpItsMedia) {
    const QString home = root.file(QStringLiteral("home"));
    QElapsedTimer made;
    made.start();
    struct Cache {
        QString home;
        ~Cache() { unbulk(home, QStringLiteral(".cache/c"), 201, 1000); }
    } cache{home};
    ASSERT_NO_FATAL_FAILURE(bulk(home, QStringLiteral(".cache/c"), 201, 1000));
    const qint64 makeMs = made.elapsed();
    ASSERT_NO_FATAL_FAILURE(touch(home + QStringLiteral("/Work/2023/notes.txt")));
    const qint64 a = storeTrack(QStringLiteral("A"), home + QStringLiteral("/Film/one.wav"), oneDuration);
    const qint64 b = storeTrack(QStringLiteral("B"), home + QStringLiteral("/Old/two.wav"), twoDuration);
    const qint64 c =
        storeTrack(QStringLiteral("C"), home + QStringLiteral("/Work/2023/gone/three.wav"), oneDuration);
    const QString foundA = place(one, QStringLiteral("home/Videos/show/one.wav"));
    const QString foundB = place(two, QStringLiteral("home/Shows/two.wav"));
    const QString foundC = place(one, QStringLiteral("home/Work/2023/cues/three.wav"));
    becomeHome(home);
    ASSERT_TRUE(MissingMedia::collectMissingTracks());
    QStringList warnings;
    SystemLog::setSink([&warnings](const QString& line) {
        if (line.contains(QStringLiteral("stopped after")))
            warnings << line;
    });
    QElapsedTimer searched;
    searched.start();
    MissingMedia::MissingMediaFolderSearchSpotlight(QString());
    const qint64 searchMs = searched.elapsed();
    SystemLog::setSink(nullptr);
    EXPECT_EQ(storedPath(a).toStdString(), foundA.toStdString());
    EXPECT_EQ(storedPath(b).toStdString(), foundB.toStdString());
    EXPECT_EQ(storedPath(c).toStdString(), foundC.toStdString());
    // The bound still holds: the rest of the cache is never seen.
    EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(),
              (QStringLiteral("The search of ") + home + QStringLiteral(" stopped after 200000 entries"))
                  .toStdString());
    std::printf("a cache of 201,000 files made in %lld ms, home searched in %lld ms\n",
                static_cast<long long>(makeMs), static_cast<long long>(searchMs));
}

} // namespace
