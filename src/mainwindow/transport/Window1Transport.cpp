#include "mainwindow/transport/Window1Transport.h"

#include "controls/Appearance.h"
#include "controls/IDialogs.h"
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
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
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
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/transport/PlayheadGeometry.h"
#include "mainwindow/transport/TimecodeEntry.h"
#include "mainwindow/transport/TransportMath.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace ModuleGlobal;

namespace {
QList<MoviePlayer*> allPlayers(const Window1Form& f) {
    return {f.MoviePlayerPrimary, f.MoviePlayerPrimaryLeft, f.MoviePlayerSecondary, f.MoviePlayerTertiary};
}

// The end of the primary medium told while the clock stands this far before
// it is of a run before a jump back. A player takes an end of its stream
// that comes earlier than a second before its duration for damage, and
// plays on.
constexpr double kStaleEndSec = 1.5;

// The key under which the marker list files a marker's position and the
// follower looks the playhead up: seconds with one decimal.
QString positionKey(double seconds) {
    return QString::number(seconds, 'f', 1);
}
} // namespace

Window1Transport::Window1Transport(Window1& window) : QObject(&window), w(window) {}

void Window1Transport::connectForm() {
    Window1Form& f = w.form();
    using T = Window1Transport;
    connect(f.MoviePlayerPrimary, &MoviePlayer::Stopped, this, &T::MoviePlayerPrimary_Stop);
    connect(f.MoviePlayerPrimary, &MoviePlayer::changed, this, &T::wakePlayheadFeeds);
    // A player that could not recover from an error says so once; the
    // message waits for the player's own handling to end.
    for (MoviePlayer* p : allPlayers(f))
        connect(
            p, &MoviePlayer::failed, this, [](const QString& message) { MessageBoxPro(message); },
            Qt::QueuedConnection);
    connect(f.MoviePlayerPrimary, &MoviePlayer::failed, this, &T::MoviePlayerPrimary_Failed);
    // A stream that cannot be decoded here is told as the track loads; the
    // file plays on without it. A file that ends sooner than it was known
    // to last is told as its end is found; it plays up to there. A part
    // of a file that is missing is told as the player meets it; it plays
    // on past it.
    for (MoviePlayer* p : allPlayers(f))
        for (const auto told : {&MoviePlayer::cannotDecode, &MoviePlayer::endsSooner, &MoviePlayer::damaged})
            connect(
                p, told, this, [](const QString& message) { MessageBoxPro(message); }, Qt::QueuedConnection);
    connect(f.grpCanvasTopToolbar1, &FormCanvas::Paint, this, &T::grpCanvasTopToolbar1_Paint);
    connect(f.IconTransportSkipToStart1, &IconPressButton::Pressed, this,
            &T::IconTransportSkipToStart1_Pressed);
    connect(f.IconTransportSkipToEnd1, &IconPressButton::Pressed, this, &T::IconTransportSkipToEnd1_Pressed);
    connect(f.IconTransportFrameFwd1, &IconPressButton::Pressed, this, &T::IconTransportFrameFwd1_Pressed);
    connect(f.IconTransportFrameBwd1, &IconPressButton::Pressed, this, &T::IconTransportFrameBwd1_Pressed);
    connect(f.IconTransportPlayPause1, &IconPressButton::Pressed, this, &T::IconTransportPlayPause1_Pressed);
    connect(f.lbMarkerTypes1, &lbMarkerTypes::ButtonWasPressed, this, &T::lbMarkerTypes1_ButtonWasPressed);
    f.layout->addOpenHandler(QStringLiteral("lbMarkerTypes1"), [this] { lbMarkerTypes1_Open(); });
    // The bar's keys come here before the bar: the two arrows are consumed.
    f.lbMarkerTypes1->installEventFilter(this);
    f.layout->addOpenHandler(QStringLiteral("IconLozengeScrollRight"),
                             [this] { IconLozengeScrollRight_Open(); });
    connect(f.IconLozengeScrollRight, &IconGenericButtonLeftRight::Pressed, this,
            &T::IconLozengeScrollRight_Pressed);
    f.layout->addOpenHandler(QStringLiteral("IconLozengeScrollLeft"),
                             [this] { IconLozengeScrollLeft_Open(); });
    connect(f.IconLozengeScrollLeft, &IconGenericButtonLeftRight::Pressed, this,
            &T::IconLozengeScrollLeft_Pressed);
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
    connect(f.TimerDrawTimelineVisability, &ModeTimer::Action, this, &T::TimerDrawTimelineVisability_Action);
    connect(f.TimerUpdateClosebutton, &ModeTimer::Action, this, &T::TimerUpdateClosebutton_Action);
    connectUnnumberedObjects();

    // The step buttons draw in the selected marker's colour while Alt is held.
    f.IconTransportFrameFwd1->altKeyDown = [this] { return w.state().key_AltDown; };
    f.IconTransportFrameBwd1->altKeyDown = [this] { return w.state().key_AltDown; };
}

void Window1Transport::releaseForm() {
    w.form().lbMarkerTypes1->removeEventFilter(this);
}

bool Window1Transport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w.form().lbMarkerTypes1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (lbMarkerTypes1_KeyDown(KeyCodeFromQtKey(key->key(), key->text())))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

qint64 Window1Transport::frameFormat() const {
    const Track* track = w.state().LoadedTrack.get();
    return track ? track->tcFrameRate : 30;
}

// ---- commands ----

void Window1Transport::stopAllPlayers() {
    if (m_startWait)
        m_startWait->stop();
    m_clock.stop();
    for (MoviePlayer* p : allPlayers(w.form()))
        p->Stop();
}

QList<std::pair<MoviePlayer*, double>> Window1Transport::playersWithOffsets() const {
    const Window1Form& f = w.form();
    const Track* track = w.state().LoadedTrack.get();
    return {{f.MoviePlayerPrimary, 0.0},
            {f.MoviePlayerPrimaryLeft, 0.0},
            {f.MoviePlayerSecondary, track ? track->trackFileSecondaryOffset : 0.0},
            {f.MoviePlayerTertiary, track ? track->trackFileTertiaryOffset : 0.0}};
}

bool Window1Transport::playsSomething(const MoviePlayer* player) {
    // The silent placeholder (see Window1Tracks::givePlaceholder) is what a
    // player holds where there is nothing to play.
    return player->hasMovie() && player->file() != SilenceFile::path();
}

namespace {
// How often a waiting start looks at the primary player.
constexpr int kStartWaitLookMs = 5;
// A start after a wait runs the clock this much later than the primary
// player is told, so that its pipeline is playing when its place comes,
// also when a busy machine is slow to hand the start to the player's
// thread (a start late by more than a frame or two shows as a picture
// standing while the clock runs).
constexpr qint64 kStartAfterWaitNs = 100'000'000;
// A primary player settled on the place of a start, with nothing under way,
// is ready within moments (its file looked at, the pictures after the
// place made); one still not ready after this long never will be.
constexpr qint64 kMostSettledStartWaitMs = 10000;
} // namespace

void Window1Transport::startOnClock() {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    for (MoviePlayer* p : allPlayers(f))
        if (p->hasMovie())
            SetPlaybackRate(p, s.mRate);
    const double place = s.mPlayheadPositionInSeconds;
    MoviePlayer* primary = f.MoviePlayerPrimary;
    if (!playsSomething(primary) || primary->isReadyAt(place)) {
        if (m_startWait)
            m_startWait->stop();
        // The clock runs from the playhead now: a marker set at once lands
        // where the clock shows.
        runClock(place, 0);
        return;
    }
    // The primary player cannot show the playhead yet: the clock stands
    // on it (a marker set meanwhile lands there), and each player goes to
    // its place, its last picture kept until it shows the place.
    m_clock.stop();
    m_clock.jump(place);
    for (const auto& [player, offset] : playersWithOffsets()) {
        if (!playsSomething(player))
            continue;
        player->Stop();
        player->prepareToPlayAt(place + offset);
    }
    m_startPlace = place;
    m_startSettled.invalidate();
    if (!m_startWait) {
        m_startWait = new QTimer(this);
        m_startWait->setInterval(kStartWaitLookMs);
        connect(m_startWait, &QTimer::timeout, this, &Window1Transport::startWhenPrimaryReady);
    }
    m_startWait->start();
    wakePlayheadFeeds();
}

void Window1Transport::startWhenPrimaryReady() {
    // The wait ends on the transport's state, never on where the playhead
    // stands: the clock's tick moves the playhead onto the film's end when
    // the film's length shrinks under it (its length read to be shorter
    // than the track said), which is no new start. A pause meanwhile (an
    // end, a failed player) has told the transport already, and a move or
    // a new start has made a wait of its own (startOnClock): this start is
    // over. The clock never runs over a picture that does not come: it
    // waits for the primary player as long as that takes. A player that
    // cannot get there says so within bounds of its own: one that fails
    // pauses the transport (MoviePlayerPrimary_Failed); one whose file does
    // not answer is told, and the transport stands on Play as asked, its
    // clock standing, until the user asks again.
    if (!w.state().mIsPlaying) {
        m_startWait->stop();
        return;
    }
    MoviePlayer* primary = w.form().MoviePlayerPrimary;
    if (!primary->isReadyAt(m_startPlace)) {
        if (!primary->isSettled()) {
            m_startSettled.invalidate();
            return;
        }
        // Settled elsewhere than the place: it met damage on its way there
        // and opened its file anew past it. The start is from where it
        // stands, the playhead with it.
        const double at = primary->position();
        if (std::abs(at - m_startPlace) > 0.0005) {
            m_startPlace = at;
            m_clock.jump(at);
            m_startSettled.invalidate();
            wakePlayheadFeeds();
            return;
        }
        // Settled on the place, with nothing under way, and still not
        // ready: its pictures stopped coming without an end or an error.
        // Rather than wait for ever untold, or run the clock over a picture
        // that does not come, the start ends and says so.
        if (!m_startSettled.isValid()) {
            m_startSettled.start();
            return;
        }
        if (m_startSettled.elapsed() < kMostSettledStartWaitMs)
            return;
        m_startWait->stop();
        const QString message =
            QStringLiteral("The file \"%1\" does not show its pictures from %2 s: the transport stops.")
                .arg(QFileInfo(primary->file()).fileName())
                .arg(m_startPlace, 0, 'f', 2);
        SystemLog::warning(message);
        TransportController(TransportControlPause);
        MessageBoxPro(message);
        return;
    }
    m_startWait->stop();
    // A primary film found shorter than the place meanwhile (its file
    // replaced by a shorter one, opened anew for the start, or its length
    // read to be shorter than the track said) stands at its end, where the
    // clock, which shows no place past it, stands too: the start is from
    // there, and the film's end stops the transport as at any end.
    const double end = lengthOfClip();
    runClock(end > 0.0 ? std::min(m_startPlace, end) : m_startPlace, kStartAfterWaitNs);
}

void Window1Transport::runClock(double place, qint64 inNs) {
    m_clock.start(place, w.state().mRate, inNs);
    for (const auto& [player, offset] : playersWithOffsets()) {
        // A player with nothing to play stands; the others join at their
        // places, a medium that begins later waiting for it on the clock.
        if (playsSomething(player))
            player->playOnClock(m_clock, offset);
    }
    wakePlayheadFeeds();
}

void Window1Transport::TransportController(TransportControls command) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    if (!s.LoadedTrack)
        return;
    f.TimerTimelineScrollPosition->setRunMode(ModeTimer::Off);
    f.TimerTransportAutoScroll->setRunMode(ModeTimer::Off);
    const double secondaryOffset = s.LoadedTrack->trackFileSecondaryOffset;
    const double tertiaryOffset = s.LoadedTrack->trackFileTertiaryOffset;
    IconTransportPlayPause* playPause = f.IconTransportPlayPause1;

    switch (command) {
    case TransportControlPlay: {
        // A film that could not be opened at all (the user was told as the
        // track loaded) gives the clock nothing to follow: the transport
        // does not play, rather than show playing over a film that never
        // moves, and says why.
        const MoviePlayer* primary = f.MoviePlayerPrimary;
        if (!primary->file().isEmpty() && primary->file() != SilenceFile::path() && !primary->hasMovie()) {
            const QString message = QStringLiteral("The file \"%1\" could not be opened: the track does not play.")
                                        .arg(QFileInfo(primary->file()).fileName());
            SystemLog::warning(message);
            MessageBoxPro(message);
            break;
        }
        s.mIsPlaying = true;
        startOnClock();
        playPause->DrawPlaySymbol = false;
        playPause->update();
        s.TimerTransportAutoScrollPersenstantIndex = -1;
        f.TimerTimelineScrollPosition->setRunMode(ModeTimer::Multiple);
        f.TimerTransportAutoScroll->setRunMode(ModeTimer::Multiple);
        w.markers().DeSelectAllMarkers();
        break;
    }
    case TransportControlPause: {
        s.mIsPlaying = false;
        // Players on the clock stop where the clock is, not where the last
        // tick of the playhead saw it.
        if (m_clock.isRunning()) {
            m_clock.stop();
            s.mPlayheadPositionInSeconds = clockPosition();
        }
        stopAllPlayers();
        // The players stand on the frame the clock shows (it rounds to the
        // nearest frame), so the picture, the clock and a marker added now
        // agree.
        s.mPlayheadPositionInSeconds = placeOnFrame(s.mPlayheadPositionInSeconds);
        const double t = s.mPlayheadPositionInSeconds;
        f.MoviePlayerPrimary->setPosition(t);
        f.MoviePlayerPrimaryLeft->setPosition(t);
        f.MoviePlayerSecondary->setPosition(t + secondaryOffset);
        f.MoviePlayerTertiary->setPosition(t + tertiaryOffset);
        playPause->DrawPlaySymbol = true;
        playPause->update();
        break;
    }
    case TransportControlSkipToEnd:
    case TransportControlSkipToStart: {
        // Both skips stop playback as a pause does, so nothing starts after
        // the skip.
        stopAllPlayers();
        s.mIsPlaying = false;
        const bool toEnd = command == TransportControlSkipToEnd;
        // The end is the last frame: the end of the media itself shows the
        // last picture while the clock would name the frame after it.
        const double t = toEnd ? placeOnFrame(f.MoviePlayerPrimary->duration()) : 0.0;
        f.MoviePlayerPrimary->setPosition(t);
        f.MoviePlayerPrimaryLeft->setPosition(t);
        f.MoviePlayerSecondary->setPosition(t + secondaryOffset);
        f.MoviePlayerTertiary->setPosition(t + tertiaryOffset);
        if (toEnd)
            f.canvasTimelineScrollbar->ScrollToPosition(t, f.MoviePlayerPrimary->duration());
        playPause->DrawPlaySymbol = true;
        playPause->update();
        if (!toEnd)
            f.canvasTimelineScrollbar->ScrollToPosition(0.0, f.MoviePlayerPrimary->duration());
        // The clock tick takes the players' new place into the playhead.
        break;
    }
    case TransportControlSkipBackwards1:
    case TransportControlSkipForwards1:
    case TransportControlSkipBackwards2:
    case TransportControlSkipForwards2:
    case TransportControlSkipBackwards3:
    case TransportControlSkipForwards3: {
        if (!mPreferences)
            break;
        const XmlWritePrefs& p = *mPreferences;
        const struct {
            qint64 seconds, frames;
        } sets[] = {{p.pSkipSeconds1, p.pSkipFrames1},
                    {p.pSkipSeconds2, p.pSkipFrames2},
                    {p.pSkipSeconds3, p.pSkipFrames3}};
        const qint64 index = command - TransportControlSkipBackwards1;
        const bool forwards = index % 2 == 1;
        const auto& set = sets[index / 2];
        TransportTenFrameSkip(forwards ? QStringLiteral("Forwards") : QStringLiteral("Backwards"),
                              set.seconds, set.frames);
        break;
    }
    case TransportControlPlaybackEnded: {
        // The end of the primary medium stops the clock there, and with it
        // the players that run on it.
        if (m_clock.isRunning())
            stopAllPlayers();
        s.mIsPlaying = false;
        playPause->DrawPlaySymbol = true;
        playPause->update();
        // The primary player has stopped at its end by itself; the playhead
        // is the clock's last copy of its position, up to a tick behind, so
        // it takes the player's place, on its last frame, before the others
        // are aligned to it.
        s.mPlayheadPositionInSeconds = placeOnFrame(f.MoviePlayerPrimary->position());
        const double t = s.mPlayheadPositionInSeconds;
        f.MoviePlayerPrimary->setPosition(t);
        f.MoviePlayerPrimaryLeft->setPosition(t);
        f.MoviePlayerSecondary->Stop();
        f.MoviePlayerTertiary->Stop();
        f.MoviePlayerSecondary->setPosition(t + secondaryOffset);
        f.MoviePlayerTertiary->setPosition(t + tertiaryOffset);
        break;
    }
    case TransportControlSkipToStartAndPlay:
        TransportController(TransportControlSkipToStart);
        // Play starts at the playhead, which the skip leaves to the clock
        // tick: bring it to the start first.
        s.mPlayheadPositionInSeconds = f.MoviePlayerPrimary->position();
        TransportController(TransportControlPlay);
        break;
    }
}

void Window1Transport::TransportTenFrameSkip(const QString& direction, qint64 seconds, qint64 frames) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    if (!s.LoadedTrack)
        return;
    const qint64 format = s.LoadedTrack->tcFrameRate;
    const bool forwards = direction == QLatin1String("Forwards");
    const double start = s.mIsPlaying ? clockPosition() : s.mPlayheadPositionInSeconds;
    const double step = TransportMath::stepSeconds(seconds, frames, format);
    UpdateMoviePosition(TransportMath::stepTarget(start, step, forwards, lengthOfClip(), format));

    // With Alt held the selected markers move by the same, unrounded, step.
    lbMarkersList* list = f.ListboxMarkers;
    if (!s.key_AltDown || list->selectedRowIndex() == -1)
        return;
    w.markers().Undo_AddToStack();
    log(QStringLiteral("undo add to stack from 'TransportTenFrameSkip'"));
    QList<int> rows;
    QList<qint64> ids;
    for (int row = 0; row < list->rowCount() && row < s.mMarkersToDraw.size(); ++row)
        if (list->isRowSelected(row)) {
            rows << row;
            ids << s.mMarkersToDraw[row]->markerUID;
        }
    if (rows.isEmpty())
        return;
    const double delta = forwards ? step : -step;
    const double length = lengthOfClip();
    for (const int row : std::as_const(rows)) {
        // The nudge is an explicit command on the selection: it moves the
        // markers of a locked type too.
        Marker& m = *s.mMarkersToDraw[row];
        double position = m.markerPositionSeconds + delta;
        if (position < 0.0)
            position = 0.0;
        else if (position > length)
            position = length;
        m.markerPositionSeconds = position;
        m.UpdateDBCurrentPosition();
        list->setCellText(row, 0, m.markerPositionDisplay());
    }
    const qint64 anchor = ids.first();

    w.markers().UpdateMarkersToListbox();
    const auto& markers = s.mMarkersToDraw;
    for (int row = 0; row < markers.size(); ++row) {
        if (markers[row]->markerUID != anchor)
            continue;
        list->setSelectedRowIndex(row);
        list->mScrollPosition = row;
        list->setScrollPosition(list->cMidScrollToPosition());
        // Every player goes to the anchor marker, so picture and routed
        // sound stay in step.
        const double position = markers[row]->markerPositionSeconds;
        UpdateMoviePosition(position);
        f.canvasTimelineScrollbar->ScrollToPosition(position, lengthOfClip());
        break;
    }
    for (int row = 0; row < s.mMarkersToDraw.size(); ++row)
        if (ids.contains(s.mMarkersToDraw[row]->markerUID))
            list->setRowSelected(row, true);
}

double Window1Transport::placeOnFrame(double seconds) const {
    return TransportMath::framePlace(seconds, lengthOfClip(), frameFormat());
}

void Window1Transport::UpdateMoviePosition(double seconds) {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    // Whatever moves the playhead (the progress bar's pixels, a typed time,
    // a marker made at another frame format) moves it onto a frame, so
    // that the picture, which is the frame holding the place, is the frame
    // the clock names and the place a new marker takes.
    seconds = placeOnFrame(seconds);
    s.mPlayheadPositionInSeconds = seconds;
    if (s.LoadedTrack && s.mIsPlaying) {
        // While playing, the clock starts again from the new place and
        // every player joins it there: none stands for the seek first.
        startOnClock();
    } else {
        f.MoviePlayerPrimary->setPosition(seconds);
        f.MoviePlayerPrimaryLeft->setPosition(seconds);
        if (s.LoadedTrack) {
            f.MoviePlayerSecondary->setPosition(seconds + s.LoadedTrack->trackFileSecondaryOffset);
            f.MoviePlayerTertiary->setPosition(seconds + s.LoadedTrack->trackFileTertiaryOffset);
        }
    }
    f.canvasTimeline1->update();
    CreateMarkersToTrig();
}

double Window1Transport::clockPosition() const {
    if (m_clock.isRunning() || w.state().mIsPlaying) {
        // The clock runs on past the end of the primary medium until its
        // player has told its end.
        const double at = std::max(0.0, m_clock.now());
        const double end = lengthOfClip();
        return end > 0.0 ? std::min(at, end) : at;
    }
    return w.form().MoviePlayerPrimary->position();
}

void Window1Transport::CreateMarkersToTrig() {
    Window1State& s = w.state();
    const MoviePlayer* primary = w.form().MoviePlayerPrimary;
    if (!primary->hasMovie())
        return;
    const double p = clockPosition();
    s.mMarkersToTrig.clear();
    const auto& markers = s.mMarkersToDraw;
    for (int i = 0; i < markers.size(); ++i) {
        const double at = markers[i]->markerPositionSeconds;
        // Of several markers at one position only the first is taken.
        if (i > 0 && at == markers[i - 1]->markerPositionSeconds)
            continue;
        if (p < at && at < p + 11.0) {
            markers[i]->mListboxIndex = i;
            s.mMarkersToTrig << markers[i];
        }
    }
}

// ---- audio and rate ----

bool Window1Transport::primaryIsHeard() const {
    // The primary player plays the chosen stream of a file with several
    // itself (PlayerFileProbe).
    const Track* track = w.state().LoadedTrack.get();
    return !track || track->trackAudioSetting == TrackAudioSettingNativeStereo;
}

void Window1Transport::UpdateAudioFromSetting() {
    Window1Form& f = w.form();
    const Track* track = w.state().LoadedTrack.get();
    if (!track)
        return;
    const TrackAudioSettings setting = track->trackAudioSetting;
    // A routed file that is not there (yet) loads nothing: the player keeps
    // what it holds (after a track load, the silent placeholder). Native
    // stereo is heard from the primary player.
    if (setting >= TrackAudioSettingLeftMono && setting <= TrackAudioSettingRightSolo) {
        const QString& file = track->routedAudioFile(setting);
        if (!file.isEmpty() && QFileInfo::exists(file))
            f.MoviePlayerPrimaryLeft->open(file, track->trackFilePrimaryProbeDuration);
        if (setting == TrackAudioSettingLeftSolo)
            log(QStringLiteral("Left solo audio: ") + file);
    }
    MoviePlayer* left = f.MoviePlayerPrimaryLeft;
    // A file opened while the clock runs joins it where it is.
    if (m_clock.isRunning() && playsSomething(left))
        left->playOnClock(m_clock, 0.0);
    else
        left->setPosition(w.state().mPlayheadPositionInSeconds);
    UpdateAudioVolume();
}

void Window1Transport::UpdateAudioVolume() {
    Window1Form& f = w.form();
    const int volume = static_cast<int>(std::trunc(gMasterVolume));
    // The setting decides who is heard, not whether a routed file loaded.
    const bool primary = primaryIsHeard();
    f.MoviePlayerPrimary->setVolume(primary ? volume : 0);
    f.MoviePlayerPrimaryLeft->setVolume(primary ? 0 : volume);
    f.MoviePlayerSecondary->setVolume(0);
    f.MoviePlayerTertiary->setVolume(0);
}

void Window1Transport::SetPlaybackRate(MoviePlayer* player, double rate) {
    player->setRate(rate);
}

// ---- clock and time entry ----

QString Window1Transport::PlayheadDisplay(double seconds) const {
    const Track* track = w.state().LoadedTrack.get();
    double t = seconds;
    if (track && mPreferences && mPreferences->pShowOffset)
        t += track->tcOffset;
    return secondsToHHMMSSFF(t, frameFormat());
}

bool Window1Transport::CalcFrameEntryValidationTest(const QString& text, bool allowNegative) const {
    return TimecodeEntry::CalcFrameEntryValidationTest(text, allowNegative, frameFormat());
}

double Window1Transport::CalcFrameEntryTryAndFigureOut(const QString& text) const {
    return TimecodeEntry::CalcFrameEntryTryAndFigureOut(text, frameFormat());
}

double Window1Transport::CalcFrameEntryToDouble(const QString& text, bool allowNegative) const {
    return TimecodeEntry::CalcFrameEntryToDouble(text, allowNegative, frameFormat());
}

bool Window1Transport::askForTime(const QString& caption, QString& entered) {
    const Window1State& s = w.state();
    const IconTCClock* clock = w.form().IconTCClock1;
    const int popupWidth = PopupEntryWindow().width();
    // Centred under the big clock, in screen coordinates.
    const QPoint clockAt = clock->mapToGlobal(QPoint(0, 0));
    PopupEntryRequest request;
    request.within = &w;
    request.position =
        QPoint(static_cast<int>(std::trunc(clockAt.x() + clock->width() / 2.0 - popupWidth / 2.0)),
               clockAt.y() + clock->height());
    request.holdPosition = true;
    request.DrawUnder = true;
    request.caption = caption;
    // The entry always works in offset time, whatever the clock shows.
    request.text = secondsToHHMMSSFF(s.mPlayheadPositionInSeconds + s.LoadedTrack->tcOffset, frameFormat());
    const PopupEntryResult result = Dialogs::get().popupEntry(request);
    // Only a confirmed entry counts: Escape, the close mark or a click
    // elsewhere changes nothing.
    if (!result.EnterPressed && !result.TabPressed)
        return false;
    entered = result.dataEntered;
    return true;
}

void Window1Transport::NewOffsetFromCurrentTime() {
    Window1State& s = w.state();
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()) < 1 ||
        !s.LoadedTrack)
        return;
    QString entered;
    if (!askForTime(QStringLiteral("new time at current position"), entered))
        return;
    const double t = CalcFrameEntryToDouble(entered, false);
    const double offset = t - s.mPlayheadPositionInSeconds;
    if (offset < 0.0) {
        MessageBoxPro(QStringLiteral("This would become a negative offset in the past and is not allowed."));
        return;
    }
    s.LoadedTrack->tcOffset = offset;
    s.LoadedTrack->UpdateDBRecord();
    if (mPreferences)
        mPreferences->pShowOffset = true;
    // The next clock tick sees a changed position and redraws with the offset.
    s.mLastPositionInSeconds -= 1.0;
    wakePlayheadFeeds();
    w.markers().UpdateMarkersToListbox();
}

// ---- step buttons ----

void Window1Transport::invalidateStepButtons() {
    w.form().IconTransportFrameBwd1->update();
    w.form().IconTransportFrameFwd1->update();
}

void Window1Transport::AltKeyBwdFwdColoring() {
    const lbMarkersList* list = w.form().ListboxMarkers;
    const auto& markers = w.state().mMarkersToDraw;
    const int row = list->selectedRowIndex();
    if (row < 0 || row >= markers.size())
        return;
    const Color color = markers[row]->markerColor();
    w.form().IconTransportFrameBwd1->ButtonColor = color;
    w.form().IconTransportFrameFwd1->ButtonColor = color;
    invalidateStepButtons();
}

// ---- geometry ----

double Window1Transport::lengthOfClip() const {
    const MoviePlayer* p = w.form().MoviePlayerPrimary;
    return p->hasMovie() ? p->duration() : 0.0;
}

double Window1Transport::cPixelsPerSecond() const {
    const Track* track = w.state().LoadedTrack.get();
    const Timeline* t = w.form().canvasTimeline1;
    return PlayheadGeometry::pixelsPerSecond(track && track->trackImagePrimary.exists(), t->ZoomLevel,
                                             t->width(), lengthOfClip());
}

double Window1Transport::cSecondsPerPixel() const {
    const Track* track = w.state().LoadedTrack.get();
    const Timeline* t = w.form().canvasTimeline1;
    return PlayheadGeometry::secondsPerPixel(track && track->trackImagePrimary.exists(), t->ZoomLevel,
                                             t->width(), lengthOfClip());
}

qint64 Window1Transport::cPlayheadPositionInPixels() const {
    const Track* track = w.state().LoadedTrack.get();
    const Timeline* t = w.form().canvasTimeline1;
    return PlayheadGeometry::playheadPixel(track && track->trackImagePrimary.exists(), t->ZoomLevel,
                                           t->width(), lengthOfClip(), t->XPositionScrollOffset,
                                           w.state().mPlayheadPositionInSeconds);
}

double Window1Transport::cTotalSecondsInCanvas() const {
    return w.form().canvasTimeline1->width() * cSecondsPerPixel();
}

double Window1Transport::cTimeRemaining() const {
    const MoviePlayer* p = w.form().MoviePlayerPrimary;
    return p->hasMovie() ? p->duration() - p->position() : 0.0;
}

double Window1Transport::cTimeElasped() const {
    const MoviePlayer* p = w.form().MoviePlayerPrimary;
    return p->hasMovie() ? p->duration() - cTimeRemaining() : 0.0;
}

double Window1Transport::mtb_cDuration() const {
    return w.form().MoviePlayerPrimary->duration();
}

double Window1Transport::mtb_cPosition() const {
    return w.form().MoviePlayerPrimary->position();
}

double Window1Transport::mtb_cElapsed() const {
    return mtb_cDuration() - mtb_cPosition();
}

double Window1Transport::mtb_cRemaining() const {
    return mtb_cDuration() - mtb_cElapsed();
}

double Window1Transport::mtb_Offset() const {
    const Track* track = w.state().LoadedTrack.get();
    return track ? track->tcOffset : 0.0;
}

// ---- handlers ----

void Window1Transport::MoviePlayerPrimary_Stop() {
    // An end told by the primary player as the clock was sent back (a jump
    // while playing) is of the run before: the player has joined the clock
    // again at the new place.
    if (m_clock.isRunning() && m_clock.now() < lengthOfClip() - kStaleEndSec)
        return;
    TransportController(TransportControlPlaybackEnded);
}

void Window1Transport::MoviePlayerPrimary_Failed() {
    // The clock has nothing left to follow: playback stops as a pause
    // stops it.
    if (w.state().mIsPlaying)
        TransportController(TransportControlPause);
}

void Window1Transport::grpCanvasTopToolbar1_Paint(QPainter& p) {
    const QWidget* bar = w.form().grpCanvasTopToolbar1;
    if (ForceDarkModeAlways || systemIsInDarkMode())
        p.fillRect(bar->rect(), kitColor(uiColour11_DarkToolbarBackground));
    else
        p.fillRect(bar->rect(), kitColor(cTextColor, 95));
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
    // The button toggles on what it shows, not on the playing flag.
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

bool Window1Transport::lbMarkerTypes1_KeyDown(qint64 key) {
    if (key == 30) {
        w.form().ListboxMarkers->ArrowKeyUpAction(QStringLiteral("Up"));
        return true;
    }
    if (key == 31) {
        w.form().ListboxMarkers->ArrowKeyUpAction(QStringLiteral("Down"));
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
    if (bar->width() < bar->mSumOfColumnWidths) {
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

void Window1Transport::RateCtrlSlider_ValueChanged() {
    Window1Form& f = w.form();
    const double rate = TransportMath::snappedRate(f.RateCtrlSlider->value());
    {
        // The slider shows the snapped rate; that change needs no second pass.
        const QSignalBlocker blocker(f.RateCtrlSlider);
        f.RateCtrlSlider->setValue(static_cast<int>(std::lround(rate * 100.0)));
    }
    f.RateCtrlReset->mHighlight = false;
    if (f.RateCtrlSlider->value() == 100) {
        f.RateCtrlReset->hide();
        f.RateCtrlLabel->setTextColor(0x808080);
    } else {
        f.RateCtrlReset->show();
        f.RateCtrlLabel->setTextColor(Color3_Red);
    }
    f.RateCtrlLabel->setText(TransportMath::rateLabel(rate));
    w.state().mRate = rate;
    // Playing, the players start again at the new rate from where the
    // clock is: the clock changes its rate at once, and they with it. While
    // paused the rate is only kept; the next play gives it.
    if (w.state().mIsPlaying && w.state().LoadedTrack) {
        w.state().mPlayheadPositionInSeconds = clockPosition();
        startOnClock();
    }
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
    Window1State& s = w.state();
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()) < 1 ||
        !s.LoadedTrack)
        return;
    QString entered;
    if (!askForTime(QStringLiteral("set playhead position to:"), entered))
        return;
    const double v = CalcFrameEntryToDouble(entered, false);
    if (v == TimecodeEntry::kInvalidEntry)
        return;
    // The entry is in offset time whatever the clock shows.
    UpdateMoviePosition(v - s.LoadedTrack->tcOffset);
}

// ---- timers ----

void Window1Transport::TimerClockUpdater_Action() {
    Window1Form& f = w.form();
    Window1State& s = w.state();
    if (!f.MoviePlayerPrimary->hasMovie()) {
        f.TimerClockUpdater->setResting(true);
        return;
    }
    const double position = clockPosition();
    // An unmoved player costs no repaint; a paused one rests the clock
    // until the player reports a change.
    if (position == s.mLastPositionInSeconds) {
        if (!s.mIsPlaying)
            f.TimerClockUpdater->setResting(true);
        return;
    }
    s.mLastPositionInSeconds = position;
    const QString text = PlayheadDisplay(position);
    f.IconTCClock1->showTimecode(text);
    f.IconTCClock2Overlay->showTimecode(text);
    s.mPlayheadPositionInSeconds = position;
    w.timeline().showPlayheadMove();
}

void Window1Transport::wakePlayheadFeeds() {
    w.form().TimerClockUpdater->setResting(false);
    w.form().TimerClockUpdaterSlow->setResting(false);
}

void Window1Transport::setStepValues(qint64 back, qint64 forward) {
    w.form().IconTransportFrameBwd1->mValue = back;
    w.form().IconTransportFrameFwd1->mValue = forward;
    invalidateStepButtons();
}

void Window1Transport::TimerKeyShift_KeyDown() {
    log(QStringLiteral("Shift-key down"));
    w.state().key_ShiftDown = true;
    setStepValues(TransportControlSkipBackwards2, TransportControlSkipForwards2);
}

void Window1Transport::TimerKeyShift_KeyUp() {
    log(QStringLiteral("Shift-key up"));
    w.state().key_ShiftDown = false;
    setStepValues(TransportControlSkipBackwards1, TransportControlSkipForwards1);
}

void Window1Transport::TimerKeyCommand_KeyDown() {
    log(QStringLiteral("Command-key down"));
    w.state().key_CommandDown = true;
    setStepValues(TransportControlSkipBackwards3, TransportControlSkipForwards3);
}

void Window1Transport::TimerKeyCommand_KeyUp() {
    log(QStringLiteral("Command-key up"));
    w.state().key_CommandDown = false;
    setStepValues(TransportControlSkipBackwards1, TransportControlSkipForwards1);
}

void Window1Transport::TimerKeyAlt_KeyDown() {
    log(QStringLiteral("Alt-key down"));
    w.state().key_AltDown = true;
    if (w.form().ListboxMarkers->selectedRowIndex() != -1)
        AltKeyBwdFwdColoring();
}

void Window1Transport::TimerKeyAlt_KeyUp() {
    log(QStringLiteral("Alt-key up"));
    w.state().key_AltDown = false;
    invalidateStepButtons();
}

void Window1Transport::TimerDrawTimelineBuffer_Action() {
    // The load has put the playhead at the track's remembered position
    // already; moved now, it would undo whatever the user did meanwhile.
    w.form().canvasTimeline1->update();
    w.form().TimerDrawTimelineVisability->setRunMode(ModeTimer::Single);
}

void Window1Transport::TimerDrawTimelineVisability_Action() {
    w.form().canvasTimeline1->show();
}

void Window1Transport::TimerClearLozengeHighlight_Action() {
    log(QStringLiteral("Timer clear highlight running"));
    w.form().lbMarkerTypes1->mHighlightColumn = -1;
    w.form().lbMarkerTypes1->update();
}

void Window1Transport::TimerScrollLozenges_Action() {
    // Right 1 pixel a tick, left 2; a 2-pixel step past the target comes
    // back by 1 on the next tick.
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
    Window1Form& f = w.form();
    if (!s.mIsPlaying || !mPreferences || !mPreferences->pAutoScrollCuelist)
        return;
    const auto hit =
        dMkrToDrawPositionInSeconds_ArrayValue.constFind(positionKey(s.mPlayheadPositionInSeconds));
    if (hit == dMkrToDrawPositionInSeconds_ArrayValue.constEnd())
        return;
    const qint64 row = hit.value();
    lbMarkersList* list = f.ListboxMarkers;
    if (list->selectedRowIndex() != row) {
        list->setSelectedRowIndex(static_cast<int>(row));
        list->mScrollPosition = row;
        list->setScrollPosition(list->cMidScrollToPosition());
    }
    if (!mPreferences->pClockColorChange || row < 0 || row >= s.mMarkersToDraw.size())
        return;
    // Every matching tick restarts the flash from opaque.
    IconTCClock* overlay = f.IconTCClock2Overlay;
    overlay->ClockColor = s.mMarkersToDraw[row]->markerColor();
    overlay->ClockTransparancy = 0;
    overlay->show();
    overlay->update();
    f.TimerClockOverlayColor->setRunMode(ModeTimer::Multiple);
}

void Window1Transport::TimerUpdateClosebutton_Action() {
    // Qt sends the title to the window system on every call, changed or not.
    if (w.isWindowModified() != App().SaveNeeded)
        w.setWindowModified(App().SaveNeeded);
}
