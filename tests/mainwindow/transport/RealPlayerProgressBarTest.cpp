// A jump with the progress bar, on the real players: the bar's pixels give
// times between frames, and the player shows the frame that holds the place
// it is asked for while the clock rounds to the nearest frame. Paused after
// the jump, the picture comes to the frame the clock names (before, it
// stayed one frame off for good), and a marker placed then takes that frame
// too.
#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "core/global/ModuleGlobal.h"
#include "controls/IconTCClock.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

using namespace ModuleGlobal;

namespace {

struct FilmAtFormat {
    int fps;
    qint64 frameFormat;
};

void PrintTo(const FilmAtFormat& c, std::ostream* out) {
    *out << c.fps << " fps film at frame format " << c.frameFormat;
}

class RealPlayerProgressBar : public Window1Fixture, public ::testing::WithParamInterface<FilmAtFormat> {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    TempDir media;
};

// The time the clock's text names, at the frame format; -1 when it is not
// a clock's text.
double clockSeconds(const QString& text, qint64 format) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)[:.](\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return -1.0;
    return HHMMSSFFToSeconds(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                             m.captured(4).toLongLong(), format);
}

TEST_P(RealPlayerProgressBar, AJumpWithTheBarShowsTheFrameTheClockNames) {
    constexpr double kSeconds = 8.0;
    const FilmAtFormat c = GetParam();
    const QString clip =
        makeNumberedFramesClip(media, QStringLiteral("frames.mp4"), kSeconds, c.fps, QStringList{"-bf", "0"});
    ASSERT_MADE(clip);
    addTrack(QStringLiteral("Numbers"), 1, clip, kSeconds, c.frameFormat);
    Window1* w = openWindow();
    Window1State& s = w->state();
    Window1Form& f = w->form();
    MoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsItsFile(primary); }, 20000)) << "the clip did not load";
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.canvasTimeline1->isVisible(); }, 20000))
        << "the track load did not finish";
    UITrackProgressBar* bar = f.UITrackProgressBar1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->mDurationSeconds > kSeconds - 0.5; }, 20000))
        << "the bar was not fed the clip's length";
    // Markers are placed without asking for a label.
    ASSERT_TRUE(mPreferences);
    mPreferences->pLabelMarkersAtCreation = false;
    const double fps = c.fps;
    const auto filmFrameAt = [fps](double seconds) { return static_cast<qint64>(std::floor(seconds * fps + 1e-6)); };

    // Pixels where the frame holding the time under the pixel is not the
    // frame holding the clock's rounded time: there the picture and the
    // clock parted. Spread over the bar.
    QList<int> pixels;
    for (int from : {3, bar->width() / 4, bar->width() / 2, bar->width() * 3 / 4}) {
        for (int x = from; x < bar->width(); ++x) {
            const double t = x * bar->cSecondsPerPixel();
            if (filmFrameAt(t) != filmFrameAt(RoundToFrame(t, c.frameFormat))) {
                pixels << x;
                break;
            }
        }
    }
    ASSERT_EQ(pixels.size(), 4);

    const qint64 markersBefore = ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant());
    for (const int x : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << " (" << x * bar->cSecondsPerPixel() << " s)");
        // A drag a few pixels along the bar, as a hand makes it.
        const QPoint at(x, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x > 3 ? x - 3 : x + 3, at.y()));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_FALSE(s.mIsPlaying);

        // The clock catches up with the player within its ticks.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return f.IconTCClock1->Timecode == w->transport().PlayheadDisplay(primary->position()); }, 20000));
        const QString clock = f.IconTCClock1->Timecode;
        const qint64 clockFrame = filmFrameAt(clockSeconds(clock, c.frameFormat));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return standsSettled(primary) && numberOfPicture(shownPicture(primary)) == clockFrame;
            },
            20000))
            << "the clock reads " << clock.toStdString() << ", frame " << clockFrame << "; the picture shows "
            << numberOfPicture(shownPicture(primary));
        // A marker placed now goes to the frame on screen.
        const qint64 firstType = s.dCurrentMarkerTypes2.value(QStringLiteral("0"), -1);
        ASSERT_GT(firstType, 0) << "no marker type on the bar";
        w->markers().LozengeButtonAction(firstType);
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral("SELECT POSITION FROM MARKERS ORDER BY ID DESC LIMIT 1"), {});
        ASSERT_TRUE(rows && !rows->afterLastRow()) << "no marker was placed";
        EXPECT_EQ(filmFrameAt(rows->doubleColumn(QStringLiteral("POSITION"))), clockFrame);
    }
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant()),
              markersBefore + pixels.size());
}

INSTANTIATE_TEST_SUITE_P(Films, RealPlayerProgressBar,
                         ::testing::Values(FilmAtFormat{25, 25}, FilmAtFormat{30, 24}, FilmAtFormat{24, 30}),
                         [](const auto& info) {
                             return "At" + std::to_string(info.param.fps) + "FpsFormat" +
                                    std::to_string(info.param.frameFormat);
                         });

} // namespace
