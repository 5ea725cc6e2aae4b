#pragma once

#include "core/global/Enumerations.h"

#include <QObject>

class QPainter;
class Window1;

// The transport and clock of the main window: playback of the loaded track
// through the window's four players, the playhead, the clock, the step,
// volume and rate controls, the marker-type bar's hosting and the timers of
// playback. It holds the window's handlers for those controls and reaches
// the shared state and the other components through the window.
class Window1Transport : public QObject {
    Q_OBJECT
public:
    explicit Window1Transport(Window1& window);

    // Connects the handlers of the transport's controls and timers.
    void connectForm();

    // ---- commands ----
    // One transport command; nothing while no track is loaded.
    void TransportController(ModuleGlobal::TransportControls command);
    // The late start of the offset players at play.
    void TransportControllerOffsets(ModuleGlobal::TransportControls command);
    // Seeks the players and sets the playhead.
    void UpdateMoviePosition(double seconds);
    void UpdateAudioFromSetting();
    // Gives the audible player the master volume.
    void UpdateAudioVolume();
    // The clock text of a time for the loaded track.
    QString PlayheadDisplay(double seconds) const;
    // The step buttons take the colour of the first selected marker.
    void AltKeyBwdFwdColoring();
    // Seconds of one step of a step command (4 to 9), snapped to a frame.
    double stepSeconds(ModuleGlobal::TransportControls command) const;
    void invalidateStepButtons();

    // ---- geometry of the playhead on the timeline ----
    double lengthOfClip() const;
    double cPixelsPerSecond() const;
    double cSecondsPerPixel() const;
    qint64 cPlayheadPositionInPixels() const;

    // ---- handlers ----
    void MoviePlayerPrimary_Stop();
    void grpCanvasTopToolbar1_Paint(QPainter& p);
    void IconTransportSkipToStart1_Pressed();
    void IconTransportSkipToEnd1_Pressed();
    void IconTransportFrameFwd1_Pressed();
    void IconTransportFrameBwd1_Pressed();
    void IconTransportPlayPause1_Pressed();
    void lbMarkerTypes1_ButtonWasPressed(qint64 markerTypeId);
    void lbMarkerTypes1_Open();
    bool lbMarkerTypes1_KeyDown(int key);
    void IconLozengeScrollRight_Open();
    void IconLozengeScrollRight_Pressed();
    void IconLozengeScrollLeft_Open();
    void IconLozengeScrollLeft_Pressed();
    void VolumeSlider_Open();
    void VolumeSlider_ValueChanged();
    void UITrackProgressBar1_BarWasDragged(double seconds);
    void RateCtrlSlider_ValueChanged();
    void RateCtrlLabel_Open();
    void RateCtrlReset_Open();
    void RateCtrlReset_Pressed();
    void grpCanvasSideRight_Paint(QPainter& p);
    void LabelFPS_Open();
    void IconTCClock1_Open();
    void IconTCClock2Overlay_Open();
    void IconTCClock1_Pressed();

    // ---- timers ----
    void TimerClockUpdater_Action();
    void TimerKeyShift_KeyDown();
    void TimerKeyShift_KeyUp();
    void TimerKeyCommand_KeyDown();
    void TimerKeyCommand_KeyUp();
    void TimerKeyAlt_KeyDown();
    void TimerKeyAlt_KeyUp();
    void TimerDrawTimelineBuffer_Action();
    void TimerDrawTimelineVisability_Action();
    void TimerClearLozengeHighlight_Action();
    void TimerScrollLozenges_Action();
    void TimerClockOverlayColor_Action();
    void TimerTransportAutoScroll_Action();
    void TimerTransportOffsetSecondary_Action();
    void TimerTransportOffsetTertiary_Action();
    void TimerUpdateClosebutton_Action();

private:
    void setStepValues(qint64 back, qint64 forward);
    Window1& w;
};
