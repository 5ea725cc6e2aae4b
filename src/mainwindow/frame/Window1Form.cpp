/*
 * Builds the main window's controls, timers and media players in one pass and keeps a list of them
 * by name. CreateControls makes each widget, sets its starting values and hands it to place(),
 * which passes it to the layout, sets its visibility and records it through note(); timers and
 * other objects without a widget go straight to note(). Parents are referred to by name, so a
 * container has to be placed before whatever sits on it. The tab order is applied after the last
 * placement, and a few extra objects are then made outside the list.
 */
#include "mainwindow/frame/Window1Form.h"

#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconListShowHide.h"
#include "controls/IconMute.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"
#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/PassThread.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressBar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/tracks/Container_SourceListButtons.h"
#include "mainwindow/tracks/lbSourceList.h"

#include "core/global/Services.h"

#include <QPushButton>
#include <QSlider>

namespace {
using namespace FormLock;

// The form's hint texts break their lines with carriage returns.
const QChar CR(13);

// There are no leading breaks here, unlike in markersHint(). This label's rectangle already starts
// at 425, well down a list whose top is at 70, so the text needs no further pushing.
QString tracksHint() {
    return QStringLiteral("Drag and drop media files here to create new tracks ") + CR +
           QStringLiteral("or use the buttons below.");
}

QString markersHint() {
    // Seventeen carriage returns come first to push the text down. The label's rectangle starts
    // only 20 below the top of the marker list, so without them the hint would sit right under the
    // headings.
    return QString(17, CR) + QStringLiteral("Add Vardelos by pressing the buttons above the timeline;") + CR +
           QStringLiteral("or numeric keys 1-9.");
}

// The caller owns the returned label, which has no parent yet, until it is placed on the form.
FormLabel* oneLineLabel(const QString& text, int alignment) {
    auto* label = new FormLabel;
    label->setFormText(text);
    label->setAlignmentCode(alignment);
    label->setTextColor(0x000000);
    return label;
}

// Differs from oneLineLabel() only in the alignment call, which is fixed at code 2 and also passes
// true as its second argument.
FormLabel* hintLabel(const QString& text) {
    auto* label = new FormLabel;
    label->setFormText(text);
    label->setAlignmentCode(2, true);
    label->setTextColor(0x000000);
    return label;
}

QSlider* slider(int minimum, int maximum, int value, int lineStep, int pageStep,
                QSlider::TickPosition ticks) {
    auto* s = new QSlider(Qt::Horizontal);
    // The range has to come before the value, because Qt clamps a value to the current range. A
    // new slider runs from 0 to 99, so setting the volume's 255 first would leave it at 99, and
    // the rate's 100 would also end up as 99.
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setSingleStep(lineStep);
    s->setPageStep(pageStep);
    s->setTickPosition(ticks);
    // The value is reported while the thumb moves, not only at release.
    s->setTracking(true);
    // A click leaves the keyboard where it was: the window's keys (the
    // arrows step the playhead) must not turn into slider steps once the
    // mouse has moved a slider. Tab still reaches it.
    s->setFocusPolicy(Qt::TabFocus);
    s->setAutoFillBackground(false);
    return s;
}

// Gives the three modifier keys one shared polling interval. Callers clear Pressed before calling
// this, so polling begins from a known released state.
void startPoller(ModifierKeyPoller* poller) {
    poller->startPolling(100);
}
} // namespace

// Searches the list from the front and compares names with case. If a name were noted twice, the
// object made first would be returned; an unknown name gives null, so callers must check. For a
// media player the result is the player itself and not its view.
QObject* Window1Form::object(const QString& name) const {
    for (const auto& entry : objects)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

// Gives the object its Qt name and appends it to the list, so both lookups use the same name. The
// object must not be null, and duplicates are not checked for.
void Window1Form::note(const QString& name, QObject* object) {
    object->setObjectName(name);
    objects << qMakePair(name, object);
}

void Window1Form::place(const QString& name, QWidget* widget, const QString& parent, int left, int top,
                        int width, int height, int locks, bool visible, int tab) {
    // The layout gets the widget before its visibility is set. In Qt, showing a widget that has no
    // parent opens it as a separate window, and giving a widget a new parent hides it, so the
    // order of these two calls matters.
    layout->add(name, widget, parent, QRect(left, top, width, height), locks, tab);
    widget->setVisible(visible);
    // The new entry is the last one in the list. The code for the media players relies on this
    // when it replaces the entry straight after calling place().
    note(name, widget);
}

// The mode is a plain int because the header only declares ModeTimer forward and so cannot name
// its nested RunMode type. Callers pass ModeTimer values, which convert to int, and the cast turns
// them back here.
ModeTimer* Window1Form::timer(Window1* window, const QString& name, int period, int mode) {
    auto* t = new ModeTimer(period, static_cast<ModeTimer::RunMode>(mode), window);
    note(name, t);
    return t;
}

// Call this once per form. A second call would append another set of entries to the list and
// overwrite the member pointers. The factory must return a player for every role asked of it,
// since the result is used without a check.
void Window1Form::CreateControls(Window1* window, QWidget* content, const MoviePlayerFactory& makePlayer) {
    layout = new FormLayout(content, window);
    const QString W; // placed on the window

    // ---- Movie area and track panel ----
    grpCanvasMovies = new FormCanvas;
    // As built, the top bar takes rows 0 to 50 and the transport bar rows 816 to 876. Between them
    // lie the track panel (0 to 230), this movie area (231 to 985) and the marker panel (984 to
    // 1500). A change to one rectangle usually needs a matching change in its neighbours.
    place(QStringLiteral("grpCanvasMovies"), grpCanvasMovies, W, 231, 219, 754, 597,
          Top | Left | Bottom | Right, true, 3);

    // Makes one player and places its view, while the player itself becomes a child of the window
    // and is destroyed with it. The three players differ only in role, top and tab number.
    auto player = [&](const QString& name, MoviePlayerRole role, int top, int tab) {
        MoviePlayer* p = makePlayer(role);
        p->setParent(window);
        p->view()->setFocusPolicy(Qt::NoFocus);
        place(name, p->view(), QStringLiteral("grpCanvasMovies"), 455, top, 273, 156, Top | Left, true, tab);
        // place() has just recorded the view under this name; the entry is switched to the player
        // so that object() returns the player. Nothing that adds to the list may come between the
        // two statements, or the wrong entry would be replaced.
        objects.last().second = p;
        p->setObjectName(name);
        return p;
    };
    MoviePlayerSecondary = player(QStringLiteral("MoviePlayerSecondary"), MoviePlayerRole::Secondary, 407, 0);
    MoviePlayerTertiary = player(QStringLiteral("MoviePlayerTertiary"), MoviePlayerRole::Tertiary, 575, 1);
    // Made last of the three, so it stacks above the others if their views ever overlap. As built
    // they are 12 pixels apart: this one ends at 239 + 156 = 395 and the secondary starts at 407.
    MoviePlayerPrimary = player(QStringLiteral("MoviePlayerPrimary"), MoviePlayerRole::Primary, 239, 2);
    // A notice low in the movie area; nothing in the program shows it.
    Label2 = oneLineLabel(QStringLiteral("MARKER SYNC DISABLED...."), 0);
    place(QStringLiteral("Label2"), Label2, QStringLiteral("grpCanvasMovies"), 270, 753, 606, 43, Top | Left,
          false, 3);

    grpCanvasSourceList = new FormCanvas;
    place(QStringLiteral("grpCanvasSourceList"), grpCanvasSourceList, W, 0, 50, 230, 766, Top | Left | Bottom,
          true, 0);
    Label1 = oneLineLabel(QStringLiteral("TRACKS"), 0);
    place(QStringLiteral("Label1"), Label1, QStringLiteral("grpCanvasSourceList"), 12, 50, 100, 20,
          Top | Left, true, 0);
    Container_SourceListButtons1 = new Container_SourceListButtons;
    place(QStringLiteral("Container_SourceListButtons1"), Container_SourceListButtons1,
          QStringLiteral("grpCanvasSourceList"), 0, 786, 230, 30, Left | Bottom | Right, true, 2);
    lbSources = new lbSourceList;
    // The list fills the panel between the heading and the button row: it starts at 70, where the
    // heading ends, and 70 + 716 = 786 is where the buttons begin.
    place(QStringLiteral("lbSources"), lbSources, QStringLiteral("grpCanvasSourceList"), 0, 70, 230, 716,
          Top | Left | Bottom | Right, true, 3);
    LabelAddTracksHint = hintLabel(tracksHint());
    place(QStringLiteral("LabelAddTracksHint"), LabelAddTracksHint, QStringLiteral("lbSources"), 20, 425, 190,
          323, Top | Left | Right, true, 0);
    // The list keeps a pointer to its hint, so this can only be set once the label exists. The
    // label in turn is placed on the list, which is why the list is made first.
    lbSources->emptyListHint = LabelAddTracksHint;
    canvasNobbleHandleLeft = new ResizeCanvasBodgeFix;
    place(QStringLiteral("canvasNobbleHandleLeft"), canvasNobbleHandleLeft,
          QStringLiteral("grpCanvasSourceList"), 227, 50, 8, 766, Top | Left | Bottom, true, 4);
    canvasNobbleHandleLeftGraphic = new FormCanvas;
    // It only draws; the mouse reaches the handle under it.
    canvasNobbleHandleLeftGraphic->setTransparentForMouse(true);
    place(QStringLiteral("canvasNobbleHandleLeftGraphic"), canvasNobbleHandleLeftGraphic,
          QStringLiteral("canvasNobbleHandleLeft"), 227, 50, 8, 766, Top | Left | Bottom, true, 0);
    TimerSourcesHide = timer(window, QStringLiteral("TimerSourcesHide"), 1, ModeTimer::Off);
    TimerSourcesShow = timer(window, QStringLiteral("TimerSourcesShow"), 1, ModeTimer::Off);

    // ---- Top bar ----
    grpCanvasTopToolbar = new FormCanvas;
    place(QStringLiteral("grpCanvasTopToolbar"), grpCanvasTopToolbar, W, 0, 0, 1500, 50, Top | Left | Right,
          true, 6);
    IconListShowHide1 = new IconListShowHide;
    IconListShowHide1->mHighlight = false;
    IconListShowHide1->statusIsHidden = false;
    place(QStringLiteral("IconListShowHide1"), IconListShowHide1, QStringLiteral("grpCanvasTopToolbar"), 20,
          17, 18, 16, Top | Left, true, 0);
    lbMarkerTypes1 = new lbMarkerTypes;
    lbMarkerTypes1->mWindow = window;
    // Column numbers start at zero, so -1 matches no column and nothing is highlighted at first.
    lbMarkerTypes1->mHighlightColumn = -1;
    lbMarkerTypes1->mSumOfColumnWidths = 0;
    lbMarkerTypes1->XPosOfCentreOfSettingsButton = 0;
    place(QStringLiteral("lbMarkerTypes1"), lbMarkerTypes1, QStringLiteral("grpCanvasTopToolbar"), 264, 10,
          1000, 30, Top | Left | Right, true, 2);
    // Common starting values for the two arrows beside the marker type strip. Both are placed
    // hidden, one ending at 263 just before the strip starts at 264, the other starting at 1272
    // after the strip ends at 1264.
    auto scrollButton = [](IconGenericButtonLeftRight* b) {
        b->ButtonColor = 0x324E6B;
        b->Caption = QStringLiteral("Button");
        b->mHighlight = false;
        b->statusIsHidden = false;
    };
    IconLozengeScrollRight = new IconGenericButtonLeftRight;
    scrollButton(IconLozengeScrollRight);
    place(QStringLiteral("IconLozengeScrollRight"), IconLozengeScrollRight,
          QStringLiteral("grpCanvasTopToolbar"), 1272, 10, 30, 30, Top | Right, false, 5);
    IconLozengeScrollLeft = new IconGenericButtonLeftRight;
    scrollButton(IconLozengeScrollLeft);
    place(QStringLiteral("IconLozengeScrollLeft"), IconLozengeScrollLeft,
          QStringLiteral("grpCanvasTopToolbar"), 233, 10, 30, 30, Top | Left, false, 6);

    // ---- Transport bar ----
    grpCanvasTopToolbar1 = new FormCanvas;
    place(QStringLiteral("grpCanvasTopToolbar1"), grpCanvasTopToolbar1, W, 0, 816, 1500, 60,
          Left | Bottom | Right, true, 7);
    const QString bar = QStringLiteral("grpCanvasTopToolbar1");
    IconTransportSkipToStart1 = new IconTransportSkipToStart;
    place(QStringLiteral("IconTransportSkipToStart1"), IconTransportSkipToStart1, bar, 1002, 832, 30, 30,
          Bottom | Right, true, 3);
    IconTransportSkipToEnd1 = new IconTransportSkipToEnd;
    place(QStringLiteral("IconTransportSkipToEnd1"), IconTransportSkipToEnd1, bar, 1142, 832, 30, 30,
          Bottom | Right, true, 4);
    IconTransportFrameFwd1 = new IconTransportFrameFwd;
    IconTransportFrameFwd1->ButtonColor = 0x324E6B;
    place(QStringLiteral("IconTransportFrameFwd1"), IconTransportFrameFwd1, bar, 1107, 832, 30, 30,
          Bottom | Right, true, 5);
    IconTransportFrameBwd1 = new IconTransportFrameBwd;
    IconTransportFrameBwd1->ButtonColor = 0x324E6B;
    place(QStringLiteral("IconTransportFrameBwd1"), IconTransportFrameBwd1, bar, 1037, 832, 30, 30,
          Bottom | Right, true, 6);
    // Nothing plays before a track is loaded: the button offers play.
    IconTransportPlayPause1 = new IconTransportPlayPause;
    place(QStringLiteral("IconTransportPlayPause1"), IconTransportPlayPause1, bar, 1072, 832, 30, 30,
          Bottom | Right, true, 7);
    UITrackProgressLabels1 = new UITrackProgressLabels;
    UITrackProgressLabels1->TrackLabel = QString();
    place(QStringLiteral("UITrackProgressLabels1"), UITrackProgressLabels1, bar, 230, 832, 750, 43,
          Left | Bottom | Right, true, 8);
    // This bar sits on the labels control and not directly on the transport bar. Its rectangle is
    // still given in window coordinates: 280, 840 is 50 to the right of and 8 below its parent's
    // corner at 230, 832.
    UITrackProgressBar1 = new UITrackProgressBar;
    place(QStringLiteral("UITrackProgressBar1"), UITrackProgressBar1,
          QStringLiteral("UITrackProgressLabels1"), 280, 840, 650, 25, Left | Bottom | Right, true, 0);
    // Starts at the top of its range, so the volume is at full until something lowers it.
    VolumeSlider = slider(0, 255, 255, 1, 20, QSlider::NoTicks);
    place(QStringLiteral("VolumeSlider"), VolumeSlider, bar, 1380, 839, 100, 23, Bottom | Right, true, 9);

    // ---- Rate controls ----
    RateCtrlSlider = slider(25, 400, 100, 75, 75, QSlider::TicksAbove);
    place(QStringLiteral("RateCtrlSlider"), RateCtrlSlider, bar, 1240, 844, 82, 23, Bottom | Right, false,
          14);
    RateCtrlLabel = oneLineLabel(QStringLiteral("1x"), 0);
    place(QStringLiteral("RateCtrlLabel"), RateCtrlLabel, bar, 1328, 836, 41, 20, Bottom | Right, false, 15);
    RateCtrlReset = new IconMute;
    RateCtrlReset->ButtonCaption = QStringLiteral("MUTE");
    RateCtrlReset->buttonOutline = true;
    RateCtrlReset->HighlightFill = 0x000000;
    RateCtrlReset->mHighlight = false;
    RateCtrlReset->statusIsHidden = false;
    place(QStringLiteral("RateCtrlReset"), RateCtrlReset, bar, 1212, 837, 20, 20, Bottom | Right, false, 16);

    // ---- Marker panel ----
    grpCanvasSideRight = new FormCanvas;
    place(QStringLiteral("grpCanvasSideRight"), grpCanvasSideRight, W, 984, 50, 516, 766,
          Top | Bottom | Right, true, 1);
    const QString panel = QStringLiteral("grpCanvasSideRight");
    LabelFPS = oneLineLabel(QStringLiteral("30 FPS"), 3);
    place(QStringLiteral("LabelFPS"), LabelFPS, panel, 1417, 55, 72, 20, Top | Right, true, 1);
    // Gives both clocks the same starting values, so the overlay begins as a match for the clock
    // beneath it.
    auto clock = [](IconTCClock* c) {
        c->ClockColor = 0x324E6B;
        c->Timecode = QStringLiteral("Button");
        c->ClockTransparancy = 0;
        c->mHighlight = false;
        c->statusIsHidden = false;
    };
    IconTCClock1 = new IconTCClock;
    clock(IconTCClock1);
    place(QStringLiteral("IconTCClock1"), IconTCClock1, panel, 984, 50, 516, 70, Top | Left | Right, true, 3);
    IconTCClock2Overlay = new IconTCClock;
    clock(IconTCClock2Overlay);
    IconTCClock2Overlay->setEnabled(false);
    // A disabled widget would still keep presses from the clock under it.
    IconTCClock2Overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay is a child of the first clock with the same rectangle and the same locks, so the
    // two stay aligned. Change both placements together.
    place(QStringLiteral("IconTCClock2Overlay"), IconTCClock2Overlay, QStringLiteral("IconTCClock1"), 984, 50,
          516, 70, Top | Left | Right, true, 0);
    ListboxMarkers = new lbMarkersList;
    place(QStringLiteral("ListboxMarkers"), ListboxMarkers, panel, 988, 139, 512, 677,
          Top | Left | Bottom | Right, true, 4);
    LabelAddVardelosHint = hintLabel(markersHint());
    // The hint leaves a margin of 20 on each side of the list: 988 + 20 = 1008 across, 139 + 20 =
    // 159 down, and 512 - 40 = 472 by 677 - 40 = 637 in size.
    place(QStringLiteral("LabelAddVardelosHint"), LabelAddVardelosHint, QStringLiteral("ListboxMarkers"),
          1008, 159, 472, 637, Top | Left | Right, true, 0);
    LabelMarkerTime = oneLineLabel(QStringLiteral("TIME"), 2);
    place(QStringLiteral("LabelMarkerTime"), LabelMarkerTime, panel, 988, 119, 89, 20, Top | Left, true, 5);
    LabelMarkerTime1 = oneLineLabel(QStringLiteral("CUE TYPE"), 2);
    place(QStringLiteral("LabelMarkerTime1"), LabelMarkerTime1, panel, 1071, 119, 110, 20, Top | Left, true,
          6);
    LabelMarkerTime2 = oneLineLabel(QStringLiteral("NOTE"), 0);
    place(QStringLiteral("LabelMarkerTime2"), LabelMarkerTime2, panel, 1193, 119, 268, 20, Top | Left, true,
          7);
    LabelMarkerTime3 = oneLineLabel(QStringLiteral("FADE"), 0);
    // Of the labels made here, this is the only one asked to report mouse presses.
    LabelMarkerTime3->setReportsMouseDown(true);
    place(QStringLiteral("LabelMarkerTime3"), LabelMarkerTime3, panel, 1453, 119, 41, 20, Top | Right, true,
          8);
    canvasNobbleHandleRight = new ResizeCanvas;
    place(QStringLiteral("canvasNobbleHandleRight"), canvasNobbleHandleRight, panel, 980, 50, 8, 766,
          Top | Left | Bottom, true, 9);
    canvasNobbleHandleRightGraphic = new FormCanvas;
    canvasNobbleHandleRightGraphic->setTransparentForMouse(true);
    // Unlike the left graphic, this one is placed on the panel beside its handle and not on the
    // handle. It covers the handle because it is made later, so it must let the mouse through for
    // the handle to be dragged.
    place(QStringLiteral("canvasNobbleHandleRightGraphic"), canvasNobbleHandleRightGraphic, panel, 980, 50, 8,
          766, Top | Left | Bottom, true, 10);

    // ---- Timers, passes, connection, hidden audio player ----
    TimerClockUpdater = timer(window, QStringLiteral("TimerClockUpdater"), 33, ModeTimer::Multiple);
    TimerClockUpdaterSlow = timer(window, QStringLiteral("TimerClockUpdaterSlow"), 20, ModeTimer::Multiple);
    TimerKeyShift = new ModifierKeyShift(window);
    TimerKeyShift->Pressed = false;
    note(QStringLiteral("TimerKeyShift"), TimerKeyShift);
    startPoller(TimerKeyShift);
    TimerKeyCommand = new ModifierKeyCommand(window);
    TimerKeyCommand->Pressed = false;
    note(QStringLiteral("TimerKeyCommand"), TimerKeyCommand);
    startPoller(TimerKeyCommand);
    TimerDrawTimelineBuffer = timer(window, QStringLiteral("TimerDrawTimelineBuffer"), 10, ModeTimer::Off);
    TimerClearLozengeHighlight =
        timer(window, QStringLiteral("TimerClearLozengeHighlight"), 75, ModeTimer::Off);
    TimerScrollLozenges = timer(window, QStringLiteral("TimerScrollLozenges"), 1, ModeTimer::Off);
    TimerClockOverlayColor = timer(window, QStringLiteral("TimerClockOverlayColor"), 10, ModeTimer::Off);
    TimerTimelineScrollPosition =
        timer(window, QStringLiteral("TimerTimelineScrollPosition"), 50, ModeTimer::Off);
    TimerTransportAutoScroll = timer(window, QStringLiteral("TimerTransportAutoScroll"), 29, ModeTimer::Off);
    TimerKeyAlt = new ModifierKeyAlt(window);
    TimerKeyAlt->Pressed = false;
    note(QStringLiteral("TimerKeyAlt"), TimerKeyAlt);
    startPoller(TimerKeyAlt);
    // A period of 60000 milliseconds is one minute. The timer is made Off, so nothing is saved
    // automatically until its mode is changed.
    TimerAutoSave = timer(window, QStringLiteral("TimerAutoSave"), 60000, ModeTimer::Off);
    ThreadAutoSaveAction = new PassThread(1, window);
    note(QStringLiteral("ThreadAutoSaveAction"), ThreadAutoSaveAction);

    MoviePlayerPrimaryLeft = makePlayer(MoviePlayerRole::PrimaryLeft);
    MoviePlayerPrimaryLeft->setParent(window);
    // It lies above the content area and is never seen.
    place(QStringLiteral("MoviePlayerPrimaryLeft"), MoviePlayerPrimaryLeft->view(), W, 1351, -71, 44, 11,
          Top | Left, true, 9);
    MoviePlayerPrimaryLeft->view()->setFocusPolicy(Qt::NoFocus);
    // Same replacement as for the other three players. The focus call in between adds nothing to
    // the list, so the last entry is still this player's view.
    objects.last().second = MoviePlayerPrimaryLeft;
    MoviePlayerPrimaryLeft->setObjectName(QStringLiteral("MoviePlayerPrimaryLeft"));

    // No timer starts a medium that begins after the playhead: it waits
    // for its start on the window's clock (see Window1Transport).
    TimerDrawTimelineVisability =
        timer(window, QStringLiteral("TimerDrawTimelineVisability"), 50, ModeTimer::Off);
    TimerUpdateClosebutton =
        timer(window, QStringLiteral("TimerUpdateClosebutton"), 1000, ModeTimer::Multiple);
    URLCheckForUpdates = new UpdateCheckConnection(window);
    // The flag starts out true, so a request counts as automatic until something clears it.
    URLCheckForUpdates->Window1UpdateRequestWasAutomaic = true;
    note(QStringLiteral("URLCheckForUpdates"), URLCheckForUpdates);
    URLCheckUpdatesTimer = timer(window, QStringLiteral("URLCheckUpdatesTimer"), 3000, ModeTimer::Single);
    SyncMarkersTimer = timer(window, QStringLiteral("SyncMarkersTimer"), 2000, ModeTimer::Multiple);
    SyncMarkersThread = new PassThread(2, window);
    note(QStringLiteral("SyncMarkersThread"), SyncMarkersThread);

    // ---- Timeline ----
    canvasTimelineScrollbar = new TimelineScrollbar;
    // Starts hidden in the gap between the timeline, which ends at 50 + 150 = 200, and the movie
    // area, which starts at 219. It is locked only to the top and left, so unlike the timeline it
    // is not tied to the right edge.
    place(QStringLiteral("canvasTimelineScrollbar"), canvasTimelineScrollbar, W, 231, 205, 754, 10,
          Top | Left, false, 5);
    canvasTimeline1 = new Timeline;
    canvasTimeline1->ZoomLevel = 1.0;
    place(QStringLiteral("canvasTimeline1"), canvasTimeline1, W, 231, 50, 754, 150, Top | Left | Right, true,
          2);

    // Runs after the last numbered control is placed, because tab numbers do not follow creation
    // order. On the window itself the track panel has 0, the marker panel 1, the timeline 2 and
    // the movie area 3, although the movie area is made first and the timeline last.
    layout->applyTabOrder();
    CreateUnnumberedObjects(window);
}

// These objects get a Qt name but never pass through note(), so object() does not find them; use
// the member pointers. It needs the layout and the transport bar to exist already, so it runs at
// the end of CreateControls.
void Window1Form::CreateUnnumberedObjects(Window1* window) {
    const auto idle = [window](const char* name, int period) {
        auto* t = new ModeTimer(period, ModeTimer::Off, window);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    TimerTransportMarkersToTrig = idle("TimerTransportMarkersToTrig", 1000);
    TimerMediaSyncTest = idle("TimerMediaSyncTest", 500);
    TimerWindowsCanvasUpdater = idle("TimerWindowsCanvasUpdater", 1);
    TimerWindowsMediaPlayerUpdater = idle("TimerWindowsMediaPlayerUpdater", 325);

    // For any stage code other than 0 the four button pointers stay null, so code that uses them
    // must check first.
    if (App().StageCode != 0)
        return;
    const QString bar = QStringLiteral("grpCanvasTopToolbar1");
    const auto button = [&](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // Goes to the layout directly, since place() would also add the button to the list. The
        // tab order has already been applied by now, and the button takes no focus, so the tab
        // number of 0 does not matter.
        layout->add(QLatin1String(name), b, bar, QRect(left, 836, 110, 20), Left | Bottom, 0);
        // Hidden only after it has joined the layout. If shown, the first two buttons would cover
        // the transport icons, which occupy 1002 to 1172 in the same rows.
        b->setVisible(false);
        return b;
    };
    // The left edges are 120 apart and each button is 110 wide, which leaves gaps of 10. The last
    // one ends at 1360 + 110 = 1470, inside the built width of 1500.
    PushButton1 = button("PushButton1", "Light Mode Test", 1000);
    PushButton2 = button("PushButton2", "Dark Mode Test", 1120);
    PushButton3 = button("PushButton3", "Shortcut Test", 1240);
    PushButton4 = button("PushButton4", "IMPORT", 1360);
}
