#pragma once

#include "core/global/Enumerations.h"
#include "player/PlayerClock.h"

#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <utility>

class MoviePlayer;
class QPainter;
class QTimer;
class Window1;

// The transport and clock of the main window: playback of the loaded track
// through the window's four players, the playhead, the clock, the step,
// volume and rate controls, the marker-type bar's hosting and the timers of
// playback. It holds the window's handlers for those controls and reaches
// the shared state and the other components through the window.
//
// The players run on the window's own clock (PlayerClock): a start runs
// the clock from the playhead as soon as the primary player shows it (at
// once when it stands there already), and every player joins it at its
// place (the clock's plus its offset); the clock is the playhead, and a
// medium that begins after the playhead waits for its start on the same
// clock. The
// primary-left player plays the track's routed audio file; the secondary
// and tertiary players show the further media, shifted by their offsets.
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
    // Seeks every player and the playhead to the frame of the loaded
    // track's frame format nearest a time of the primary medium, within the
    // media (see placeOnFrame).
    void UpdateMoviePosition(double seconds);
    // The frame the playhead takes for a time: the nearest one of the loaded
    // track's frame format, from 0 to the last frame before the media's end.
    double placeOnFrame(double seconds) const;
    // Where the clock stands: while playing, the window's clock's place
    // (within the primary medium); else the primary player's position.
    double clockPosition() const;
    // The window's clock, which the players run on.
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
    // The primary player is heard: native stereo, in which it plays the file's
    // chosen audio stream itself (PlayerFileProbe).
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
    // The light and dark mode tests: a new project in the look asked for,
    // which only a system in light mode can show.
    void modeTest(bool forceDark);
    void setStepValues(qint64 back, qint64 forward);
    // Stops the clock and the four players: primary, primary-left,
    // secondary, tertiary.
    void stopAllPlayers();
    // Play, a seek while playing and a change of rate while playing: the
    // clock starts at the playhead, and every player that holds a file of
    // the track joins it at its offset. While the primary player cannot
    // show the playhead yet (a track just loaded, a jump), the clock stands
    // there and every player goes to its place; the clock runs once the
    // primary stands on it, or after a while all the same.
    void startOnClock();
    void runClock(double place, qint64 inNs);
    void startWhenPrimaryReady();
    // The four players with the offsets of their places from the clock's.
    QList<std::pair<MoviePlayer*, double>> playersWithOffsets() const;
    // The player holds a file of the track (not the silent placeholder).
    static bool playsSomething(const MoviePlayer* player);
    // The go-to-time and new-offset entries: the text confirmed with
    // Return, Enter or Tab, or nothing when the popup was closed otherwise.
    bool askForTime(const QString& caption, QString& entered);
    // The loaded track's frame format (30 without a track).
    qint64 frameFormat() const;
    Window1& w;
    PlayerClock m_clock;
    // A start waiting for the primary player, and where.
    QTimer* m_startWait = nullptr;
    double m_startPlace = 0.0;
    // How long the primary player has stood settled on the place of a
    // start without being ready (invalid while it has something under way).
    QElapsedTimer m_startSettled;
};
