// Double-clicks on the track list, and a click on a slider followed by a
// key, made by the X server itself (xdotool), so that the events arrive
// exactly as a hand's do. Runs under xvfb-run;
// skipped when there is no X server or no xdotool.
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

using namespace ModuleGlobal;

namespace {

// Counts the button releases that reach a widget: once the second one has
// been handled, so have both clicks and everything they started.
class ReleaseCounter : public QObject {
public:
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TrackListRealClicks : public TracksFixture {
protected:
    void SetUp() override {
        TracksFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
        // A desktop interval well apart from every pace the tests click at,
        // so that a busy machine delaying a click cannot move a pair across it.
        desktopInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(kInterval);
    }
    void TearDown() override {
        if (desktopInterval > 0)
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(desktopInterval);
        TracksFixture::TearDown();
    }

    // Two clicks of the left button on the row, `delayMs` apart, and the
    // events handled until both clicks have reached the list.
    void doubleClickRow(int row, int delayMs) {
        lbSourceList* list = window->form().lbSources;
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        const QPoint at = list->viewport()->mapToGlobal(cell.center());
        ReleaseCounter counter;
        list->viewport()->installEventFilter(&counter);
        ASSERT_NO_FATAL_FAILURE(hand({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                      QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                      QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("1")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.releases >= 2; }, 30000))
            << "only " << counter.releases << " of the two clicks reached the list";
    }

    // Runs xdotool with the event loop running meanwhile.
    void hand(const QStringList& arguments) {
        QProcess hand;
        hand.start(xdotool, arguments);
        ASSERT_TRUE(hand.waitForStarted(30000)) << "xdotool did not start";
        const QDeadlineTimer done(60000);
        while (hand.state() != QProcess::NotRunning && !done.hasExpired())
            QTest::qWait(10);
        ASSERT_EQ(hand.state(), QProcess::NotRunning) << "xdotool did not end";
        ASSERT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().constData();
    }

    static constexpr int kInterval = 1000;
    QString xdotool;
    int desktopInterval = 0;
};

TEST_F(TrackListRealClicks, ADoubleClickAtAnyPaceInsideTheDesktopsIntervalEditsTheRow) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    openWindow();
    window->raise();
    window->activateWindow();
    // From a quick flick to the pace of an unhurried hand; each pace with a
    // quick track load and with one slower than the double-click test's
    // limit, which runs between the clicks' handling and must not count.
    const struct {
        int delayMs;
        int loadMs;
    } cases[] = {{60, 0}, {150, 0}, {250, 0}, {300, 0}, {350, 0}, {60, 400}, {150, 400}, {300, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delayMs << " ms apart, loads of " << c.loadMs << " ms");
        opener.openings.clear();
        window->transport().TransportController(TransportControlPlay);
        primary()->openTakesMs = c.loadMs;
        doubleClickRow(1, c.delayMs);
        primary()->openTakesMs = 0;
        EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, b);
        EXPECT_FALSE(window->state().mIsPlaying);
        EXPECT_EQ(opener.openings, QList<bool>({true}));
        // The next pair must not be taken as a continuation of this one; a
        // busy machine only makes the gap longer.
        QTest::qWait(kInterval + 100);
    }
}

TEST_F(TrackListRealClicks, TwoClicksSlowerThanTheDesktopsIntervalOnlyLoadTheRow) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    openWindow();
    doubleClickRow(0, kInterval + 1000);
    EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, a);
    EXPECT_TRUE(opener.openings.isEmpty());
}

TEST_F(TrackListRealClicks, AfterTheMouseHasUsedASliderTheArrowsStepThePlayhead) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    openWindow();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, 30000)) << "the window is not active";
    Window1Form& f = window->form();
    for (QSlider* slider : {f.RateCtrlSlider, f.VolumeSlider}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        ASSERT_TRUE(slider->isVisible());
        window->transport().UpdateMoviePosition(30.0);
        // A click beside the thumb moves the slider a page.
        const int before = slider->value();
        const QPoint at = slider->mapToGlobal(pageUpPoint(slider));
        ASSERT_NO_FATAL_FAILURE(hand({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                     QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return slider->value() != before; }, 30000)) << "the click missed";
        const int clicked = slider->value();
        const double playhead = window->state().mPlayheadPositionInSeconds;
        ASSERT_NO_FATAL_FAILURE(hand({QStringLiteral("key"), QStringLiteral("Left")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->state().mPlayheadPositionInSeconds < playhead; }, 30000))
            << "Left did not step the playhead back";
        EXPECT_EQ(slider->value(), clicked) << "Left moved the slider";
        EXPECT_FALSE(slider->hasFocus());
    }
}
