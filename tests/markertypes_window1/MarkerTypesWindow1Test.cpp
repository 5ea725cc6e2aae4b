// The marker-type windows and the marker sync on the real main window.
#include "mainwindow/support/Window1Fixture.h"

#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/lbMarkerSettingsList.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/SyncProblems.h"
#include "markertypes/window1/MarkerTypesWindow1.h"
#include "model/MarkerType.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <functional>

// Installs the marker-type windows before each test and removes them afterwards. The tests drive
// the sync by hand through tick() instead of waiting for a real timer.
class MarkerTypesWindow1Test : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        MarkerTypesWindow1::install();
        // forgetAll() is static, so what it clears belongs to no single fixture. Without it, a
        // problem remembered from an earlier test could still count as known here.
        SyncProblems::forgetAll();
    }
    void TearDown() override {
        // The settings window is a child of the main window, as the parentWidget() check below
        // shows. Deleting it first takes it out of its parent's list of children, so
        // destroyWindow() does not meet it again.
        if (auto* settings = WindowSettings01MarkerTypes::existing())
            delete settings;
        MarkerTypesWindow1::uninstall();
        destroyWindow();
        Window1Fixture::TearDown();
    }
    TempDir temp;

    // Adds a marker type row that takes part in the sync and returns its id. In these tests mode 1
    // writes the type's markers to path and mode 2 reads markers from it.
    qint64 addSyncType(const QString& name, qint64 mode, const QString& path) {
        DatabaseRow type;
        type.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 8);
        type.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
        type.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), mode);
        type.setTextColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), path);
        // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), type));
        return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
    }
    // One tick of the sync timer and the pass it starts.
    bool tick(Window1* w) {
        // Firing the timer only queues a pass. The next line runs it on the spot, and its result
        // says whether there was one to run.
        w->form().SyncMarkersTimer->fire();
        return w->form().SyncMarkersThread->runQueuedPass();
    }
};

// Messages that, while one is up, let the test do what the event loop of a
// real dialog would.
class MessagesWhileShown : public IUserMessages {
public:
    void messageDialog(const QString& text) override { standardMessageBox(text); }
    void messageBoxPro(const QString& text) override { standardMessageBox(text); }
    void standardMessageBox(const QString& text) override {
        // The text is noted before the callback runs, so a message raised from inside the callback
        // is listed after the one that is still up.
        shown << text;
        // An empty std::function throws when it is called, so a test may leave whileShown unset.
        if (whileShown)
            whileShown();
    }
    QStringList shown;
    std::function<void()> whileShown;
};

TEST_F(MarkerTypesWindow1Test, TheSyncTimerRunsTheBroadcast) {
    const qint64 track = addTrack(QStringLiteral("Intro"), 1, QStringLiteral("/media/intro.wav"), 60.0);
    const QString out = temp.file(QStringLiteral("Out.xml"));
    DatabaseRow type;
    type.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 8);
    type.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), QStringLiteral("Out"));
    type.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), 1);
    type.setTextColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), out);
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), type));
    const qint64 outId = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
    DatabaseRow marker;
    marker.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    marker.setDoubleColumn(QStringLiteral("POSITION"), 2.5);
    marker.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), outId);
    marker.setTextColumn(QStringLiteral("NOTE"), QStringLiteral("cue 1"));
    ASSERT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), marker));

    // The type and its marker are already stored when the window opens, so the first pass has
    // something to write.
    Window1* w = openWindow();
    w->form().SyncMarkersTimer->fire();
    ASSERT_TRUE(w->form().SyncMarkersThread->runQueuedPass());
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(out, content, error)) << error.toStdString();
    // The size is asserted because the next lines index element 0.
    ASSERT_EQ(content.markers.size(), 1);
    EXPECT_EQ(content.markers[0].label, QStringLiteral("cue 1"));
    EXPECT_EQ(content.markers[0].trackName, QStringLiteral("Intro"));
}

TEST_F(MarkerTypesWindow1Test, HidingATypeInTheSettingsWindowTakesItOffTheButtonBar) {
    Window1* w = openWindow();
    w->form().lbMarkerTypes1->DrawLozenges();
    // The visible types as the bar and the timeline's lanes show them.
    const auto& visible = w->state().mMarkerTypesToDraw;
    // visible is a reference into the window's state, so the count and the first id are copied now
    // and compared with the live list after the click.
    const int before = static_cast<int>(visible.size());
    ASSERT_GT(before, 0);
    const qint64 first = visible.first()->dbIndexID;

    MarkerTypesWindow1::openSettingsWindow();
    WindowSettings01MarkerTypes* settings = WindowSettings01MarkerTypes::existing();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->parentWidget(), w);
    lbMarkerSettingsList* list = settings->lbMarkerSettings1;
    // Rows are found by the type id in their tag, not by their place in the list; -1 stays if no
    // row carries it.
    int row = -1;
    for (int r = 0; r < list->RowCount(); ++r)
        if (list->RowTag(r).toLongLong() == first)
            row = r;
    ASSERT_GE(row, 0);
    const QPoint at = list->cellRect(row, 1).center();
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(at),    QPointF(list->viewport()->mapToGlobal(at)),
                      Qt::LeftButton,           Qt::LeftButton, Qt::NoModifier};
    // cellRect() gives viewport coordinates, so the press goes to the viewport. sendEvent()
    // returns after the handler has run, so the list can be checked at once.
    QApplication::sendEvent(list->viewport(), &press);

    EXPECT_EQ(visible.size(), before - 1);
    for (const auto& type : visible)
        EXPECT_NE(type->dbIndexID, first);

    settings->close();
    EXPECT_FALSE(w->state().mWindowMarkerSettingsIsOpen);
}

TEST_F(MarkerTypesWindow1Test, TheMarkerListIsRebuiltOnlyWhenAPassChangedMarkers) {
    const qint64 track = addTrack(QStringLiteral("Intro"), 1, QStringLiteral("/media/intro.wav"), 60.0);
    (void)track;
    addSyncType(QStringLiteral("Out"), 1, temp.file(QStringLiteral("Out.xml")));
    Window1* w = openWindow();
    int rebuilds = 0;
    // Passing w as the context ends the connection when the window goes.
    QObject::connect(w->form().SyncMarkersThread, &PassThread::UserInterfaceUpdate, w,
                     [&rebuilds](const QList<QVariantMap>&) { ++rebuilds; });
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(tick(w));
    EXPECT_EQ(rebuilds, 0) << "nothing changed, nothing to rebuild";

    const QString in = temp.file(QStringLiteral("In.xml"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The marker names its type and its track by text, so both names must match stored rows: "In"
    // is added below and "Intro" above.
    file.write(R"(<Vardelos><Markers>
        <Marker MarkerTypeName="In" TrackName="Intro" Position="1" Label="x"/></Markers></Vardelos>)");
    // Closing flushes the text to disk before the pass reads it.
    file.close();
    addSyncType(QStringLiteral("In"), 2, in);
    ASSERT_TRUE(tick(w));
    EXPECT_EQ(rebuilds, 1);
    // The file is unchanged, so reading it again must not count as a change; the count stays at 1.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(tick(w));
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(MarkerTypesWindow1Test, AProblemShownDoesNotHoldUpTheNextPasses) {
    addTrack(QStringLiteral("Intro"), 1, QStringLiteral("/media/intro.wav"), 60.0);
    const QString notes = temp.file(QStringLiteral("notes.xml"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A well-formed file whose root is not the Vardelos element used above. The broadcast must
    // refuse it and report the problem.
    file.write("<Document/>");
    file.close();
    addSyncType(QStringLiteral("Out"), 1, notes);
    Window1* w = openWindow();
    MessagesWhileShown shownMessages;
    Services::setUserMessages(&shownMessages);
    // Starts as true so that the check at the end fails if the callback never runs.
    bool passRunningWhileShown = true;
    int passesWhileShown = 0;
    shownMessages.whileShown = [&] {
        passRunningWhileShown = w->form().SyncMarkersThread->isRunning();
        // The timer goes on ticking while the message is up.
        for (int n = 0; n < 2; ++n)
            passesWhileShown += tick(w) ? 1 : 0;
    };
    ASSERT_TRUE(tick(w));
    // Delivers the events the pass has posted, as an event loop would.
    QCoreApplication::sendPostedEvents();
    // Puts the fixture's messages back before shownMessages goes out of scope, or the services
    // would keep a pointer to a dead local.
    Services::setUserMessages(&messages);
    // Three passes met the same bad file, one from the test and two from the callback, yet it is
    // reported once.
    ASSERT_EQ(shownMessages.shown.size(), 1);
    EXPECT_TRUE(shownMessages.shown[0].contains(QStringLiteral("could not be broadcast")));
    EXPECT_FALSE(passRunningWhileShown);
    EXPECT_EQ(passesWhileShown, 2);
}
