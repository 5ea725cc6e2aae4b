// Which player is heard and how loud, the volume slider, and the rate
// slider with its label and reset button.
#include "controls/IconMute.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/transport/TransportFixture.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Track.h"

#include <QFileInfo>
#include <QSlider>

using namespace ModuleGlobal;

// Only native stereo leaves the sound to the primary player. Each of the other settings silences
// it and hands the master volume to the primary-left player, which then holds the file made for
// that setting.
TEST_F(TransportFixture, AudioSettingChoosesTheRoutedFileAndTheAudiblePlayer) {
    Window1* w = openWithTrack();
    Track& track = *state().LoadedTrack;
    track.trackAudioLeftMono = mediaFile("left-mono.wav");
    track.trackAudioRightMono = mediaFile("right-mono.wav");
    track.trackAudioLeft = mediaFile("left.wav");
    track.trackAudioRight = mediaFile("right.wav");
    gMasterVolume = 200.7; // players take whole numbers, cut toward zero
    state().mPlayheadPositionInSeconds = 12.0;
    const struct {
        TrackAudioSettings setting;
        const char* routedFile; // what the primary-left player holds afterwards
        int primaryVolume, routedVolume;
    } cases[] = {
        {TrackAudioSettingNativeStereo, "silence.wav", 200, 0},
        {TrackAudioSettingLeftMono, "left-mono.wav", 0, 200},
        {TrackAudioSettingRightMono, "right-mono.wav", 0, 200},
        {TrackAudioSettingLeftSolo, "left.wav", 0, 200},
        {TrackAudioSettingRightSolo, "right.wav", 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Each pass starts from the placeholder again, so the file found afterwards was put there
        // by this pass's setting and not left by the one before.
        primaryLeft()->open("/media/silence.wav", 60.0); // the placeholder of a track load
        track.trackAudioSetting = c.setting;
        w->transport().UpdateAudioFromSetting();
        EXPECT_EQ(QFileInfo(primaryLeft()->file()).fileName(), c.routedFile);
        // The playhead set above. The player has to be sent there even when its file has just been
        // opened, or the routed sound would start away from the picture.
        EXPECT_EQ(primaryLeft()->requestedPosition, 12.0);
        EXPECT_EQ(primary()->volume(), c.primaryVolume);
        EXPECT_EQ(primaryLeft()->volume(), c.routedVolume);
        // The secondary and tertiary players stay silent under every setting in the table, native
        // stereo included.
        EXPECT_EQ(secondary()->volume(), 0);
        EXPECT_EQ(tertiary()->volume(), 0);
    }
}

TEST_F(TransportFixture, RoutedSettingWithoutItsFileKeepsThePlaceholderAndMutesThePrimary) {
    Window1* w = openWithTrack();
    Track& track = *state().LoadedTrack;
    track.trackAudioSetting = TrackAudioSettingLeftMono;
    gMasterVolume = 128.0;
    // A path never set and a path with no file behind it must be treated alike.
    for (const QString& routed : {QString(), media.file("not-made-yet.wav")}) {
        SCOPED_TRACE(routed.toStdString());
        track.trackAudioLeftMono = routed;
        primaryLeft()->open("/media/silence.wav", 60.0);
        w->transport().UpdateAudioFromSetting();
        EXPECT_EQ(primaryLeft()->file(), "/media/silence.wav");
        EXPECT_EQ(primary()->volume(), 0);
        // The volumes follow the setting, not the presence of the file: the primary is muted and
        // the placeholder gets the full 128, so nothing is heard until the file exists.
        EXPECT_EQ(primaryLeft()->volume(), 128);
    }
}

TEST_F(TransportFixture, VolumeSliderSetsTheMasterVolumeLive) {
    openWithTrack();
    QSlider* slider = form().VolumeSlider;
    // Moving the slider is enough; the test makes no call to UpdateAudioFromSetting, so the
    // slider's own handler has to reach the players.
    slider->setValue(90);
    EXPECT_EQ(gMasterVolume, 90.0);
    EXPECT_EQ(primary()->volume(), 90);
    EXPECT_EQ(primaryLeft()->volume(), 0);
    // Slider values reach the player unscaled: 255 arrives as 255 and is not a percentage.
    slider->setValue(255);
    EXPECT_EQ(primary()->volume(), 255);
}

TEST_F(TransportFixture, VolumeSliderWithoutATrackOnlyKeepsTheVolume) {
    openWindow();
    // Opening the window may itself call the players; the log is emptied so that the check below
    // sees only what the slider caused.
    clearLogs();
    form().VolumeSlider->setValue(77);
    EXPECT_EQ(gMasterVolume, 77.0);
    EXPECT_TRUE(primary()->calls.isEmpty());
}

// The slider holds the rate times 100 and settles on steps of 50, with 25 as the lowest value
// tested. Around 1x the catch is wider than plain rounding: 129 lies nearer to 150 but goes to
// 100, and 81 goes there too, while 80 already drops to 50. A tie such as 175 goes down to 150.
TEST_F(TransportFixture, RateSliderSnapsShowsTheRateAndOffersTheReset) {
    openWithTrack();
    QSlider* slider = form().RateCtrlSlider;
    const QColor red(0xD5, 0x2F, 0x3F);
    const QColor grey(0x80, 0x80, 0x80);
    const struct {
        int value;
        int shown;
        double rate;
        const char* label;
        bool reset;
    } cases[] = {
        {175, 150, 1.5, "1.5x", true}, {100, 100, 1.0, "1x", false}, {25, 25, 0.25, "0.25x", true},
        {400, 400, 4.0, "4x", true},   {129, 100, 1.0, "1x", false}, {230, 250, 2.5, "2.5x", true},
        {81, 100, 1.0, "1x", false},   {80, 50, 0.5, "0.5x", true},  {381, 400, 4.0, "4x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // QSlider reports only real changes. Each row's value differs from the one the row before
        // settled on, so the handler runs again; keep that in mind when adding or reordering rows.
        slider->setValue(c.value);
        // The snapped value is written back to the slider, so the thumb stands where the rate is.
        EXPECT_EQ(slider->value(), c.shown);
        EXPECT_EQ(state().mRate, c.rate);
        EXPECT_EQ(form().RateCtrlLabel->text(), c.label);
        EXPECT_EQ(form().RateCtrlLabel->palette().color(QPalette::WindowText), c.reset ? red : grey);
        EXPECT_EQ(!form().RateCtrlReset->isHidden(), c.reset);
        EXPECT_FALSE(form().RateCtrlReset->mHighlight);
    }
}

// Steps up go by 0.5, but steps down go by 1 and end at 0.25, because each step starts from the
// snapped value and its result is snapped again.
TEST_F(TransportFixture, RateSliderStepsFromTheSnappedRate) {
    openWithTrack();
    QSlider* slider = form().RateCtrlSlider;
    slider->setValue(100);
    QList<double> rates;
    for (int i = 0; i < 6; ++i) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        rates << state().mRate;
    }
    EXPECT_EQ(rates, QList<double>({1.5, 2, 2.5, 3, 3.5, 4}));
    rates.clear();
    for (int i = 0; i < 4; ++i) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
        rates << state().mRate;
    }
    EXPECT_EQ(rates, QList<double>({3, 2, 1, 0.25}));
}

TEST_F(TransportFixture, RateChangeWhilePausedWaitsForTheNextPlay) {
    Window1* w = openWithTrack();
    // This decides which players hold a movie: the primary and primary-left do, the other two do
    // not. The last check depends on that difference.
    primaryLeft()->open("/media/silence.wav", 60.0);
    secondary()->close();
    tertiary()->close();
    clearLogs();
    form().RateCtrlSlider->setValue(200);
    // The log is shared by the players, so this shows that none of them was told the rate while
    // paused.
    for (const QString& call : std::as_const(log))
        EXPECT_FALSE(call.contains("setRate")) << call.toStdString();
    w->transport().TransportController(TransportControlPlay);
    EXPECT_EQ(primary()->rate(), 2.0);
    EXPECT_EQ(primaryLeft()->rate(), 2.0);
    // While playing a change reaches every player that holds a movie.
    clearLogs();
    form().RateCtrlSlider->setValue(50);
    // The whole list is compared, so the closed players must be absent and the primary must come
    // first.
    EXPECT_EQ(log.filter("setRate"), QStringList({"primary:setRate(0.5)", "primaryLeft:setRate(0.5)"}));
}

TEST_F(TransportFixture, ResetButtonSetsTheRateBackToOne) {
    openWithTrack();
    form().RateCtrlSlider->setValue(300);
    ASSERT_FALSE(form().RateCtrlReset->isHidden());
    // The signal is emitted directly, without a mouse. The checks below show that the reset moves
    // the slider as well as the rate, which brings the label to 1x and hides the button again.
    emit form().RateCtrlReset->Pressed();
    EXPECT_EQ(form().RateCtrlSlider->value(), 100);
    EXPECT_EQ(state().mRate, 1.0);
    EXPECT_EQ(form().RateCtrlLabel->text(), "1x");
    EXPECT_TRUE(form().RateCtrlReset->isHidden());
}
