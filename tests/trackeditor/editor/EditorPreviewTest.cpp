// The preview on players with a virtual clock: the transport, the late
// start of the offset players, the audio routing and the volumes, and the
// offsets and frame rate.
#include "EditorFixture.h"

#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "controls/IconTransportPlayPause.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/timeline/UITrackProgressBar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

namespace {

// Asks for the widget's own hidden flag. isVisible() would also be false whenever a parent window
// is not on screen.
bool shown(const QWidget* w) {
    return !w->isHidden();
}

// Sends only the key press, directly to the given widget, so keyboard focus plays no part.
void space(QWidget* w) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(w, &down);
}

} // namespace

// An editor whose three slots hold files of the given lengths, laid out, on
// fake players; the routed files exist so that no routing runs a program.
class EditorPreview : public EditorFixture {
protected:
    // Offsets and paths are written to the track before the players are laid out, not typed into
    // the entries. The files on disk are empty; the lengths of 100, 80 and 90 seconds come from
    // opening the fake players by hand.
    WindowTrackEditor* openWithMedia(double secondaryOffset = 0.0, double tertiaryOffset = 0.0) {
        WindowTrackEditor* editor = openAdd();
        Track& t = editor->CurrentTrack;
        t.trackFilePrimary = touch(QStringLiteral("primary.mov"));
        t.trackFileSecondary = touch(QStringLiteral("secondary.mov"));
        t.trackFileTertiary = touch(QStringLiteral("tertiary.mov"));
        t.trackFileSecondaryOffset = secondaryOffset;
        t.trackFileTertiaryOffset = tertiaryOffset;
        // Each setting gets a file of its own, routed1.wav to routed4.wav, so a test can tell from
        // the loaded file which setting was routed.
        for (int s = 1; s <= 4; ++s) {
            const auto setting = static_cast<ModuleGlobal::TrackAudioSettings>(s);
            t.routedAudioFile(setting) = touch(QStringLiteral("routed%1.wav").arg(s));
        }
        const struct {
            MoviePlayerRole role;
            QString file;
            double duration;
        } media[] = {{MoviePlayerRole::Primary, t.trackFilePrimary, 100.0},
                     {MoviePlayerRole::Secondary, t.trackFileSecondary, 80.0},
                     {MoviePlayerRole::Tertiary, t.trackFileTertiary, 90.0}};
        for (const auto& m : media)
            player(m.role)->open(m.file, m.duration);
        for (int slot : {1, 2, 3})
            editor->MoviePlayerVisability(editor->playerOfSlot(slot), true,
                                          slot == 1   ? t.trackFilePrimary
                                          : slot == 2 ? t.trackFileSecondary
                                                      : t.trackFileTertiary);
        return editor;
    }
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The path is returned whether or not that worked.
    QString touch(const QString& name) {
        const QString path = temp.file(name);
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
    FakeMoviePlayer* p1() const { return player(MoviePlayerRole::Primary); }
    // A second player for the primary slot: it follows the primary's position and is the one heard
    // when routed audio is chosen.
    FakeMoviePlayer* p1Left() const { return player(MoviePlayerRole::PrimaryLeft); }
    FakeMoviePlayer* p2() const { return player(MoviePlayerRole::Secondary); }
    FakeMoviePlayer* p3() const { return player(MoviePlayerRole::Tertiary); }

    TempDir temp;
};

TEST_F(EditorPreview, SkipsLineUpAllPlayersAndKeepThePlayingFlag) {
    // Each offset is added to the primary's position: at 0 the secondary is asked for 4 and the
    // tertiary for -3.
    WindowTrackEditor* editor = openWithMedia(4.0, -3.0);
    editor->TransportController(ModuleGlobal::TransportControlPlay);
    editor->TransportController(ModuleGlobal::TransportControlSkipToStart);
    EXPECT_TRUE(editor->mIsPlaying);
    for (FakeMoviePlayer* p : {p1(), p1Left(), p2(), p3()})
        EXPECT_FALSE(p->isPlaying());
    EXPECT_DOUBLE_EQ(p1()->position(), 0.0);
    // The requested position is checked because it may lie outside the movie, as with -3 here or
    // 104 in an 80 second file further down.
    EXPECT_DOUBLE_EQ(p2()->requestedPosition, 4.0);
    EXPECT_DOUBLE_EQ(p3()->requestedPosition, -3.0);
    EXPECT_TRUE(editor->IconTransportPlayPause1->DrawPlaySymbol);

    editor->TransportController(ModuleGlobal::TransportControlSkipToEnd);
    EXPECT_DOUBLE_EQ(p1()->position(), 100.0);
    // At the primary's end the sums are 100 + 4 = 104 and 100 - 3 = 97. The end is the primary's,
    // whatever the lengths of the others.
    EXPECT_DOUBLE_EQ(p2()->requestedPosition, 104.0);
    EXPECT_DOUBLE_EQ(p3()->requestedPosition, 97.0);
    EXPECT_DOUBLE_EQ(p1Left()->requestedPosition, 100.0);

    // Still "playing" after the skip, so space pauses first.
    space(editor);
    EXPECT_FALSE(editor->mIsPlaying);
    EXPECT_FALSE(p1()->isPlaying());
    space(editor);
    EXPECT_TRUE(editor->mIsPlaying);
}

TEST_F(EditorPreview, PlayPauseButtonFollowsItsSymbol) {
    WindowTrackEditor* editor = openWithMedia();
    EXPECT_TRUE(editor->IconTransportPlayPause1->DrawPlaySymbol);
    // Started before the press, and read after the second one, so the measured time covers the
    // whole stretch of playing and can serve as an upper bound.
    QElapsedTimer sincePlay;
    sincePlay.start();
    mouseDown(editor->IconTransportPlayPause1);
    EXPECT_TRUE(editor->mIsPlaying);
    EXPECT_FALSE(editor->IconTransportPlayPause1->DrawPlaySymbol);
    EXPECT_FALSE(editor->IconTransportPlayPause1->mHighlight);
    p1()->advance(2.5);
    mouseDown(editor->IconTransportPlayPause1);
    const double ranFor = sincePlay.nsecsElapsed() / 1e9;
    EXPECT_FALSE(editor->mIsPlaying);
    // The preview's clock runs in real time from the play, moved on 2.5 s
    // on the way: the pause stands where it came to, however long a busy
    // machine took between the clicks.
    EXPECT_GE(editor->mPositionInSeconds, 2.5 - 1e-6);
    // If 0.3 s passed between the clicks, the pause may stand anywhere from 2.5 to 2.8. The small
    // tolerance takes up rounding.
    EXPECT_LE(editor->mPositionInSeconds, 2.5 + ranFor + 1e-6);
    EXPECT_DOUBLE_EQ(p1Left()->requestedPosition, editor->mPositionInSeconds);
}

TEST_F(EditorPreview, DraggingTheBarMovesThePreview) {
    WindowTrackEditor* editor = openWithMedia(1.0, -1.0);
    // The bar's signal is emitted directly, without mouse events. The secondary lands on 10 + 1 =
    // 11 and the tertiary on 10 - 1 = 9.
    emit editor->UITrackProgressBar1->BarWasDragged(10.0);
    EXPECT_DOUBLE_EQ(p1()->position(), 10.0);
    EXPECT_DOUBLE_EQ(p1Left()->requestedPosition, 10.0);
    EXPECT_DOUBLE_EQ(p2()->position(), 11.0);
    EXPECT_DOUBLE_EQ(p3()->position(), 9.0);
    for (FakeMoviePlayer* p : {p1(), p1Left(), p2(), p3()})
        EXPECT_FALSE(p->isPlaying());
    // The 20 ms feed shows the new place.
    EXPECT_TRUE(
        QTest::qWaitFor([editor] { return editor->UITrackProgressBar1->mPositionSeconds == 10.0; }, 10000));
    // The bar's length is the primary's 100 seconds.
    EXPECT_DOUBLE_EQ(editor->UITrackProgressBar1->mDurationSeconds, 100.0);
}

TEST_F(EditorPreview, RoutingTogglesChooseSettingStripeAndTheAudiblePlayer) {
    // Set before the editor opens, since the slider takes its value from it. The slider holds
    // whole numbers and shows 127, but merely opening the editor must not write that back over
    // 127.9.
    ModuleGlobal::gMasterVolume = 127.9;
    WindowTrackEditor* editor = openWithMedia();
    EXPECT_EQ(editor->VolumeSlider->value(), 127);
    EXPECT_EQ(ModuleGlobal::gMasterVolume, 127.9);
    const Track& t = editor->CurrentTrack;
    // The steps build on each other: each press starts from the state the previous row left. That
    // is why "right" occurs twice, first switching over from left and later turning itself off,
    // which brings native stereo back.
    const struct {
        const char* press;
        ModuleGlobal::TrackAudioSettings setting;
        ModuleGlobal::LTCStripes stripe;
        bool monoShown;
        bool monoOn;
        int monoTop;
    } walk[] = {
        {"left", ModuleGlobal::TrackAudioSettingLeftSolo, ModuleGlobal::LTCStripeIsRight, true, false, 149},
        {"mono", ModuleGlobal::TrackAudioSettingLeftMono, ModuleGlobal::LTCStripeIsRight, true, true, 149},
        {"right", ModuleGlobal::TrackAudioSettingRightMono, ModuleGlobal::LTCStripeIsLeft, true, true, 182},
        {"mono", ModuleGlobal::TrackAudioSettingRightSolo, ModuleGlobal::LTCStripeIsLeft, true, false, 182},
        {"right", ModuleGlobal::TrackAudioSettingNativeStereo, ModuleGlobal::LTCStripeNone, false, false, -1},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(step.press);
        const QString press = QString::fromLatin1(step.press);
        mouseDown(press == "left"    ? editor->IconSoloPrimaryLeft
                  : press == "right" ? editor->IconSoloPrimaryRight
                                     : editor->IconMono);
        EXPECT_EQ(t.trackAudioSetting, step.setting);
        EXPECT_EQ(t.ltcStripe, step.stripe);
        EXPECT_EQ(shown(editor->IconMono), step.monoShown);
        EXPECT_EQ(editor->IconMono->mHighlight, step.monoOn);
        // The toggle's place matters only while it is shown, beside the solo toggle that is on;
        // the -1 of the last row is never compared.
        if (step.monoShown) {
            EXPECT_EQ(editor->IconMono->y(), step.monoTop);
        }
        // Never both solo toggles on.
        EXPECT_FALSE(editor->IconSoloPrimaryLeft->mHighlight && editor->IconSoloPrimaryRight->mHighlight);
        // Exactly one player is heard at a time: the primary itself in native stereo, otherwise
        // the one with the routed file. The other players stay at 0 throughout.
        const bool native = step.setting == ModuleGlobal::TrackAudioSettingNativeStereo;
        EXPECT_EQ(p1()->volume(), native ? 127 : 0);
        EXPECT_EQ(p1Left()->volume(), native ? 0 : 127);
        EXPECT_EQ(p2()->volume(), 0);
        EXPECT_EQ(p3()->volume(), 0);
        if (!native) {
            EXPECT_EQ(p1Left()->file(), t.routedAudioFile(step.setting));
        }
        // The routed file already exists, so nothing may be left running after the press.
        EXPECT_FALSE(editor->isBusy());
    }
    // The hidden player keeps its movie when stereo is chosen again.
    EXPECT_EQ(p1Left()->file(), t.routedAudioFile(ModuleGlobal::TrackAudioSettingRightSolo));

    // The walk ended in native stereo, so the primary is the audible player and must take the new
    // volume at once.
    editor->VolumeSlider->setValue(200);
    EXPECT_EQ(ModuleGlobal::gMasterVolume, 200.0);
    EXPECT_EQ(p1()->volume(), 200);
}

TEST_F(EditorPreview, SignButtonsCarryTheSignOfTheOffsets) {
    WindowTrackEditor* editor = openWithMedia();
    Track& t = editor->CurrentTrack;
    ContainerTimecodeEntry* entry = editor->ContainerTimecodeEntry2;
    IconGenericButton* sign = editor->OffsetPlusMinusSecondary;
    EXPECT_EQ(sign->Caption, "+");
    // At 0 the press only flips the caption; the next entry takes the sign.
    click(sign);
    EXPECT_EQ(sign->Caption, "-");
    EXPECT_EQ(t.trackFileSecondaryOffset, 0.0);
    // 2.5 s at 30 frames is 2 seconds and 0.5 × 30 = 15 frames. The boxes show the size only; the
    // "-" on the button makes the stored offset -2.5.
    entry->SetValueFromSeconds(2.5, 30);
    EXPECT_EQ(entry->TextFieldSS->text(), "02");
    EXPECT_EQ(entry->TextFieldFF->text(), "15");
    EXPECT_DOUBLE_EQ(t.trackFileSecondaryOffset, -2.5);
    // With an offset other than 0 the press also turns the stored value round, from -2.5 to 2.5,
    // and leaves the digits alone.
    click(sign);
    EXPECT_EQ(sign->Caption, "+");
    EXPECT_DOUBLE_EQ(t.trackFileSecondaryOffset, 2.5);
    EXPECT_EQ(entry->TextFieldFF->text(), "15");
    click(editor->OffsetPlusMinusTertiary);
    // Typing into a single box is enough to update the track, and the sign pressed beforehand
    // applies: 3 seconds become -3.
    editor->ContainerTimecodeEntry3->TextFieldSS->setText(QStringLiteral("03"));
    EXPECT_DOUBLE_EQ(t.trackFileTertiaryOffset, -3.0);
}

TEST_F(EditorPreview, AFrameRateChangeKeepsTheOffsetExact) {
    // Neither offset is a whole number of frames. At 30, 1.2345 s is 37.035 frames, so a trip
    // through the displayed text would come back as about 1.2333, and 0.0105 s, under a third of a
    // frame, would vanish.
    WindowTrackEditor* editor = openWithMedia(-1.2345, 0.0105);
    Track& t = editor->CurrentTrack;
    // The entry and the track are given the same start value, so a later difference can only come
    // from the format change.
    t.tcOffset = editor->ContainerTimecodeEntry1->SetValueFromSeconds(10.5, 30);
    click(editor->OffsetPlusMinusSecondary);
    // Pairs a row of the popup with the rate it selects; 1000 stands for milliseconds. The rates
    // go up and down, so an error that builds up from one change to the next would show.
    const struct {
        int row;
        qint64 rate;
    } rows[] = {{2, 25}, {0, 1000}, {3, 24}, {1, 30}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        editor->PopupMenuFrameRate->setCurrentIndex(r.row);
        EXPECT_EQ(t.tcFrameRate, r.rate);
        EXPECT_EQ(t.tcOffset, 10.5);
        EXPECT_EQ(editor->ContainerTimecodeEntry1->mFrameFormat, r.rate);
        // The last box shows the offset's frames (or milliseconds) at the format.
        const QString text = ModuleGlobal::secondsToHHMMSSFF(10.5, r.rate);
        EXPECT_EQ(editor->ContainerTimecodeEntry1->TextFieldFF->text(),
                  text.mid(text.lastIndexOf(QRegularExpression("[:.]")) + 1));
        // The secondary and tertiary offsets go along, exact and with their signs.
        EXPECT_EQ(t.trackFileSecondaryOffset, -1.2345);
        EXPECT_EQ(t.trackFileTertiaryOffset, 0.0105);
        EXPECT_EQ(editor->OffsetPlusMinusSecondary->Caption, "-");
        for (ContainerTimecodeEntry* entry : {editor->ContainerTimecodeEntry2, editor->ContainerTimecodeEntry3}) {
            EXPECT_EQ(entry->mFrameFormat, r.rate);
            // The entries show offsets without their sign, so the expected text is made from
            // 1.2345 although the track holds -1.2345.
            const double shown = entry == editor->ContainerTimecodeEntry2 ? 1.2345 : 0.0105;
            const QString slotText = ModuleGlobal::secondsToHHMMSSFF(shown, r.rate);
            EXPECT_EQ(entry->TextFieldFF->text(), slotText.mid(slotText.lastIndexOf(QRegularExpression("[:.]")) + 1));
        }
    }
}

// A secondary offset typed on a 25 fps track is read at 25 fps, stored as
// typed and shown back as typed; so is a tertiary one, whatever format its
// entry had before the track's format changed.
TEST_F(EditorPreview, SlotOffsetsAreTypedAndShownAtTheTracksFrameRate) {
    WindowTrackEditor* editor = openWithMedia();
    Track& t = editor->CurrentTrack;
    editor->PopupMenuFrameRate->setCurrentIndex(2);
    ASSERT_EQ(t.tcFrameRate, 25);
    ContainerTimecodeEntry* secondary = editor->ContainerTimecodeEntry2;
    secondary->TextFieldSS->setText(QStringLiteral("02"));
    secondary->TextFieldFF->setText(QStringLiteral("12"));
    // 2 + 12 / 25 = 2.48. Read at 30 frames the same digits would give 2.4.
    EXPECT_DOUBLE_EQ(t.trackFileSecondaryOffset, 2.48);
    // Pressed while the offset is still 0, so it only sets the sign for what is typed next: 1 + 24
    // / 25 = 1.96 is stored as -1.96.
    click(editor->OffsetPlusMinusTertiary);
    ContainerTimecodeEntry* tertiary = editor->ContainerTimecodeEntry3;
    tertiary->TextFieldSS->setText(QStringLiteral("01"));
    tertiary->TextFieldFF->setText(QStringLiteral("24"));
    EXPECT_DOUBLE_EQ(t.trackFileTertiaryOffset, -1.96);

    ASSERT_TRUE(editor->PushButton1ActionAfterThread());
    ASSERT_EQ(env->host.added.size(), 1);
    // Opened again by the id the host was told of, so the values below come from the stored track
    // and not from the first editor's fields.
    WindowTrackEditor* reopened = openEdit(env->host.added.first());
    EXPECT_DOUBLE_EQ(reopened->CurrentTrack.trackFileSecondaryOffset, 2.48);
    EXPECT_DOUBLE_EQ(reopened->CurrentTrack.trackFileTertiaryOffset, -1.96);
    EXPECT_EQ(reopened->ContainerTimecodeEntry2->TextFieldSS->text(), "02");
    // Shown at the track's 25 frames, 0.48 s is 12 again; an entry left at 30 would show 14.
    EXPECT_EQ(reopened->ContainerTimecodeEntry2->TextFieldFF->text(), "12");
    EXPECT_EQ(reopened->ContainerTimecodeEntry3->TextFieldFF->text(), "24");
    EXPECT_EQ(reopened->OffsetPlusMinusTertiary->Caption, "-");
}
