// Double-clicks on the track list made by the X server itself (xdotool), so
// that the events arrive exactly as a hand's clicks do. Runs under xvfb-run;
// skipped when there is no X server or no xdotool.
#include "mainwindow/tracks/TracksFixture.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

using namespace ModuleGlobal;

class TrackListRealClicks : public TracksFixture {
protected:
    void SetUp() override {
        TracksFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }

    // Two clicks of the left button on the row, `delayMs` apart, and the
    // events handled until `settleMs` after the second click.
    void doubleClickRow(int row, int delayMs, int settleMs = 800) {
        lbSourceList* list = window->form().lbSources;
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        const QPoint at = list->viewport()->mapToGlobal(cell.center());
        QProcess hand;
        hand.start(xdotool, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                             QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("1")});
        ASSERT_TRUE(hand.waitForStarted(5000));
        // Keep the event loop running while the clicks happen.
        QDeadlineTimer clicked(10000);
        while (hand.state() != QProcess::NotRunning && !clicked.hasExpired())
            QTest::qWait(10);
        ASSERT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().constData();
        QTest::qWait(settleMs);
    }

    QString xdotool;
};

TEST_F(TrackListRealClicks, ADoubleClickAtAnyPaceInsideTheDesktopsIntervalEditsTheRow) {
    addMediaTrack("A", 1, mediaFile("a.mov"));
    const qint64 b = addMediaTrack("B", 2, mediaFile("b.mov"));
    openWindow();
    window->raise();
    window->activateWindow();
    // From a quick flick to the pace of an unhurried hand.
    for (const int delayMs : {60, 150, 250, 300, 350}) {
        SCOPED_TRACE(delayMs);
        if (delayMs >= QGuiApplication::styleHints()->mouseDoubleClickInterval())
            continue;
        opener.openings.clear();
        window->transport().TransportController(TransportControlPlay);
        doubleClickRow(1, delayMs);
        EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, b);
        EXPECT_FALSE(window->state().mIsPlaying);
        EXPECT_EQ(opener.openings, QList<bool>({true}));
        // The next pair must not be taken as a continuation of this one.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    }
}

TEST_F(TrackListRealClicks, TwoClicksSlowerThanTheDesktopsIntervalOnlyLoadTheRow) {
    const qint64 a = addMediaTrack("A", 1, mediaFile("a.mov"));
    addMediaTrack("B", 2, mediaFile("b.mov"));
    openWindow();
    doubleClickRow(0, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 300);
    EXPECT_EQ(window->state().mCurrentTrack_DB_IndexID, a);
    EXPECT_TRUE(opener.openings.isEmpty());
}
