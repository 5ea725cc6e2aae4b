// Opening project files as a user finds them: rows with any stored ID, and a
// first track whose media file has gone, through the application object, the
// real main window, the Missing Media Locator and the real track editor.
#include "AppFixture.h"

#include "app/AppObject.h"
#include "app/WindowMissingMedia.h"
#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "model/Marker.h"
#include "trackeditor/WindowTrackEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace {

// Gives the first visible track editor among the top-level widgets, or null when there is none, so
// callers have to check the result. Hidden editors are passed over.
WindowTrackEditor* openTrackEditor() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<WindowTrackEditor*>(widget))
            if (editor->isVisible())
                return editor;
    return nullptr;
}

class OpeningProjectsTest : public AppFixture {
protected:
    // Editors that a test left behind are deleted here, while the fixture is still up. The loop
    // runs over the list that topLevelWidgets() returned, which deleting a widget does not change.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<WindowTrackEditor*>(widget))
                delete widget;
        AppFixture::TearDown();
    }

    // Opens `file` while a timer answers the Missing Media Locator with
    // `inLocator` when it comes up. Returns how often it came up.
    int openAnsweringTheLocator(const QString& file, const std::function<void(WindowMissingMedia*)>& inLocator) {
        int shown = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(5);
        // The locator is modal and holds up fileOpenMenu() until it is answered. The timer fires
        // inside that nested event loop, which is how the window gets its answer while the call
        // below is still running.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* locator = qobject_cast<WindowMissingMedia*>(QApplication::activeModalWidget());
            if (locator && locator->isVisible() && !locator->property("answered").toBool()) {
                // Marked before the answer is given: an answer that runs events of its own lets
                // the timer fire again, and the same window would then be counted and answered
                // twice. The mark sits on the window, so a second locator would count anew.
                locator->setProperty("answered", true);
                ++shown;
                inLocator(locator);
            } else if (locator && clock.elapsed() > 10000) {
                // The clock started before the open. A locator still up after more than 10 seconds
                // is rejected, so that the open can return and a stuck answer does not hang the
                // run.
                locator->done(QDialog::Rejected);
            }
        });
        poll.start();
        EXPECT_TRUE(AppObject::instance().fileOpenMenu(file));
        poll.stop();
        flushDeletes();
        return shown;
    }
};

// ---- marker IDs as stored ----

struct StoredIds {
    const char* name;
    // An SQL expression over ID, placed as it is after SET ID =. With "(ID - 1) * 5" the IDs 1 and
    // 2 become 0 and 5.
    const char* shift; // applied to the IDs of the two stored markers (1 and 2)
    qint64 newestId;   // the listed marker with the largest ID
};

void PrintTo(const StoredIds& c, std::ostream* out) { *out << c.name; }

class MarkerIdsTest : public OpeningProjectsTest, public ::testing::WithParamInterface<StoredIds> {};

TEST_P(MarkerIdsTest, TheProjectOpensAndListsBothMarkersWithTheLargestIdAsNewest) {
    const StoredIds& c = GetParam();
    const QString path = writeProject(QStringLiteral("Ids.vdlop"), 2);
    // Without a WHERE both markers are renumbered, and this happens in the file before the
    // application opens it.
    runSqlOnFile(path, QStringLiteral("UPDATE MARKERS SET ID = ") + QString::fromLatin1(c.shift));
    ASSERT_TRUE(AppObject::instance().fileOpenMenu(path));
    flushDeletes();

    Window1* w = Window1::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->state().LoadedTrack);
    EXPECT_EQ(w->form().ListboxMarkers->rowCount(), 2);
    const auto& markers = w->state().mMarkersToDraw;
    ASSERT_EQ(markers.size(), 2);
    // Counting instead of stopping at the first hit catches no marker being marked as well as
    // both. With the IDs -9 and -8, a search for the largest that began at 0 would mark neither.
    int newest = 0;
    for (const auto& m : markers)
        if (m->MostRecentlyAdded) {
            ++newest;
            EXPECT_EQ(m->markerUID, c.newestId);
        }
    EXPECT_EQ(newest, 1) << "exactly one marker is the newest";
}

// The shifts keep the order of the two IDs, so the second stored marker stays the newest: ID - 2
// gives -1 and 0, ID - 10 gives -9 and -8.
INSTANTIATE_TEST_SUITE_P(AnyStoredId, MarkerIdsTest,
                         ::testing::Values(StoredIds{"ZeroAndMinusOne", "ID - 2", 0},
                                           StoredIds{"BothNegative", "ID - 10", -8},
                                           StoredIds{"ZeroAndFive", "(ID - 1) * 5", 5},
                                           StoredIds{"Positive", "ID", 2}),
                         [](const ::testing::TestParamInfo<StoredIds>& info) {
                             return std::string(info.param.name);
                         });

// ---- a first track whose file has gone ----

struct LocatorAnswer {
    const char* name;
    bool searchFirst; // "Search in Folder..." in a folder without the file, then "Done"
};

void PrintTo(const LocatorAnswer& c, std::ostream* out) { *out << c.name; }

class MissingFirstTrackTest : public OpeningProjectsTest, public ::testing::WithParamInterface<LocatorAnswer> {};

TEST_P(MissingFirstTrackTest, TheTrackEditorOpensInEditModeOnThatTrackAfterTheLocator) {
    const QString path = writeProject(QStringLiteral("Gone.vdlop"), 1);
    const QString gone = QDir(home->path()).filePath(QStringLiteral("media/gone.wav"));
    // The project holds one track, so the UPDATE needs no WHERE. Nothing creates media/gone.wav,
    // and that is what brings up the locator.
    runSqlOnFile(path, QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_PRIMARY = '") + gone +
                           QStringLiteral("', TRACK_FILEPATH_PRIMARY_PROBE_DURATION = 1.0"));
    const QString empty = QDir(home->path()).filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    // Queued for the folder dialog of the search. The run that presses Done at once leaves it
    // unused.
    files.folderAnswers = {empty};

    const bool searchFirst = GetParam().searchFirst;
    const int shown = openAnsweringTheLocator(path, [searchFirst](WindowMissingMedia* locator) {
        if (!searchFirst) {
            locator->PushButton2->click();
            return;
        }
        // Connected before the search starts, because searching an empty folder may finish before
        // click() returns. Done is then pressed on the signal and not after a guessed delay.
        QObject::connect(locator, &WindowMissingMedia::searchFinished, locator->PushButton2, &QPushButton::click);
        locator->PushButton1->click();
    });
    EXPECT_EQ(shown, 1);
    if (searchFirst) {
        EXPECT_TRUE(questions.standardMessages.contains(QStringLiteral("Some media stil missing.")));
    }

    Window1* w = Window1::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->state().LoadedTrack);
    EXPECT_TRUE(messages.pro.contains(QStringLiteral("Media Files Not Found. Please Locate.")));
    EXPECT_FALSE(messages.pro.contains(QStringLiteral("The track to edit could not be read from the project.")))
        << messages.all().join(QLatin1String(" | ")).toStdString();
    WindowTrackEditor* editor = openTrackEditor();
    ASSERT_NE(editor, nullptr) << "no track editor came up";
    // The ID ties the editor to the very track that the main window loaded.
    EXPECT_EQ(editor->CurrentTrack.dbIndexID, w->state().LoadedTrack->dbIndexID);
    EXPECT_EQ(editor->CurrentTrack.trackName, QStringLiteral("Gone.vdlop"));
    EXPECT_EQ(editor->PushButton1->Caption, QStringLiteral("Save")) << "the editor is in edit mode";
}

INSTANTIATE_TEST_SUITE_P(LocatorEndings, MissingFirstTrackTest,
                         ::testing::Values(LocatorAnswer{"DoneAtOnce", false},
                                           LocatorAnswer{"SearchFindingNothingThenDone", true}),
                         [](const ::testing::TestParamInfo<LocatorAnswer>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
