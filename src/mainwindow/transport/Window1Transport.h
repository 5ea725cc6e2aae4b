#pragma once

#include "core/global/Enumerations.h"
#include "mainwindow/transport/StartTogether.h"
#include "player/PlayerClock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <utility>

class MoviePlayer;
class QPainter;
class Window1;

// The transport and clock of the main window: playback of the loaded track
// through the window's four players, the playhead, the clock, the step,
// volume and rate controls, the marker-type bar's hosting and the timers of
// playback. It holds the window's handlers for those controls and reaches
// the shared state and the other components through the window.
//
// Players that run on a clock (MoviePlayer::joinsClock) share the window's
// own: a start starts the clock at once and every player joins it at its
// place (the clock's plus its offset); the clock is the playhead, and a
// medium that begins after the playhead waits for its start on the same
// clock. Other players keep the old way: the primary player is the clock of
// everything, its position is the playhead, and the others are started in
// step with it (StartTogether), a medium that begins after the playhead by
// a timer. Either way the primary-left player plays the track's routed
// audio file; the secondary and tertiary players show the further media,
// shifted by their offsets.
class Window1Transport : public QObject {
    Q_OBJECT
public:
    explicit Window1Transport(Window1& window);

    // Connects the handlers of the transport's controls and timers.
    void connectForm();
    // Takes the key filter off the marker-type bar. The window calls it when its destruction
    // starts: the bar goes on receiving events while the window's parts are torn down.
    void releaseForm();

    // ---- commands ----
    // One transport command; nothing at all while no track is loaded.
    void TransportController(ModuleGlobal::TransportControls command);
    // Moves the playhead by seconds plus frames, "Forwards" or back; with
    // Alt held it also moves the selected markers by the same amount.
    void TransportTenFrameSkip(const QString& direction, qint64 seconds, qint64 frames);
    // Cancels pending late starts (and a start that waits for the players
    // to settle); for play (0) starts the two offset players at the
    // playhead plus their offsets, at once or late.
    void TransportControllerOffsets(ModuleGlobal::TransportControls command);
    // Seeks every player and the playhead to the frame of the loaded
    // track's frame format nearest a time of the primary medium, within the
    // media (see placeOnFrame).
    void UpdateMoviePosition(double seconds);
    // The frame the playhead takes for a time: the nearest one of the loaded
    // track's frame format, from 0 to the last frame before the media's end.
    double placeOnFrame(double seconds) const;
    // Where the clock stands: while the window's clock runs, its place
    // (within the primary medium); else the primary player's position, or,
    // while a start of the old players has the clock run ahead of the
    // primary one, the clock's own.
    double clockPosition() const;
    // A start has players yet to join or still watches them.
    bool startUnderWay() const { return m_start.isUnderWay(); }
    // The window's players run on its clock (see the class comment).
    bool playersJoinClock() const;
    // The window's clock, which players that join a clock run on.
    const PlayerClock& clock() const { return m_clock; }
    // The markers that lie in the 11 seconds after the primary player's
    // position, into mMarkersToTrig.
    void CreateMarkersToTrig();

    // ---- audio and rate ----
    // Loads the routed audio file of the track's audio setting into the
    // primary-left player, places it at the playhead and sets the volumes.
    void UpdateAudioFromSetting();
    // The master volume to the one audible player, 0 to the others.
    void UpdateAudioVolume();
    // The primary player is heard: native stereo, and the primary file's
    // chosen audio stream is the one its player plays (PlayerFileProbe).
    bool primaryIsHeard() const;
    static void SetPlaybackRate(MoviePlayer* player, double rate);

    // ---- clock and time entry ----
    // The clock text of a time for the loaded track, its offset added when
    // the preferences show offsets.
    QString PlayheadDisplay(double seconds) const;
    // Time entry at the loaded track's frame format (see TimecodeEntry).
    bool CalcFrameEntryValidationTest(const QString& text, bool allowNegative) const;
    double CalcFrameEntryTryAndFigureOut(const QString& text) const;
    double CalcFrameEntryToDouble(const QString& text, bool allowNegative) const;
    // Asks for the timecode that the playhead should have and makes the
    // difference the track's offset (Tools menu).
    void NewOffsetFromCurrentTime();

    // ---- step buttons ----
    // The step buttons take the colour of the first selected marker.
    void AltKeyBwdFwdColoring();
    void invalidateStepButtons();

    // ---- geometry of the playhead on the timeline ----
    // The primary player's duration; 0 without a movie.
    double lengthOfClip() const;
    double cPixelsPerSecond() const;
    double cSecondsPerPixel() const;
    qint64 cPlayheadPositionInPixels() const;
    double cTotalSecondsInCanvas() const;
    double cTimeRemaining() const;
    double cTimeElasped() const;
    double mtb_cDuration() const;
    double mtb_cPosition() const;
    double mtb_cElapsed() const;
    double mtb_cRemaining() const;
    double mtb_Offset() const;

    // ---- handlers ----
    void MoviePlayerPrimary_Stop();
    // The primary player gave up on its file: playback stops.
    void MoviePlayerPrimary_Failed();
    // A player opened its file again after an error: while playing, every
    // player is placed at the clock again.
    void MoviePlayer_Recovered();
    void grpCanvasTopToolbar1_Paint(QPainter& p);
    void IconTransportSkipToStart1_Pressed();
    void IconTransportSkipToEnd1_Pressed();
    void IconTransportFrameFwd1_Pressed();
    void IconTransportFrameBwd1_Pressed();
    void IconTransportPlayPause1_Pressed();
    void lbMarkerTypes1_ButtonWasPressed(qint64 markerTypeId);
    void lbMarkerTypes1_Open();
    // key: the stored character code (30 up, 31 down); true when consumed.
    bool lbMarkerTypes1_KeyDown(qint64 key);
    void IconLozengeScrollRight_Open();
    void IconLozengeScrollRight_Pressed();
    void IconLozengeScrollLeft_Open();
    void IconLozengeScrollLeft_Pressed();
    void VolumeSlider_Open();
    void VolumeSlider_ValueChanged();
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
    // The clock tick and the progress feed poll the primary player; while
    // it stands still they rest, and this brings them back to full speed.
    void wakePlayheadFeeds();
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
    // Timers that nothing starts.
    void TimerTransportMarkersToTrig_Action();
    void TimerMediaSyncTest_Action();
    void TimerWindowsCanvasUpdater_Action();
    void TimerWindowsMediaPlayerUpdater_Action();
    // The developer test buttons of a development build.
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void PushButton4_Action();
    // The file the import button reads: "markers_export.xml" on the user's
    // Desktop.
    static QString developerImportFile();

protected:
    // The marker-type bar's key presses reach lbMarkerTypes1_KeyDown first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectUnnumberedObjects();
    // The primary file's chosen audio stream as a file of its own (empty:
    // its player plays it), and what a change of it does.
    QString chosenStreamFile() const;
    void chosenStreamChanged();
    // The light and dark mode tests: a new project in the look asked for,
    // which only a system in light mode can show.
    void modeTest(bool forceDark);
    void setStepValues(qint64 back, qint64 forward);
    // Stops the clock and the four players: primary, primary-left,
    // secondary, tertiary.
    void stopAllPlayers();
    // Play, a seek while playing and a change of rate while playing, for
    // players on the clock: the clock starts at the playhead at once, and
    // every player that holds a file of the track joins it at its offset.
    void startOnClock();
    // The four players with the offsets of their places from the clock's.
    QList<std::pair<MoviePlayer*, double>> playersWithOffsets() const;
    // The player holds a file of the track (not the silent placeholder).
    static bool playsSomething(const MoviePlayer* player);
    // Play, and a seek while playing: the offset players are placed, every
    // player is given the rate, and the clock starts at once; each player
    // starts in step with it as soon as it can (see StartTogether).
    // primaryReady false: the primary player had not settled before Play
    // asked it for its place.
    void startPlayersTogether(bool primaryReady = true);
    // The players a start keeps in step: the primary one, which is the
    // clock, and those that play a file of the track and are heard or seen.
    // A player left with the silent placeholder (an empty slot, a file not
    // there), or the routed-audio player while the primary one is heard, is
    // started at once but has nothing to be in step with.
    QList<MoviePlayer*> playersToWaitFor() const;
    // The offset players at the playhead plus their offsets (at 0 while
    // their medium has not begun), and their start, at once or late.
    void placeOffsetPlayers();
    void startOffsetPlayers();
    // The timers that start a medium that begins after the playhead.
    void startLateOffsetPlayers();
    // The go-to-time and new-offset entries: the text confirmed with
    // Return, Enter or Tab, or nothing when the popup was closed otherwise.
    bool askForTime(const QString& caption, QString& entered);
    // The loaded track's frame format (30 without a track).
    qint64 frameFormat() const;
    Window1& w;
    StartTogether m_start;
    PlayerClock m_clock;
};
