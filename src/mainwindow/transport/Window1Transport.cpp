#include "mainwindow/transport/Window1Transport.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconMute.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "model/Track.h"

#include <QPainter>
#include <QSlider>
#include <algorithm>
#include <cmath>

using namespace ModuleGlobal;

namespace {
QList<MoviePlayer*> allPlayers(const Window1Form& f) {
    return {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary, f.MoviePlayerTertiary};
}

void fillBar(QPainter& p, const QWidget* bar) {
    if (ForceDarkModeAlways || systemIsInDarkMode())
        p.fillRect(bar->rect(), kitColor(uiColour11_DarkToolbarBackground));
    else
        p.fillRect(bar->rect(), kitColor(cTextColor, 95));
}
} // namespace

Window1Transport::Window1Transport(Window1& window) : QObject(&window), w(window) {}

void Window1Transport::connectForm() {
    Window1Form& f = w.form();
    using T = Window1Transport;
    connect(f.MoviePlayerPrimary, &MoviePlayer::Stopped, this, &T::MoviePlayerPrimary_Stop);
    connect(f.grpCanvasTopToolbar1, &FormCanvas::Paint, this, &T::grpCanvasTopToolbar1_Paint);
    connect(f.IconTransportSkipToStart1, &IconPressButton::Pressed, this,
            &T::IconTransportSkipToStart1_Pressed);
    connect(f.IconTransportSkipToEnd1, &IconPressButton::Pressed, this, &T::IconTransportSkipToEnd1_Pressed);
    connect(f.IconTransportFrameFwd1, &IconPressButton::Pressed, this, &T::IconTransportFrameFwd1_Pressed);
    connect(f.IconTransportFrameBwd1, &IconPressButton::Pressed, this, &T::IconTransportFrameBwd1_Pressed);
    connect(f.IconTransportPlayPause1, &IconPressButton::Pressed, this, &T::IconTransportPlayPause1_Pressed);
    connect(f.lbMarkerTypes1, &lbMarkerTypes::ButtonWasPressed, this, &T::lbMarkerTypes1_ButtonWasPressed);
    f.layout->addOpenHandler(QStringLiteral("lbMarkerTypes1"), [this] { lbMarkerTypes1_Open(); });
    connect(f.lbMarkerTypes1, &lbMarkerTypes::KeyDown, this,
            [this](int key) { lbMarkerTypes1_KeyDown(key); });
    f.layout->addOpenHandler(QStringLiteral("IconLozengeScrollRight"),
                             [this] { IconLozengeScrollRight_Open(); });
    connect(f.IconLozengeScrollRight, &IconGenericButtonLeftRight::Pressed, this,
            &T::IconLozengeScrollRight_Pressed);
    f.layout->addOpenHandler(QStringLiteral("IconLozengeScrollLeft"),
                             [this] { IconLozengeScrollLeft_Open(); });
    connect(f.IconLozengeScrollLeft, &IconGenericButtonLeftRight::Pressed, this,
            &T::IconLozengeScrollLeft_Pressed);
    connect(f.UITrackProgressBar1, &UITrackProgressBar::BarWasDragged, this,
            &T::UITrackProgressBar1_BarWasDragged);
    connect(f.VolumeSlider, &QSlider::valueChanged, this, &T::VolumeSlider_ValueChanged);
    f.layout->addOpenHandler(QStringLiteral("VolumeSlider"), [this] { VolumeSlider_Open(); });
    connect(f.RateCtrlSlider, &QSlider::valueChanged, this, &T::RateCtrlSlider_ValueChanged);
    f.layout->addOpenHandler(QStringLiteral("RateCtrlLabel"), [this] { RateCtrlLabel_Open(); });
    f.layout->addOpenHandler(QStringLiteral("RateCtrlReset"), [this] { RateCtrlReset_Open(); });
    connect(f.RateCtrlReset, &IconMute::Pressed, this, &T::RateCtrlReset_Pressed);
    connect(f.grpCanvasSideRight, &FormCanvas::Paint, this, &T::grpCanvasSideRight_Paint);
    f.layout->addOpenHandler(QStringLiteral("LabelFPS"), [this] { LabelFPS_Open(); });
    f.layout->addOpenHandler(QStringLiteral("IconTCClock1"), [this] { IconTCClock1_Open(); });
    connect(f.IconTCClock1, &IconPressButton::Pressed, this, &T::IconTCClock1_Pressed);
    f.layout->addOpenHandler(QStringLiteral("IconTCClock2Overlay"), [this] { IconTCClock2Overlay_Open(); });

    connect(f.TimerClockUpdater, &ModeTimer::Action, this, &T::TimerClockUpdater_Action);
    connect(f.TimerKeyShift, &ModifierKeyPoller::KeyDown, this, &T::TimerKeyShift_KeyDown);
    connect(f.TimerKeyShift, &ModifierKeyPoller::KeyUp, this, &T::TimerKeyShift_KeyUp);
    connect(f.TimerKeyCommand, &ModifierKeyPoller::KeyDown, this, &T::TimerKeyCommand_KeyDown);
    connect(f.TimerKeyCommand, &ModifierKeyPoller::KeyUp, this, &T::TimerKeyCommand_KeyUp);
    connect(f.TimerDrawTimelineBuffer, &ModeTimer::Action, this, &T::TimerDrawTimelineBuffer_Action);
    connect(f.TimerClearLozengeHighlight, &ModeTimer::Action, this, &T::TimerClearLozengeHighlight_Action);
    connect(f.TimerScrollLozenges, &ModeTimer::Action, this, &T::TimerScrollLozenges_Action);
    connect(f.TimerClockOverlayColor, &ModeTimer::Action, this, &T::TimerClockOverlayColor_Action);
    connect(f.TimerTransportAutoScroll, &ModeTimer::Action, this, &T::TimerTransportAutoScroll_Action);
    connect(f.TimerKeyAlt, &ModifierKeyPoller::KeyDown, this, &T::TimerKeyAlt_KeyDown);
    connect(f.TimerKeyAlt, &ModifierKeyPoller::KeyUp, this, &T::TimerKeyAlt_KeyUp);
    connect(f.TimerTransportOffsetSecondary, &ModeTimer::Action, this,
            &T::TimerTransportOffsetSecondary_Action);
    connect(f.TimerTransportOffsetTertiary, &ModeTimer::Action, this,
            &T::TimerTransportOffsetTertiary_Action);
    connect(f.TimerDrawTimelineVisability, &ModeTimer::Action, this, &T::TimerDrawTimelineVisability_Action);
    connect(f.TimerUpdateClosebutton, &ModeTimer::Action, this, &T::TimerUpdateClosebutton_Action);

    // The step buttons draw in the selected marker's colour while Alt is held.
    f.IconTransportFrameFwd1->altKeyDown = [this] { return w.state().key_AltDown; };
    f.IconTransportFrameBwd1->altKeyDown = [this] { return w.state().key_AltDown; };
}

// ---- commands ----

void Window1Transport::TransportController(TransportControls command) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    if (!s.LoadedTrack)
        return;
    f.TimerTimelineScrollPosition->setRunMode(ModeTimer::Off);
    f.TimerTransportAutoScroll->setRunMode(ModeTimer::Off);
    switch (command) {
    case TransportControlPlay:
        for (MoviePlayer* p : {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft})
            if (p->hasMovie()) {
                p->setRate(s.mRate);
                p->Play();
            }
        TransportControllerOffsets(command);
        s.mIsPlaying = true;
        s.TimerTransportAutoScrollPersenstantIndex = -1;
        f.TimerTimelineScrollPosition->setRunMode(ModeTimer::Multiple);
        f.TimerTransportAutoScroll->setRunMode(ModeTimer::Multiple);
        f.IconTransportPlayPause1->DrawPlaySymbol = false;
        break;
    case TransportControlPause:
    case TransportControlPlaybackEnded:
        for (MoviePlayer* p : allPlayers(f))
            p->Stop();
        TransportControllerOffsets(command);
        s.mIsPlaying = false;
        f.IconTransportPlayPause1->DrawPlaySymbol = true;
        break;
    case TransportControlSkipToEnd:
        UpdateMoviePosition(lengthOfClip());
        break;
    case TransportControlSkipToStart:
        UpdateMoviePosition(0.0);
        break;
    case TransportControlSkipToStartAndPlay:
        UpdateMoviePosition(0.0);
        TransportController(TransportControlPlay);
        return;
    default: {
        const bool forward = command == TransportControlSkipForwards1 ||
                             command == TransportControlSkipForwards2 ||
                             command == TransportControlSkipForwards3;
        const bool backward = command == TransportControlSkipBackwards1 ||
                              command == TransportControlSkipBackwards2 ||
                              command == TransportControlSkipBackwards3;
        if (!forward && !backward)
            break;
        const double step = stepSeconds(command);
        double target = s.mPlayheadPositionInSeconds + (forward ? step : -step);
        target = std::clamp(target, 0.0, std::max(0.0, lengthOfClip()));
        UpdateMoviePosition(RoundToFrame(target, s.LoadedTrack->tcFrameRate));
        break;
    }
    }
    f.IconTransportPlayPause1->update();
}

double Window1Transport::stepSeconds(TransportControls command) const {
    const XmlWritePrefs* prefs = mPreferences;
    if (!prefs)
        return 0.0;
    qint64 seconds = 0;
    qint64 frames = 0;
    switch (command) {
    case TransportControlSkipBackwards1:
    case TransportControlSkipForwards1:
        seconds = prefs->pSkipSeconds1;
        frames = prefs->pSkipFrames1;
        break;
    case TransportControlSkipBackwards2:
    case TransportControlSkipForwards2:
        seconds = prefs->pSkipSeconds2;
        frames = prefs->pSkipFrames2;
        break;
    case TransportControlSkipBackwards3:
    case TransportControlSkipForwards3:
        seconds = prefs->pSkipSeconds3;
        frames = prefs->pSkipFrames3;
        break;
    default:
        return 0.0;
    }
    const qint64 rate = w.state().LoadedTrack ? w.state().LoadedTrack->tcFrameRate : 30;
    const double msPerFrame = rate > 0 ? 1000.0 / static_cast<double>(rate) : 0.0;
    const double step =
        (static_cast<double>(seconds) * 1000.0 + static_cast<double>(frames) * msPerFrame) / 1000.0;
    return RoundToFrame(step, rate);
}

void Window1Transport::TransportControllerOffsets(TransportControls command) {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    f.TimerTransportOffsetSecondary->setRunMode(ModeTimer::Off);
    f.TimerTransportOffsetTertiary->setRunMode(ModeTimer::Off);
    if (command != TransportControlPlay || !s.LoadedTrack)
        return;
    const struct {
        MoviePlayer* player;
        double offset;
        ModeTimer* timer;
    } media[] = {
        {f.MoviePlayerSecondary, s.LoadedTrack->trackFileSecondaryOffset, f.TimerTransportOffsetSecondary},
        {f.MoviePlayerTertiary, s.LoadedTrack->trackFileTertiaryOffset, f.TimerTransportOffsetTertiary},
    };
    for (const auto& m : media) {
        if (!m.player->hasMovie())
            continue;
        const double at = s.mPlayheadPositionInSeconds + m.offset;
        m.player->setRate(s.mRate);
        if (at < 0.0) {
            // The medium begins later than the playhead: park it at its start
            // and start it when the playhead gets there.
            m.player->setPosition(0.0);
            m.timer->setPeriod(static_cast<int>(std::llround(-at * 1000.0)));
            m.timer->setRunMode(ModeTimer::Single);
        } else {
            m.player->setPosition(at);
            m.player->Play();
        }
    }
}

void Window1Transport::UpdateMoviePosition(double seconds) {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    f.MoviePlayerPrimary->setPosition(seconds);
    f.MoviePlayerPrimaryLeft->setPosition(seconds);
    s.mPlayheadPositionInSeconds = seconds;
    if (!s.LoadedTrack)
        return;
    if (s.mIsPlaying) {
        for (MoviePlayer* p : {f.MoviePlayerSecondary, f.MoviePlayerTertiary})
            p->Stop();
        TransportControllerOffsets(TransportControlPlay);
    } else {
        f.MoviePlayerSecondary->setPosition(seconds + s.LoadedTrack->trackFileSecondaryOffset);
        f.MoviePlayerTertiary->setPosition(seconds + s.LoadedTrack->trackFileTertiaryOffset);
    }
}

void Window1Transport::UpdateAudioFromSetting() {
    Window1Form& f = w.form();
    const Track* track = w.state().LoadedTrack.get();
    if (!track)
        return;
    const QString routed = track->trackAudioSetting == TrackAudioSettingNativeStereo
                               ? QString()
                               : track->routedAudioFile(track->trackAudioSetting);
    if (routed.isEmpty() || !f.MoviePlayerPrimaryLeft->open(routed, track->trackFilePrimaryProbeDuration))
        f.MoviePlayerPrimaryLeft->close();
    UpdateAudioVolume();
}

void Window1Transport::UpdateAudioVolume() {
    Window1Form& f = w.form();
    const int volume = static_cast<int>(std::trunc(gMasterVolume));
    // The primary player is silent while a routed file plays.
    const bool routed = f.MoviePlayerPrimaryLeft->hasMovie();
    f.MoviePlayerPrimary->setVolume(routed ? 0 : volume);
    f.MoviePlayerPrimaryLeft->setVolume(routed ? volume : 0);
    f.MoviePlayerSecondary->setVolume(0);
    f.MoviePlayerTertiary->setVolume(0);
}

QString Window1Transport::PlayheadDisplay(double seconds) const {
    const Track* track = w.state().LoadedTrack.get();
    const qint64 rate = track ? track->tcFrameRate : 30;
    const bool showOffset = mPreferences && mPreferences->pShowOffset;
    const double offset = track && showOffset ? track->tcOffset : 0.0;
    return secondsToHHMMSSFF(seconds + offset, rate);
}

void Window1Transport::invalidateStepButtons() {
    w.form().IconTransportFrameBwd1->update();
    w.form().IconTransportFrameFwd1->update();
}

void Window1Transport::AltKeyBwdFwdColoring() {
    const std::optional<Color> color = w.markers().firstSelectedMarkerColor();
    if (color) {
        w.form().IconTransportFrameBwd1->ButtonColor = *color;
        w.form().IconTransportFrameFwd1->ButtonColor = *color;
    }
    invalidateStepButtons();
}

// ---- geometry ----

double Window1Transport::lengthOfClip() const {
    const MoviePlayer* p = w.form().MoviePlayerPrimary;
    return p->hasMovie() ? p->duration() : 0.0;
}

double Window1Transport::cPixelsPerSecond() const {
    const Track* track = w.state().LoadedTrack.get();
    const double length = lengthOfClip();
    if (!track || !track->trackImagePrimary.exists() || length <= 0.0)
        return 0.0;
    const Timeline* t = w.form().canvasTimeline1;
    return t->ZoomLevel * t->width() / length;
}

double Window1Transport::cSecondsPerPixel() const {
    const Timeline* t = w.form().canvasTimeline1;
    if (t->width() <= 0 || t->ZoomLevel == 0.0)
        return 0.0;
    return lengthOfClip() / t->width() / t->ZoomLevel;
}

qint64 Window1Transport::cPlayheadPositionInPixels() const {
    const Timeline* t = w.form().canvasTimeline1;
    const qint64 x = static_cast<qint64>(cPixelsPerSecond() * w.state().mPlayheadPositionInSeconds) -
                     t->XPositionScrollOffset;
    return std::min<qint64>(x, t->width() - 1);
}

// ---- handlers ----

void Window1Transport::MoviePlayerPrimary_Stop() {
    TransportController(TransportControlPlaybackEnded);
}

void Window1Transport::grpCanvasTopToolbar1_Paint(QPainter& p) {
    fillBar(p, w.form().grpCanvasTopToolbar1);
}

void Window1Transport::IconTransportSkipToStart1_Pressed() {
    TransportController(TransportControlSkipToStart);
    w.form().IconTransportSkipToStart1->mHighlight = false;
    w.form().IconTransportSkipToStart1->update();
}

void Window1Transport::IconTransportSkipToEnd1_Pressed() {
    TransportController(TransportControlSkipToEnd);
    w.form().IconTransportSkipToEnd1->mHighlight = false;
    w.form().IconTransportSkipToEnd1->update();
}

void Window1Transport::IconTransportFrameFwd1_Pressed() {
    IconTransportFrameFwd* b = w.form().IconTransportFrameFwd1;
    TransportController(static_cast<TransportControls>(b->mValue));
    b->mHighlight = false;
    b->update();
}

void Window1Transport::IconTransportFrameBwd1_Pressed() {
    IconTransportFrameBwd* b = w.form().IconTransportFrameBwd1;
    TransportController(static_cast<TransportControls>(b->mValue));
    b->mHighlight = false;
    b->update();
}

void Window1Transport::IconTransportPlayPause1_Pressed() {
    IconTransportPlayPause* b = w.form().IconTransportPlayPause1;
    if (w.state().LoadedTrack) {
        const bool play = b->DrawPlaySymbol;
        TransportController(play ? TransportControlPlay : TransportControlPause);
        b->DrawPlaySymbol = !play;
    }
    b->mHighlight = false;
    b->update();
}

void Window1Transport::lbMarkerTypes1_ButtonWasPressed(qint64 markerTypeId) {
    if (w.state().key_AltDown)
        w.markers().LozengeButtonSolo(markerTypeId);
    else
        w.markers().LozengeButtonAction(markerTypeId);
}

void Window1Transport::lbMarkerTypes1_Open() {
    w.form().lbMarkerTypes1->DrawLozenges();
}

bool Window1Transport::lbMarkerTypes1_KeyDown(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        w.markers().arrowKeyAction(key == Qt::Key_Up);
        return true;
    }
    return false;
}

void Window1Transport::IconLozengeScrollRight_Open() {
    w.form().IconLozengeScrollRight->Caption = QStringLiteral("→");
}

void Window1Transport::IconLozengeScrollLeft_Open() {
    w.form().IconLozengeScrollLeft->Caption = QStringLiteral("←");
}

void Window1Transport::IconLozengeScrollRight_Pressed() {
    lbMarkerTypes* bar = w.form().lbMarkerTypes1;
    if (bar->mSumOfColumnWidths > bar->width()) {
        w.state().mLozengeScrollPosForTimer = bar->mSumOfColumnWidths - bar->width();
        w.form().TimerScrollLozenges->setRunMode(ModeTimer::Multiple);
    }
}

void Window1Transport::IconLozengeScrollLeft_Pressed() {
    w.state().mLozengeScrollPosForTimer = 0;
    w.form().TimerScrollLozenges->setRunMode(ModeTimer::Multiple);
}

void Window1Transport::VolumeSlider_Open() {
    w.form().VolumeSlider->setValue(static_cast<int>(std::trunc(gMasterVolume)));
}

void Window1Transport::VolumeSlider_ValueChanged() {
    gMasterVolume = w.form().VolumeSlider->value();
    if (w.state().LoadedTrack)
        UpdateAudioVolume();
}

void Window1Transport::UITrackProgressBar1_BarWasDragged(double seconds) {
    if (!w.state().LoadedTrack)
        return;
    UpdateMoviePosition(seconds);
    const qint64 x = cPlayheadPositionInPixels();
    if (x < 0 || x >= w.form().canvasTimeline1->width() - 1)
        w.form().canvasTimelineScrollbar->ScrollToPosition(seconds, lengthOfClip());
}

void Window1Transport::RateCtrlSlider_ValueChanged() {
    Window1Form& f = w.form();
    const double value = f.RateCtrlSlider->value() / 100.0;
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rate = fraction > 0.8 ? whole + 1.0 : fraction < 0.3 ? whole : whole + 0.5;
    if (rate == 0.0)
        rate = 0.25;
    // Writing the snapped value back reports once more, with the same rate.
    f.RateCtrlSlider->setValue(static_cast<int>(std::lround(rate * 100.0)));
    if (f.RateCtrlSlider->value() == 100) {
        f.RateCtrlReset->hide();
        f.RateCtrlLabel->setTextColor(0x808080);
    } else {
        f.RateCtrlReset->show();
        f.RateCtrlLabel->setTextColor(Color3_Red);
    }
    f.RateCtrlLabel->setText(QString::number(rate) + QLatin1Char('x'));
    w.state().mRate = rate;
    if (w.state().mIsPlaying)
        for (MoviePlayer* p : allPlayers(f))
            if (p->hasMovie())
                p->setRate(rate);
}

void Window1Transport::RateCtrlLabel_Open() {
    w.form().RateCtrlLabel->setFont(KitFont::named(0));
    w.form().RateCtrlLabel->setTextColor(cTextColor);
}

void Window1Transport::RateCtrlReset_Open() {
    w.form().RateCtrlReset->ButtonCaption = QStringLiteral("1x");
    w.form().RateCtrlReset->HighlightFill = uiColour6_ButtonDelete;
}

void Window1Transport::RateCtrlReset_Pressed() {
    w.form().RateCtrlSlider->setValue(100);
    w.form().RateCtrlReset->hide();
}

void Window1Transport::grpCanvasSideRight_Paint(QPainter& p) {
    p.fillRect(w.form().grpCanvasSideRight->rect(), kitColor(uiColour12_DarkSurroundBackground));
}

void Window1Transport::LabelFPS_Open() {
    w.form().LabelFPS->setFont(KitFont::named(12));
    w.form().LabelFPS->setTextColor(cTextColor);
}

void Window1Transport::IconTCClock1_Open() {
    w.form().IconTCClock1->ClockColor = cTextColor;
    w.form().IconTCClock1->Timecode = QStringLiteral("00:00:00:00");
}

void Window1Transport::IconTCClock2Overlay_Open() {
    w.form().IconTCClock2Overlay->hide();
    w.form().IconTCClock2Overlay->Timecode = QStringLiteral("00:00:00:00");
}

void Window1Transport::IconTCClock1_Pressed() {
    // The go-to-time entry is the transport's; it needs a project with tracks.
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()) <= 0)
        return;
}

// ---- timers ----

void Window1Transport::TimerClockUpdater_Action() {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    if (!f.MoviePlayerPrimary->hasMovie())
        return;
    const double position = f.MoviePlayerPrimary->position();
    if (position == s.mLastPositionInSeconds)
        return;
    s.mLastPositionInSeconds = position;
    s.mPlayheadPositionInSeconds = position;
    const QString text = PlayheadDisplay(position);
    f.IconTCClock1->Timecode = text;
    f.IconTCClock2Overlay->Timecode = text;
    f.IconTCClock1->update();
    f.IconTCClock2Overlay->update();
    f.canvasTimeline1->update();
}

void Window1Transport::setStepValues(qint64 back, qint64 forward) {
    w.form().IconTransportFrameBwd1->mValue = back;
    w.form().IconTransportFrameFwd1->mValue = forward;
    invalidateStepButtons();
}

void Window1Transport::TimerKeyShift_KeyDown() {
    w.state().key_ShiftDown = true;
    setStepValues(TransportControlSkipBackwards2, TransportControlSkipForwards2);
}

void Window1Transport::TimerKeyShift_KeyUp() {
    w.state().key_ShiftDown = false;
    setStepValues(TransportControlSkipBackwards1, TransportControlSkipForwards1);
}

void Window1Transport::TimerKeyCommand_KeyDown() {
    w.state().key_CommandDown = true;
    setStepValues(TransportControlSkipBackwards3, TransportControlSkipForwards3);
}

void Window1Transport::TimerKeyCommand_KeyUp() {
    w.state().key_CommandDown = false;
    setStepValues(TransportControlSkipBackwards1, TransportControlSkipForwards1);
}

void Window1Transport::TimerKeyAlt_KeyDown() {
    w.state().key_AltDown = true;
    if (!w.form().ListboxMarkers->selectedItems().isEmpty())
        AltKeyBwdFwdColoring();
}

void Window1Transport::TimerKeyAlt_KeyUp() {
    w.state().key_AltDown = false;
    invalidateStepButtons();
}

void Window1Transport::TimerDrawTimelineBuffer_Action() {
    w.form().canvasTimeline1->update();
    if (w.state().LoadedTrack)
        UpdateMoviePosition(w.state().LoadedTrack->mLastPlayedPosition);
    w.form().TimerDrawTimelineVisability->setRunMode(ModeTimer::Single);
}

void Window1Transport::TimerDrawTimelineVisability_Action() {
    w.form().canvasTimeline1->show();
}

void Window1Transport::TimerClearLozengeHighlight_Action() {
    w.form().lbMarkerTypes1->mHighlightColumn = -1;
    w.form().lbMarkerTypes1->update();
}

void Window1Transport::TimerScrollLozenges_Action() {
    lbMarkerTypes* bar = w.form().lbMarkerTypes1;
    const qint64 target = w.state().mLozengeScrollPosForTimer;
    const qint64 position = bar->scrollPosition();
    if (position < target) {
        bar->setScrollPosition(position + 1);
    } else if (position > target) {
        bar->setScrollPosition(position - 2);
    } else {
        bar->LozengeNavigation();
        w.form().TimerScrollLozenges->setRunMode(ModeTimer::Off);
    }
}

void Window1Transport::TimerClockOverlayColor_Action() {
    IconTCClock* overlay = w.form().IconTCClock2Overlay;
    if (overlay->ClockTransparancy > 99) {
        w.form().TimerClockOverlayColor->setRunMode(ModeTimer::Off);
        overlay->hide();
        return;
    }
    overlay->ClockTransparancy += 2;
    overlay->update();
}

void Window1Transport::TimerTransportAutoScroll_Action() {
    Window1State& s = w.state();
    if (!s.mIsPlaying || !mPreferences || !mPreferences->pAutoScrollCuelist)
        return;
    const QString key = QString::number(s.mPlayheadPositionInSeconds, 'f', 1);
    const auto hit = dMkrToDrawPositionInSeconds_ArrayValue.constFind(key);
    if (hit == dMkrToDrawPositionInSeconds_ArrayValue.constEnd())
        return;
    const int row = static_cast<int>(hit.value());
    std::optional<Color> color = w.markers().selectRowForPlayback(row);
    if (!color || !mPreferences->pClockColorChange)
        return;
    IconTCClock* overlay = w.form().IconTCClock2Overlay;
    overlay->ClockColor = *color;
    overlay->ClockTransparancy = 0;
    overlay->show();
    overlay->update();
    w.form().TimerClockOverlayColor->setRunMode(ModeTimer::Multiple);
}

void Window1Transport::TimerTransportOffsetSecondary_Action() {
    w.form().MoviePlayerSecondary->Play();
}

void Window1Transport::TimerTransportOffsetTertiary_Action() {
    w.form().MoviePlayerTertiary->Play();
}

void Window1Transport::TimerUpdateClosebutton_Action() {
    w.setWindowModified(App().SaveNeeded);
}
