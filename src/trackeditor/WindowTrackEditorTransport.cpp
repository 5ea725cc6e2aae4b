// The preview: the transport over the four players on the preview's clock,
// the audio routing that chooses the audible player, and the
// offsets and frame format of the track.
#include "trackeditor/WindowTrackEditor.h"

#include "controls/ContainerTimecodeEntry.h"
#include "controls/IconGenericButton.h"
#include "controls/IconMute.h"
#include "controls/IconTransportPlayPause.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "model/MediaFile.h"
#include "model/MediaTools.h"

#include <QComboBox>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

// ---- transport ----

void WindowTrackEditor::TransportController(ModuleGlobal::TransportControls command) {
    AudioSettingInterpreter();
    const double S = CurrentTrack.trackFileSecondaryOffset;
    const double T = CurrentTrack.trackFileTertiaryOffset;
    const auto stopAll = [this] {
        m_clock.stop();
        for (MoviePlayer* player : {MoviePlayer1, MoviePlayer1Left, MoviePlayer2, MoviePlayer3})
            player->Stop();
    };
    const auto showPlay = [this](bool play) {
        IconTransportPlayPause1->DrawPlaySymbol = play;
        IconTransportPlayPause1->update();
    };
    switch (command) {
    case ModuleGlobal::TransportControlPlay: {
        mPositionInSeconds = clockPosition();
        mIsPlaying = true;
        startOnClock();
        showPlay(false);
        break;
    }
    case ModuleGlobal::TransportControlPause: {
        mIsPlaying = false;
        const double P = clockPosition();
        stopAll();
        showPlay(true);
        mPositionInSeconds = P;
        MoviePlayer1->setPosition(P);
        MoviePlayer1Left->setPosition(P);
        MoviePlayer2->setPosition(S + P);
        MoviePlayer3->setPosition(T + P);
        break;
    }
    case ModuleGlobal::TransportControlSkipToEnd: {
        stopAll();
        const double D = MoviePlayer1->duration();
        MoviePlayer1->setPosition(D);
        MoviePlayer2->setPosition(S + D);
        MoviePlayer3->setPosition(T + D);
        MoviePlayer1Left->setPosition(D);
        showPlay(true);
        break;
    }
    case ModuleGlobal::TransportControlSkipToStart:
        stopAll();
        MoviePlayer1->setPosition(0.0);
        MoviePlayer2->setPosition(S);
        MoviePlayer3->setPosition(T);
        MoviePlayer1Left->setPosition(0.0);
        showPlay(true);
        break;
    default:
        break;
    }
}

void WindowTrackEditor::startOnClock() {
    const double P = mPositionInSeconds;
    m_clock.start(P, 1.0);
    const struct {
        MoviePlayer* player;
        double offset;
    } players[] = {{MoviePlayer1, 0.0},
                   {MoviePlayer1Left, 0.0},
                   {MoviePlayer2, CurrentTrack.trackFileSecondaryOffset},
                   {MoviePlayer3, CurrentTrack.trackFileTertiaryOffset}};
    // A file that begins later waits for its start on the clock.
    for (const auto& p : players)
        if (p.player->hasMovie())
            p.player->playOnClock(m_clock, p.offset);
}

double WindowTrackEditor::clockPosition() const {
    if (m_clock.isRunning()) {
        const double at = std::max(0.0, m_clock.now());
        const double end = MoviePlayer1->duration();
        return end > 0.0 ? std::min(at, end) : at;
    }
    return MoviePlayer1->position();
}

void WindowTrackEditor::UpdateMoviePosition(double seconds) {
    mPositionInSeconds = seconds;
    if (mIsPlaying) {
        // The clock starts again from the new place and every player joins
        // it there.
        startOnClock();
        return;
    }
    MoviePlayer1->setPosition(seconds);
    MoviePlayer1Left->setPosition(seconds);
    MoviePlayer2->setPosition(CurrentTrack.trackFileSecondaryOffset + seconds);
    MoviePlayer3->setPosition(CurrentTrack.trackFileTertiaryOffset + seconds);
}

void WindowTrackEditor::TimerClockUpdaterSlow_Action() {
    if (!MoviePlayer1->hasMovie())
        return;
    const double position = clockPosition();
    UITrackProgressBar1->UpdateMe(MoviePlayer1->duration(), position);
    UITrackProgressLabels1->UpdateMe(MoviePlayer1->duration(), position);
}

void WindowTrackEditor::IconTransportPlayPause1_Pressed() {
    if (IconTransportPlayPause1->DrawPlaySymbol) {
        TransportController(ModuleGlobal::TransportControlPlay);
        IconTransportPlayPause1->DrawPlaySymbol = false;
    } else {
        TransportController(ModuleGlobal::TransportControlPause);
        IconTransportPlayPause1->DrawPlaySymbol = true;
    }
    IconTransportPlayPause1->mHighlight = false;
    IconTransportPlayPause1->update();
}

void WindowTrackEditor::VolumeSlider_ValueChanged(int value) {
    ModuleGlobal::gMasterVolume = value;
    UpdateAudioVolume();
}

// ---- audio routing ----

void WindowTrackEditor::IconSoloPrimaryLeft_Pressed() {
    if (IconSoloPrimaryLeft->mHighlight && IconSoloPrimaryRight->mHighlight) {
        IconSoloPrimaryRight->mHighlight = false;
        IconSoloPrimaryRight->update();
    }
    if (IconSoloPrimaryLeft->mHighlight) {
        IconMono->move(IconMono->x(), IconSoloPrimaryLeft->y());
        IconMono->show();
    }
    AudioSettingInterpreter();
}

void WindowTrackEditor::IconSoloPrimaryRight_Pressed() {
    if (IconSoloPrimaryRight->mHighlight && IconSoloPrimaryLeft->mHighlight) {
        IconSoloPrimaryLeft->mHighlight = false;
        IconSoloPrimaryLeft->update();
    }
    if (IconSoloPrimaryRight->mHighlight) {
        IconMono->move(IconMono->x(), IconSoloPrimaryRight->y());
        IconMono->show();
    }
    AudioSettingInterpreter();
}

void WindowTrackEditor::AudioSettingInterpreter() {
    const bool L = IconSoloPrimaryLeft->mHighlight;
    const bool R = IconSoloPrimaryRight->mHighlight;
    const bool M = IconMono->mHighlight;
    using namespace ModuleGlobal;
    if (!L && !R) {
        CurrentTrack.trackAudioSetting = TrackAudioSettingNativeStereo;
        CurrentTrack.ltcStripe = LTCStripeNone;
        IconMono->mHighlight = false;
        IconMono->hide();
    } else if (L && M) {
        CurrentTrack.trackAudioSetting = TrackAudioSettingLeftMono;
        CurrentTrack.ltcStripe = LTCStripeIsRight;
    } else if (L) {
        CurrentTrack.trackAudioSetting = TrackAudioSettingLeftSolo;
        CurrentTrack.ltcStripe = LTCStripeIsRight;
    } else if (M) {
        CurrentTrack.trackAudioSetting = TrackAudioSettingRightMono;
        CurrentTrack.ltcStripe = LTCStripeIsLeft;
    } else {
        CurrentTrack.trackAudioSetting = TrackAudioSettingRightSolo;
        CurrentTrack.ltcStripe = LTCStripeIsLeft;
    }
    ModuleGlobal::log(MediaTools::settingLogName(CurrentTrack.trackAudioSetting));
    UpdateAudioFromSetting();
    // The routed file of the chosen setting is made when it is not there;
    // every other file stays as it is.
    const QString& routed = CurrentTrack.routedAudioFile(CurrentTrack.trackAudioSetting);
    if (CurrentTrack.trackAudioSetting != TrackAudioSettingNativeStereo &&
        !mediaFileExists(routed))
        repairRoutedFile(CurrentTrack.trackAudioSetting);
}

bool WindowTrackEditor::primaryIsHeard() const {
    // MoviePlayer1 plays the chosen stream of a file with several itself
    // (PlayerFileProbe).
    return CurrentTrack.trackAudioSetting == ModuleGlobal::TrackAudioSettingNativeStereo;
}

void WindowTrackEditor::UpdateAudioFromSetting() {
    const ModuleGlobal::TrackAudioSettings setting = CurrentTrack.trackAudioSetting;
    // Opening the file the player already holds would only reload it.
    bool opened = false;
    const auto give = [this, &opened](const QString& file) {
        if (!file.isEmpty() && (MoviePlayer1Left->file() != file || !MoviePlayer1Left->hasMovie()))
            opened = MoviePlayer1Left->open(file);
    };
    if (setting != ModuleGlobal::TrackAudioSettingNativeStereo && MediaTools::isValidSetting(setting))
        give(CurrentTrack.routedAudioFile(setting));
    UpdateAudioVolume();
    // A file opened while playing stands at its start: every player starts
    // in step again from where the clock is, the new one as soon as it has
    // loaded, so that the sound never runs behind the picture.
    if (opened && mIsPlaying)
        UpdateMoviePosition(clockPosition());
    else
        MoviePlayer1Left->setPosition(clockPosition());
}

void WindowTrackEditor::UpdateAudioVolume() {
    const int master = static_cast<int>(std::trunc(ModuleGlobal::gMasterVolume));
    const bool primary = primaryIsHeard();
    MoviePlayer1->setVolume(primary ? master : 0);
    MoviePlayer1Left->setVolume(primary ? 0 : master);
    MoviePlayer2->setVolume(0);
    MoviePlayer3->setVolume(0);
}

// ---- offsets and frame rate ----

void WindowTrackEditor::ContainerTimecodeEntry1_TimecodeChanged(double seconds) {
    CurrentTrack.tcOffset = seconds;
    ModuleGlobal::log(QStringLiteral("CurrentTrack.tcOffset = ") + QString::number(seconds, 'g', 17));
}

void WindowTrackEditor::ContainerTimecodeEntry2_TimecodeChanged(double seconds) {
    CurrentTrack.trackFileSecondaryOffset =
        OffsetPlusMinusSecondary->Caption == QStringLiteral("+") ? seconds : 0.0 - seconds;
}

void WindowTrackEditor::ContainerTimecodeEntry3_TimecodeChanged(double seconds) {
    CurrentTrack.trackFileTertiaryOffset =
        OffsetPlusMinusTertiary->Caption == QStringLiteral("+") ? seconds : 0.0 - seconds;
}

namespace {
// The sign button's caption is the sign; the stored offset follows it.
void toggleSign(IconGenericButton* button, double& offset, const QString& logName) {
    button->Caption = button->Caption == QStringLiteral("+") ? QStringLiteral("-") : QStringLiteral("+");
    button->update();
    if (button->Caption == QStringLiteral("-") && offset > 0)
        offset *= -1;
    else if (button->Caption == QStringLiteral("+") && offset < 0)
        offset *= -1;
    ModuleGlobal::log(logName + QStringLiteral(" = ") + QString::number(offset, 'g', 17));
}
} // namespace

void WindowTrackEditor::OffsetPlusMinusSecondary_Pressed() {
    toggleSign(OffsetPlusMinusSecondary, CurrentTrack.trackFileSecondaryOffset,
               QStringLiteral("trackFileSecondaryOffset"));
}

void WindowTrackEditor::OffsetPlusMinusTertiary_Pressed() {
    toggleSign(OffsetPlusMinusTertiary, CurrentTrack.trackFileTertiaryOffset,
               QStringLiteral("trackFileTertiaryOffset"));
}

void WindowTrackEditor::PopupMenuFrameRate_Change() {
    static constexpr qint64 kFormats[] = {1000, 30, 25, 24};
    const int row = PopupMenuFrameRate->currentIndex();
    if (row >= 0 && row < 4)
        CurrentTrack.tcFrameRate = kFormats[row];
    // The entries show the offsets at the new format, and what is typed into
    // them next is read at it; the offsets themselves stay exact, whatever
    // the entries report while their boxes change. The secondary and
    // tertiary offsets go along: an entry at another format than the one
    // shown beside it would store 00:00:02:12 typed at 25 fps as 2.4 s.
    const struct {
        ContainerTimecodeEntry* entry;
        double& offset;
    } entries[] = {{ContainerTimecodeEntry1, CurrentTrack.tcOffset},
                   {ContainerTimecodeEntry2, CurrentTrack.trackFileSecondaryOffset},
                   {ContainerTimecodeEntry3, CurrentTrack.trackFileTertiaryOffset}};
    for (const auto& e : entries) {
        const double kept = e.offset;
        e.offset = e.entry->SetValueFromSeconds(kept, CurrentTrack.tcFrameRate);
    }
    ModuleGlobal::log(QStringLiteral("POPUP: CurrentTrack.tcFrameRate = ") +
                      QString::number(CurrentTrack.tcFrameRate));
    ModuleGlobal::log(QStringLiteral("POPUP: CurrentTrack.tcOffset = ") +
                      QString::number(CurrentTrack.tcOffset, 'g', 17));
}
