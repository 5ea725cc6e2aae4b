// The transport on the real players (GStreamer) with an H.264 clip made at
// test time: playing again after the end of the media starts from the
// playhead, not from the start of the clip.
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "mainwindow/frame/Window1Form.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/Window1Fixture.h"
#include "mainwindow/transport/Window1Transport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace ModuleGlobal;

class RealPlayerTransport : public Window1Fixture {
protected:
    void SetUp() override {
        pinGStreamerBackend();
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
    }
    TempDir media;
};

TEST_F(RealPlayerTransport, PlayAfterTheEndOfTheMediaStartsFromThePlayhead) {
    const QString clip = makeH264Clip(media, QStringLiteral("clip.mp4"), 3.0);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    addTrack(QStringLiteral("Clip"), 1, clip, 3.0, 25);
    Window1* w = openWindow();
    auto* primary = qobject_cast<QtMoviePlayer*>(w->form().MoviePlayerPrimary);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isLoaded(); }, 10000)) << "the clip did not load";
    // The track load's own timers (10 ms, then 50 ms) end by showing the timeline.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->form().canvasTimeline1->isVisible(); }, 10000))
        << "the track load did not finish";
    Window1State& s = w->state();

    w->transport().UpdateMoviePosition(2.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 20000)) << "the clip did not play to its end";
    const double end = s.mPlayheadPositionInSeconds;
    EXPECT_NEAR(end, 3.0, 0.1);

    // Play at the end: the playhead is the end, so the end comes again.
    w->transport().TransportController(TransportControlPlay);
    EXPECT_NEAR(primary->position(), end, 0.05);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.mIsPlaying; }, 20000)) << "the end was not reported again";
    EXPECT_NEAR(primary->position(), end, 0.05);
    EXPECT_NEAR(s.mPlayheadPositionInSeconds, end, 0.05);

    // One second back, and play runs from there.
    w->transport().UpdateMoviePosition(end - 1.0);
    w->transport().TransportController(TransportControlPlay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return primary->mediaPlayer().playbackState() == QMediaPlayer::PlayingState; }, 20000))
        << "the Qt player never started to play";
    EXPECT_GE(primary->position(), end - 1.0);
    EXPECT_LT(primary->position(), end - 0.2);
    w->transport().TransportController(TransportControlPause);
}
