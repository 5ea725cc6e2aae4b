#pragma once

#include "mainwindow/frame/FormLayout.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class Container_SourceListButtons;
class FormCanvas;
class FormLabel;
class IconGenericButtonLeftRight;
class IconListShowHide;
class IconMute;
class IconTCClock;
class IconTransportFrameBwd;
class IconTransportFrameFwd;
class IconTransportPlayPause;
class IconTransportSkipToEnd;
class IconTransportSkipToStart;
class ModeTimer;
class ModifierKeyAlt;
class ModifierKeyCommand;
class ModifierKeyShift;
class MoviePlayer;
class PassThread;
class QPushButton;
class QSlider;
class QWidget;
class ResizeCanvas;
class ResizeCanvasBodgeFix;
class Timeline;
class TimelineScrollbar;
class UITrackProgressBar;
class UITrackProgressLabels;
class UpdateCheckConnection;
class Window1;
class lbMarkerTypes;
class lbMarkersList;
class lbSourceList;
enum class MoviePlayerRole;

// Makes one of the window's media players; the application's makes real
// players, tests make players with a virtual clock.
using MoviePlayerFactory = std::function<MoviePlayer*(MoviePlayerRole role)>;

// The main window's form: every control, timer, pass and connection, made
// in one fixed order (their numbers in the comments) with its initial
// settings. Creation order is stacking order. Rectangles are in the
// window's content coordinates (1500 x 876 as built).
struct Window1Form {
    // Builds the form on the window's content widget. The window's
    // components connect their handlers afterwards.
    void CreateControls(Window1* window, QWidget* content, const MoviePlayerFactory& makePlayer);

    FormLayout* layout = nullptr;
    // Every object of the form in creation order, by name.
    QList<QPair<QString, QObject*>> objects;
    QObject* object(const QString& name) const;

    // Movie area and track panel (1 to 13).
    FormCanvas* grpCanvasMovies = nullptr;                               // 1
    MoviePlayer* MoviePlayerSecondary = nullptr;                         // 2
    MoviePlayer* MoviePlayerTertiary = nullptr;                          // 3
    MoviePlayer* MoviePlayerPrimary = nullptr;                           // 4
    FormLabel* Label2 = nullptr;                                         // 4a, hidden
    FormCanvas* grpCanvasSourceList = nullptr;                           // 5
    FormLabel* Label1 = nullptr;                                         // 6
    Container_SourceListButtons* Container_SourceListButtons1 = nullptr; // 7
    lbSourceList* lbSources = nullptr;                                   // 8
    FormLabel* LabelAddTracksHint = nullptr;                             // 9
    ResizeCanvasBodgeFix* canvasNobbleHandleLeft = nullptr;              // 10
    FormCanvas* canvasNobbleHandleLeftGraphic = nullptr;                 // 11
    ModeTimer* TimerSourcesHide = nullptr;                               // 12
    ModeTimer* TimerSourcesShow = nullptr;                               // 13

    // Top bar and transport bar (14 to 27).
    FormCanvas* grpCanvasTopToolbar = nullptr;                     // 14
    IconListShowHide* IconListShowHide1 = nullptr;                 // 15
    lbMarkerTypes* lbMarkerTypes1 = nullptr;                       // 16
    IconGenericButtonLeftRight* IconLozengeScrollRight = nullptr;  // 17
    IconGenericButtonLeftRight* IconLozengeScrollLeft = nullptr;   // 18
    FormCanvas* grpCanvasTopToolbar1 = nullptr;                    // 19
    IconTransportSkipToStart* IconTransportSkipToStart1 = nullptr; // 20
    IconTransportSkipToEnd* IconTransportSkipToEnd1 = nullptr;     // 21
    IconTransportFrameFwd* IconTransportFrameFwd1 = nullptr;       // 22
    IconTransportFrameBwd* IconTransportFrameBwd1 = nullptr;       // 23
    IconTransportPlayPause* IconTransportPlayPause1 = nullptr;     // 24
    UITrackProgressLabels* UITrackProgressLabels1 = nullptr;       // 25
    UITrackProgressBar* UITrackProgressBar1 = nullptr;             // 26
    QSlider* VolumeSlider = nullptr;                               // 27

    // Rate controls and marker panel (28 to 42).
    QSlider* RateCtrlSlider = nullptr;                    // 28
    FormLabel* RateCtrlLabel = nullptr;                   // 29
    IconMute* RateCtrlReset = nullptr;                    // 30
    FormCanvas* grpCanvasSideRight = nullptr;             // 31
    FormLabel* LabelFPS = nullptr;                        // 32
    IconTCClock* IconTCClock1 = nullptr;                  // 33
    IconTCClock* IconTCClock2Overlay = nullptr;           // 34
    lbMarkersList* ListboxMarkers = nullptr;              // 35
    FormLabel* LabelAddVardelosHint = nullptr;            // 36
    FormLabel* LabelMarkerTime = nullptr;                 // 37
    FormLabel* LabelMarkerTime1 = nullptr;                // 38
    FormLabel* LabelMarkerTime2 = nullptr;                // 39
    FormLabel* LabelMarkerTime3 = nullptr;                // 40
    ResizeCanvas* canvasNobbleHandleRight = nullptr;      // 41
    FormCanvas* canvasNobbleHandleRightGraphic = nullptr; // 42

    // Timers, passes, the update connection and the hidden audio player
    // (43 to 64).
    ModeTimer* TimerClockUpdater = nullptr;              // 43
    ModeTimer* TimerClockUpdaterSlow = nullptr;          // 44
    ModifierKeyShift* TimerKeyShift = nullptr;           // 45
    ModifierKeyCommand* TimerKeyCommand = nullptr;       // 46
    ModeTimer* TimerDrawTimelineBuffer = nullptr;        // 47
    ModeTimer* TimerClearLozengeHighlight = nullptr;     // 48
    ModeTimer* TimerScrollLozenges = nullptr;            // 49
    ModeTimer* TimerClockOverlayColor = nullptr;         // 50
    ModeTimer* TimerTimelineScrollPosition = nullptr;    // 51
    ModeTimer* TimerTransportAutoScroll = nullptr;       // 52
    ModifierKeyAlt* TimerKeyAlt = nullptr;               // 53
    ModeTimer* TimerAutoSave = nullptr;                  // 54
    PassThread* ThreadAutoSaveAction = nullptr;          // 55
    MoviePlayer* MoviePlayerPrimaryLeft = nullptr;       // 56
    ModeTimer* TimerDrawTimelineVisability = nullptr;    // 59
    ModeTimer* TimerUpdateClosebutton = nullptr;         // 60
    UpdateCheckConnection* URLCheckForUpdates = nullptr; // 61
    ModeTimer* URLCheckUpdatesTimer = nullptr;           // 62
    ModeTimer* SyncMarkersTimer = nullptr;               // 63
    PassThread* SyncMarkersThread = nullptr;             // 64

    // The timeline and its scrollbar, made last (65, 66).
    TimelineScrollbar* canvasTimelineScrollbar = nullptr; // 65
    Timeline* canvasTimeline1 = nullptr;                  // 66

    // Outside the numbered order: timers that nothing starts, and the
    // developer test buttons, invisible, made only in a development build
    // (stage code 0; null in any other).
    ModeTimer* TimerTransportMarkersToTrig = nullptr;
    ModeTimer* TimerMediaSyncTest = nullptr;
    ModeTimer* TimerWindowsCanvasUpdater = nullptr;
    ModeTimer* TimerWindowsMediaPlayerUpdater = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;

private:
    void place(const QString& name, QWidget* widget, const QString& parent, int left, int top, int width,
               int height, int locks, bool visible, int tab);
    void note(const QString& name, QObject* object);
    ModeTimer* timer(Window1* window, const QString& name, int period, int mode);
    void CreateUnnumberedObjects(Window1* window);
};
