// Errors in a stream while the transport plays, on the real players
// (GStreamer) in the window. Qt's GStreamer player reports such an error
// (qtdemux's "Internal data stream error" comes as a format error) and then
// the media as invalid; those two reports are given to a player's Qt player
// here, as the backend gives them. A player that opens its file again goes
// on in step with the clock, showing no picture of its reload; a primary
// player that gives up stops the transport, with one message.
#include "controls/IconTransportPlayPause.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/VideoFrameView.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/RealPlayers.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace ModuleGlobal;

namespace {
void breakStream(QtMoviePlayer* player) {
    auto& qt = const_cast<QMediaPlayer&>(player->mediaPlayer());
    emit qt.errorOccurred(QMediaPlayer::FormatError, QStringLiteral("Internal data stream error."));
    emit qt.mediaStatusChanged(QMediaPlayer::InvalidMedia);
}

// The middle of a picture is mostly of the colour.
bool isRed(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}
bool isBlue(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}
} // namespace

class RealPlayerRecovery : public Window1Fixture {
protected:
    void SetUp() override {
        pinGStreamerBackend();
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    bool trackShown() const {
        const QtMoviePlayer* primary = realPlayer(window->form().MoviePlayerPrimary);
        return primary && primary->isLoaded() && window->form().canvasTimeline1->isVisible();
    }
    TempDir media;
};

// The secondary film is red for its first second and blue after; it runs
// 0.5 s ahead of the primary one. Its stream breaks at 3 s: while it opens
// the file again the view keeps its last (blue) picture, not the start of
// the reload, and once loaded it goes on where the clock has got to.
TEST_F(RealPlayerRecovery, APlayerOpenedAgainWhilePlayingGoesOnInStepWithTheClock) {
    constexpr double kSeconds = 10.0;
    const QString film = makeH264Clip(media, QStringLiteral("film.mp4"), kSeconds);
    const QString redThenBlue =
        makeWithFfmpeg(media, QStringLiteral("redblue.mp4"),
                       {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                        "color=c=blue:s=320x240:r=25:d=9", "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0",
                        "-c:v", "libx264", "-g", "250", "-pix_fmt", "yuv420p"});
    if (film.isEmpty() || redThenBlue.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    const qint64 id = addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    ASSERT_TRUE(
        ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, "
                                                    "TRACK_FILE_SECONDARY_OFFSET = ? WHERE ID = ?"),
                                     {redThenBlue, 0.5, id}));
    Window1* w = openWindow();
    Window1Form& f = w->form();
    Window1State& s = w->state();
    QtMoviePlayer* primary = realPlayer(f.MoviePlayerPrimary);
    QtMoviePlayer* second = realPlayer(f.MoviePlayerSecondary);
    ASSERT_TRUE(primary && second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown() && second->isLoaded(); }, 30000))
        << "the track did not load";
    auto* view = qobject_cast<VideoFrameView*>(second->view());
    ASSERT_TRUE(view);
    bool redShown = false;
    bool blueShown = false;
    QObject::connect(view, &VideoFrameView::pictureShown, view, [&] {
        redShown = redShown || isRed(view->picture());
        blueShown = blueShown || isBlue(view->picture());
    });

    w->transport().UpdateMoviePosition(2.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return runsSettled(primary) && runsSettled(second) && primary->position() > 3.0 && blueShown; },
        30000))
        << "the track did not play";
    redShown = false;
    breakStream(second);
    const double brokenAt = primary->position();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return second->isLoaded() && runsSettled(primary) && runsSettled(second) &&
                   primary->position() > brokenAt + 0.6 &&
                   primary->position() > s.mPlayheadPositionInSeconds - 0.1;
        },
        30000))
        << "the players did not play on";
    ASSERT_TRUE(s.mIsPlaying);
    const double p = primary->position();
    EXPECT_NEAR(second->position() - p, 0.5, 0.04) << "primary at " << p;
    EXPECT_FALSE(redShown) << "the start of the file opened again was shown";
    w->transport().TransportController(TransportControlPause);
}

// The primary player's file goes away and its stream breaks while the
// players wait to start together after a seek: it cannot open the file
// again and gives up. The transport stops, shows the play triangle, and the
// user is told once.
TEST_F(RealPlayerRecovery, APrimaryPlayerThatGivesUpWhileStartingStopsTheTransport) {
    constexpr double kSeconds = 8.0;
    const QString film = makeH264Clip(media, QStringLiteral("film.mp4"), kSeconds);
    if (film.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    addTrack(QStringLiteral("Film"), 1, film, kSeconds, 25);
    Window1* w = openWindow();
    Window1State& s = w->state();
    QtMoviePlayer* primary = realPlayer(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trackShown() && primary->isSettled(); }, 30000))
        << "the track did not load";
    w->transport().UpdateMoviePosition(5.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_FALSE(primary->isSettled()) << "the start does not wait";
    ASSERT_TRUE(QFile::rename(film, film + QStringLiteral(".gone")));
    breakStream(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.pro.isEmpty(); }, 30000)) << "the user was not told";
    EXPECT_FALSE(primary->hasMovie());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 10000)) << "the transport still plays";
    EXPECT_TRUE(w->form().IconTransportPlayPause1->DrawPlaySymbol) << "the button shows the pause bars";
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.pro.size(), 1) << messages.pro.join(QLatin1Char('\n')).toStdString();
}
