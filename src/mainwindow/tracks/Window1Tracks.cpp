/*
 * Runs the track side of the main window: loading a track, placing the video players, the track
 * list with its menu and file drops, and the side panels that slide or are dragged. connectForm
 * ties the form's signals and the list's callbacks to the handlers here. A click, a deletion that
 * leaves tracks and a frame-rate change all lead to LoadTrackIntoWindow1, which replaces
 * LoadedTrack in the shared window state and then fills the player slots in order. Layout changes
 * set the movie area's geometry first and then call AutoArrangeMoviePlayers, which reads it.
 */
#include "mainwindow/tracks/Window1Tracks.h"

#include "controls/Appearance.h"
#include "controls/ApplicationCursor.h"
#include "controls/IDialogs.h"
#include "controls/IconListShowHide.h"
#include "controls/IconMute.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/FormCanvas.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/Window1Markers.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/timeline/UITrackProgressLabels.h"
#include "mainwindow/timeline/Window1Timeline.h"
#include "mainwindow/tracks/MoviePlayerArrangement.h"
#include "mainwindow/tracks/SilenceFile.h"
#include "mainwindow/tracks/TrackDropQueue.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/RoutedAudioRepair.h"
#include "model/Track.h"
#include "model/missingmedia/MissingMedia.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <cmath>

using namespace ModuleGlobal;
namespace Arrangement = MoviePlayerArrangement;

namespace {

// The menu reports the chosen item by its text, so the code that builds the menu and the code that
// acts on it must use these same constants.
const QLatin1String kDelete("Delete...");
const QLatin1String kEditTrack("Edit Track...");

// The frame-rate items of the context menu and what they write ("1/100
// seconds" is the millisecond display, 1000).
const struct {
    const char* text;
    int frameFormat;
} kFrameRateItems[] = {{"24 fps", 24}, {"25 fps", 25}, {"30 fps", 30}, {"1/100 seconds", 1000}};

// Holds the window's deletion for as long as a load runs.
class DeletionHold {
public:
    explicit DeletionHold(Window1& window) : mWindow(window) { mWindow.holdDeletion(); }
    // The release sits in the destructor so that each early return of the load gives the hold back
    // too.
    ~DeletionHold() { mWindow.releaseDeletion(); }
    // A copy would release the window twice for a single hold.
    DeletionHold(const DeletionHold&) = delete;
    DeletionHold& operator=(const DeletionHold&) = delete;

private:
    Window1& mWindow;
};

// With dWidth = -dx the right edge stays where it is: x 230 and width 500 moved by (10, -10)
// become x 240 and width 490, and the edge remains at 730. With dx = 0 only the right edge moves.
void moveBy(QWidget* widget, int dx, int dWidth) {
    const QRect r = widget->geometry();
    widget->setGeometry(r.x() + dx, r.y(), r.width() + dWidth, r.height());
}

// The handle graphics: a grey bar in the middle while the handle is hovered
// or pressed, nothing otherwise.
void paintHandle(QPainter& p, const QWidget* graphic, const ResizeHandleCanvas* handle) {
    if (!handle->mMouseIsDown && !handle->mMouseIsHover)
        return;
    // A graphic 8 pixels wide gets a bar from x 2 to x 6. Nothing is drawn unless one of the
    // handle's two flags is set, so whoever changes a flag has to ask the graphic for an update.
    const double width = graphic->width();
    p.fillRect(QRectF(width / 4.0, 0.0, width / 2.0, graphic->height()), kitColor(0x808080));
}

} // namespace

Window1Tracks::Window1Tracks(Window1& window)
    : QObject(&window), w(window), mDrops(new TrackDropQueue(this)) {
    // A finished file is only logged here; the list is not touched until the whole run is over.
    connect(mDrops, &TrackDropQueue::fileDone, this, [](const QString&, bool created) {
        ModuleGlobal::log(created ? QStringLiteral("Track Added") : QStringLiteral("track skipped over"));
    });
    connect(mDrops, &TrackDropQueue::finished, this, [this](int created) {
        // The list is read again once per run rather than once per file, and before dropsFinished
        // is emitted, so its receivers find the new rows in the list.
        w.form().lbSources->LoadListboxFromDB();
        emit dropsFinished(created);
    });
}

void Window1Tracks::connectForm() {
    Window1Form& f = w.form();
    FormLayout& layout = *f.layout;
    using T = Window1Tracks;
    // The open handlers below are registered under plain text names, which the compiler cannot
    // check against the form's controls. The list's events are assigned lambdas, and those with a
    // result hand it back to the list.
    connect(f.grpCanvasMovies, &FormCanvas::Paint, this, &T::grpCanvasMovies_Paint);
    connect(f.grpCanvasSourceList, &FormCanvas::Paint, this, &T::grpCanvasSourceList_Paint);
    layout.addOpenHandler(QStringLiteral("Label1"), [this] { Label1_Open(); });
    layout.addOpenHandler(QStringLiteral("Label2"), [this] { Label2_Open(); });
    layout.addOpenHandler(QStringLiteral("lbSources"), [this] { lbSources_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelAddTracksHint"), [this] { LabelAddTracksHint_Open(); });

    lbSourceList* list = f.lbSources;
    list->MouseDown = [this](int x, int y, Qt::KeyboardModifiers modifiers, bool contextual) {
        return lbSources_MouseDown(x, y, modifiers, contextual);
    };
    list->MouseUp = [this](int x, int y) { lbSources_MouseUp(x, y); };
    list->DoubleClick = [this] { lbSources_DoubleClick(); };
    list->MouseExit = [this] { lbSources_MouseExit(); };
    list->ConstructContextualMenu = [this](QMenu& menu, int x, int y) {
        return lbSources_ConstructContextualMenu(menu, x, y);
    };
    list->ContextualMenuAction = [this](const QString& text) { return lbSources_ContextualMenuAction(text); };
    list->KeyDown = [this](int code) { return lbSources_KeyDown(code); };
    list->DragReorderRows = [this](int from, int to) { return lbSources_DragReorderRows(from, to); };
    list->DragEnter = [this](bool hasFiles) { return lbSources_DragEnter(hasFiles); };
    list->DragExit = [this] { lbSources_DragExit(); };
    list->DropObject = [this](const QStringList& paths) { lbSources_DropObject(paths); };
    list->CellBackgroundPaint = [this](QPainter& g, const QRect& cell, int row, int column) {
        return lbSources_CellBackgroundPaint(g, cell, row, column);
    };
    list->CellTextPaint = [this](QPainter& g, int row, int column) {
        return lbSources_CellTextPaint(g, row, column);
    };

    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::DragDelta, this,
            &T::canvasNobbleHandleLeft_DragDelta);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseUp, this, &T::canvasNobbleHandleLeft_MouseUp);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseHasEntered, this,
            &T::canvasNobbleHandleLeft_MouseHasEntered);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseHasLeft, this,
            &T::canvasNobbleHandleLeft_MouseHasLeft);
    connect(f.canvasNobbleHandleLeft, &ResizeHandleCanvas::MouseIsDownAnchor, this,
            &T::canvasNobbleHandleLeft_MouseIsDownAnchor);
    connect(f.canvasNobbleHandleLeftGraphic, &FormCanvas::Paint, this,
            &T::canvasNobbleHandleLeftGraphic_Paint);
    connect(f.TimerSourcesHide, &ModeTimer::Action, this, &T::TimerSourcesHide_Action);
    connect(f.TimerSourcesShow, &ModeTimer::Action, this, &T::TimerSourcesShow_Action);
    connect(f.grpCanvasTopToolbar, &FormCanvas::Paint, this, &T::grpCanvasTopToolbar_Paint);
    connect(f.IconListShowHide1, &IconPressButton::Pressed, this, &T::IconListShowHide1_Pressed);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::DragDelta, this,
            &T::canvasNobbleHandleRight_DragDelta);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseUp, this,
            &T::canvasNobbleHandleRight_MouseUp);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseHasEntered, this,
            &T::canvasNobbleHandleRight_MouseHasEntered);
    connect(f.canvasNobbleHandleRight, &ResizeHandleCanvas::MouseHasLeft, this,
            &T::canvasNobbleHandleRight_MouseHasLeft);
    connect(f.canvasNobbleHandleRightGraphic, &FormCanvas::Paint, this,
            &T::canvasNobbleHandleRightGraphic_Paint);
}

int Window1Tracks::contentHeight() const {
    // The parent widget is measured because the panels' geometries are in its coordinates; the
    // window's own size need not be the same.
    return w.form().grpCanvasMovies->parentWidget()->height();
}

int Window1Tracks::contentWidth() const {
    return w.form().grpCanvasMovies->parentWidget()->width();
}

// ---- loading a track ----

bool Window1Tracks::MissingMediaSearch01() {
    Window1Hooks& hooks = Window1::hooks();
    // Without a hook there is no search, and the load goes on as if no file had been found.
    if (!hooks.MissingMediaSearch01)
        return false;
    return hooks.MissingMediaSearch01(&w);
}

void Window1Tracks::LoadTrackIntoWindow1(qint64 trackId, [[maybe_unused]] double startSeconds) {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    // Every caller names a track that has a row; should one not, the window
    // stays as it is rather than showing half a load.
    if (ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"), trackId) < 1) {
        SystemLog::warning(QStringLiteral("No track with ID ") + QString::number(trackId) +
                           QStringLiteral(" to load"));
        return;
    }
    // The load waits twice (the locator window, the search for a moved
    // file); a close of the window meanwhile must not delete it under the
    // load, which then stops without touching the closed project.
    const DeletionHold hold(w);
    // Files found in the locator window are in the rows before this load
    // reads its row.
    if (MissingMediaSearch01())
        ModuleGlobal::log(QStringLiteral("Missing media check done"));
    if (!w.isOpen() || App().Quitting)
        return;

    // The row is read into a fresh object first. When that fails, the window state still points to
    // the track it showed before, and nothing has been hidden or changed.
    auto track = std::make_shared<Track>();
    if (!track->LoadRecordFromDB(trackId)) {
        SystemLog::warning(QStringLiteral("The track with ID ") + QString::number(trackId) +
                           QStringLiteral(" could not be read"));
        return;
    }
    f.canvasTimeline1->hide();
    s.LoadedTrack = track;
    s.mCurrentTrack_DB_IndexID = trackId;
    // Only the object forgets the remembered position; the row keeps it.
    if (mPreferences && mPreferences->pSkipToStartOnTrackChange)
        track->mLastPlayedPosition = 0.0;

    // More than one medium or an LTC stripe plays at normal speed only.
    f.RateCtrlSlider->setValue(100);
    const bool normalSpeedOnly = !track->trackFileSecondary.isEmpty() ||
                                 !track->trackFileTertiary.isEmpty() || track->ltcStripe != LTCStripeNone;
    // The slider was set to 100 above, before it is hidden, so a speed chosen for an earlier track
    // cannot stay behind on a control the user no longer sees.
    f.RateCtrlLabel->setVisible(!normalSpeedOnly);
    f.RateCtrlReset->setVisible(!normalSpeedOnly);
    f.RateCtrlSlider->setVisible(!normalSpeedOnly);

    // Each player opens only what it is to hold: its own file, or the
    // silent placeholder where there is none (a new source rebuilds a
    // player's pipeline). While a moved file is searched for the load
    // waits, and no player may hold the track before meanwhile: then every
    // player holds the placeholder first, its own file only once found.
    const bool searches = MissingMedia::trackHasMissingSlot(*track);
    // The array is indexed by slot, so its order has to follow the slot numbers: 0 primary, 1
    // secondary, 2 tertiary. loadSlot and AutoArrangeMoviePlayers rely on the same order.
    MoviePlayer* const slotPlayers[] = {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary};
    // For a track with only a primary file that is present, the secondary and tertiary players get
    // the placeholder here, while the primary goes straight to its own file in loadSlot. If a file
    // is missing, all three get it.
    for (const MissingMedia::Slot slot : MissingMedia::kSlots)
        if (searches || MissingMedia::slotFile(*track, slot).isEmpty())
            givePlaceholder(slotPlayers[slot]);
    // This player belongs to no slot, so the loop above does not reach it; without this call it
    // would keep the former track's sound during the search.
    if (searches)
        givePlaceholder(f.MoviePlayerPrimaryLeft);
    // False means that the window was closed or that another load took over during the search. The
    // state then no longer belongs to this load, so it returns without touching anything more.
    if (!loadSlot(MissingMedia::Primary, track))
        return;

    // The slider holds whole numbers, so a master volume of 79.9 shows as 79.
    f.VolumeSlider->setValue(static_cast<int>(std::trunc(gMasterVolume)));
    repairRoutedAudio();
    // After a search the player holds the placeholder already. When a routed file is there, the
    // placeholder is left out, since the audio update below opens that file and a second new
    // source would be wasted work.
    if (!searches && !routedPlayerGetsAFile(*track))
        givePlaceholder(f.MoviePlayerPrimaryLeft);
    w.transport().UpdateAudioFromSetting();

    // The tertiary slot is not tried once the secondary one has reported that the load is over.
    if (!loadSlot(MissingMedia::Secondary, track) || !loadSlot(MissingMedia::Tertiary, track))
        return;

    w.transport().TransportController(TransportControlPause);
    // The next clock tick redraws, wherever the player stands.
    s.mLastPositionInSeconds = 69.0;

    f.UITrackProgressLabels1->TrackLabel = track->trackName;
    f.UITrackProgressLabels1->update();
    switch (track->tcFrameRate) {
    case 30:
        f.LabelFPS->setText(QStringLiteral("30 FPS"));
        break;
    case 25:
        f.LabelFPS->setText(QStringLiteral("25 FPS"));
        break;
    case 24:
        f.LabelFPS->setText(QStringLiteral("24 FPS"));
        break;
    case 1000:
        f.LabelFPS->setText(QStringLiteral("1/1000"));
        break;
    default:
        break;
    }

    // Has to follow the slots: it looks at which players hold a movie, and it replaces the
    // provisional places that loadSlot gave to the views.
    AutoArrangeMoviePlayers();
    w.markers().UpdateMarkersToListbox();
    // A preferred height of 15 or less is ignored, and the rows keep the height they have.
    if (mPreferences && mPreferences->pRowHeight > 15)
        f.ListboxMarkers->verticalHeader()->setDefaultSectionSize(static_cast<int>(mPreferences->pRowHeight));
    f.lbSources->UpdatePrefixPreference();
    // Every load ends at the track's remembered position (0 with
    // skip-to-start on), whatever start the caller gave. It is placed here,
    // within the load, and not by the timer that shows the timeline again:
    // a step or seek the user makes as soon as the load has returned must
    // stand.
    w.transport().UpdateMoviePosition(track->mLastPlayedPosition);
    // The timeline has been hidden since the start of the load; this timer brings it back, and
    // starts only when the track, its markers and its position are in place.
    f.TimerDrawTimelineBuffer->setRunMode(ModeTimer::Single);
    w.SetWindow1Title();

    // Rows are found by the track ID in their tag, because a row's index changes with sorting and
    // reordering. It stays -1 when the list has no row for this track.
    int loadedRow = -1;
    for (int row = 0; row < f.lbSources->rowCount(); ++row)
        if (f.lbSources->rowTag(row) == trackId)
            loadedRow = row;
    f.lbSources->selectOnlyRow(loadedRow);

    ModuleGlobal::LoadKSC_Dictionaries();
    // Undo never crosses a track change or a reload.
    ModuleUndoStack::uClearOutUndoStack();
    MissingMedia::MissingMediaCheck(*track);
}

// Either way the former track's movie leaves the player: it holds the silent file afterwards, or
// is closed when that file cannot be written or opened.
void Window1Tracks::givePlaceholder(MoviePlayer* player) {
    const QString silence = SilenceFile::path();
    // One that holds it already opens it again all the same: it may have
    // played to its end, and a Qt player stopped at its end does not load
    // the same file anew by itself.
    if (silence.isEmpty() || !player->open(silence, SilenceFile::duration()))
        player->close();
}

bool Window1Tracks::routedPlayerGetsAFile(const Track& track) const {
    // As Window1Transport::UpdateAudioFromSetting loads it: the routed file
    // of a routed setting once it is there (a missing one is made again,
    // and loaded then); native stereo is heard from the primary player.
    const TrackAudioSettings setting = track.trackAudioSetting;
    // The range test relies on the routed settings standing next to each other in the enum. A
    // routed setting added outside LeftMono to RightSolo would be taken for native stereo here.
    if (setting >= TrackAudioSettingLeftMono && setting <= TrackAudioSettingRightSolo) {
        const QString& file = track.routedAudioFile(setting);
        return !file.isEmpty() && QFileInfo(file).isFile();
    }
    return false;
}

bool Window1Tracks::loadIsCurrent(const std::shared_ptr<Track>& track) const {
    // The Track objects are compared, not their IDs. If the same track is loaded again while a
    // search waits, the newer load has made its own Track, so the older load sees a different
    // pointer and ends.
    return w.isOpen() && !App().Quitting && w.state().LoadedTrack == track;
}

// Returns false only when the whole load has to stop. An empty slot, a file that stays missing and
// a file that does not open all return true, so that the remaining slots still load.
bool Window1Tracks::loadSlot(int slotNumber, const std::shared_ptr<Track>& track) {
    Window1Form& f = w.form();
    const auto slot = static_cast<MissingMedia::Slot>(slotNumber);
    MoviePlayer* const players[] = {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary};
    MoviePlayer* player = players[slotNumber];
    const bool primary = slot == MissingMedia::Primary;
    const QString stored = MissingMedia::slotFile(*track, slot);
    const double measured = MissingMedia::slotDuration(*track, slot);

    if (stored.isEmpty()) {
        // LoadTrackIntoWindow1 has given this player the placeholder already, so only its view has
        // to go.
        MoviePlayerVisability(player, false);
        return true;
    }
    if (MissingMedia::slotIsMissing(*track, slot)) {
        // Gone since the load began: the search waits, with the placeholder.
        if (player->file() != SilenceFile::path())
            givePlaceholder(player);
        // A moved file with the same name and duration takes the slot.
        const Window1Hooks& hooks = Window1::hooks();
        // Without a locator hook the path stays empty, which counts as not found.
        const QString found =
            hooks.MissingMediaLocator ? hooks.MissingMediaLocator(stored, measured) : QString();
        // The search waited: the window may have closed, the program be
        // quitting, or another load have taken the window. This load then
        // ends here and writes nothing.
        if (!loadIsCurrent(track))
            return false;
        if (!found.isEmpty()) {
            // slotFile gives access to the path inside the track itself, so the assignment changes
            // the loaded track, and UpdateDBRecord then stores it. The next load finds the file at
            // its new place without a search.
            MissingMedia::slotFile(*track, slot) = found;
            track->UpdateDBRecord();
        }
    }
    // Asked again instead of using an else branch, so that a file the locator has just found takes
    // the same way as one that was never missing.
    if (!MissingMedia::slotIsMissing(*track, slot)) {
        // A file that does not open as a movie leaves the player without one.
        if (!player->open(MissingMedia::slotFile(*track, slot), measured))
            player->close();
        // The primary view goes out of sight and the other two take their fixed places. These are
        // only starting points: AutoArrangeMoviePlayers moves the views of video files afterwards.
        MoviePlayerVisability(player, !primary);
        if (primary) {
            f.canvasTimelineScrollbar->show();
            SystemLog::info(QStringLiteral("PRIMARY TRACK IS FOUND"));
        }
        return true;
    }
    // Still missing after the search: the player keeps the placeholder, its view goes out of
    // sight, and the stored path stays as it is, so the next load searches again.
    if (primary)
        SystemLog::info(QStringLiteral("PRIMARY TRACK NOT FOUND"));
    MoviePlayerVisability(player, false);
    return true;
}

void Window1Tracks::repairRoutedAudio() {
    Track* track = w.state().LoadedTrack.get();
    // Does not wait for the repair. The load goes on with the audio that is there, and the handler
    // below switches over once the file has been made.
    RoutedAudioRepair* job = track->MissingSpecialAudioFixer(this);
    if (!job)
        return;
    connect(job, &MediaJob::finished, this, [this, job](bool made) {
        job->deleteLater();
        if (!made) {
            SystemLog::warning(QStringLiteral("The routed audio file could not be made again: ") +
                               job->errorText());
            return;
        }
        // The window may show another track by now.
        Track* loaded = w.state().LoadedTrack.get();
        // Here the track IDs are compared, unlike in loadIsCurrent: a reload in the meantime has
        // made a new Track object, but the repaired file still belongs to it. The audio is loaded
        // again only if applyTo accepts the result.
        if (loaded && loaded->dbIndexID == job->trackId() && job->applyTo(*loaded))
            w.transport().UpdateAudioFromSetting();
    });
}

// ---- the layout of the video players ----

void Window1Tracks::setGeometry(MoviePlayer* player, const QRect& rect) {
    player->view()->setGeometry(rect);
}

// A view is never hidden here, only moved to (-10000, -10000) or to its fixed place; its size
// stays the same. A player whose name has no fixed place stays where it is when made visible.
void Window1Tracks::MoviePlayerVisability(MoviePlayer* player, bool visible) {
    QWidget* view = player->view();
    if (!visible) {
        view->move(Arrangement::outOfSight());
        return;
    }
    QPoint place;
    if (Arrangement::fixedPlace(player->objectName(), &place))
        view->move(place);
}

bool Window1Tracks::AutoArrangeIsVideo(const QString& file) {
    return Arrangement::isVideo(file);
}

void Window1Tracks::AutoArrangeMoviePlayers() {
    Window1Form& f = w.form();
    MoviePlayer* const players[] = {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary};
    // Without a movie in any of the three players the views stay where they are. A player with the
    // silent placeholder still counts as holding one.
    if (!players[0]->hasMovie() && !players[1]->hasMovie() && !players[2]->hasMovie())
        return;
    const Track* track = w.state().LoadedTrack.get();
    if (!track)
        return;
    // The test for an empty name is needed because isVideo looks only for audio endings and would
    // count an empty slot as video.
    auto video = [](const QString& file) { return !file.isEmpty() && AutoArrangeIsVideo(file); };
    // With an mp3 as primary and videos in the other two slots the order is {1, 2} and the layout
    // Two: the secondary player goes on top, the tertiary below it, and the primary is not placed.
    const Arrangement::Choice choice = Arrangement::choose(
        video(track->trackFilePrimary), video(track->trackFileSecondary), video(track->trackFileTertiary));
    switch (choice.layout) {
    case Arrangement::Layout::Three:
        AutoArrangeTHREE();
        break;
    case Arrangement::Layout::Two:
        // The layout is chosen by the length of order, so entries 0 and 1 exist here, as entry 0
        // does for Single.
        AutoArrangeTWO(players[choice.order[0]], players[choice.order[1]]);
        break;
    case Arrangement::Layout::Single:
        AutoArrangeSINGLE(players[choice.order[0]]);
        break;
    case Arrangement::Layout::None:
        AutoArrangeNONE();
        break;
    }
}

void Window1Tracks::AutoArrangeNONE() {
    Window1Form& f = w.form();
    // The parked views stand side by side at x 0, 500 and 1000. Being 192 high at y -1000 they end
    // at -808, above the visible area.
    setGeometry(f.MoviePlayerPrimary, Arrangement::parked(0));
    setGeometry(f.MoviePlayerSecondary, Arrangement::parked(1));
    setGeometry(f.MoviePlayerTertiary, Arrangement::parked(2));
}

void Window1Tracks::AutoArrangeSINGLE(MoviePlayer* player) {
    // An area of 800 x 400 would need a height of 450 for its full width. The 50 pixels too many
    // come off both sides, which gives 750 x 400, placed 25 pixels in from the left.
    setGeometry(player, Arrangement::single(w.form().grpCanvasMovies->geometry()));
}

void Window1Tracks::AutoArrangeTWO(MoviePlayer* first, MoviePlayer* second) {
    // In an area of 800 x 460 each view is (460 - 3 * 20) / 2 = 200 high and 356 wide, 222 pixels
    // from the left, with tops 20 and 240 below the area's own top.
    const QList<QRect> places = Arrangement::stacked(w.form().grpCanvasMovies->geometry(), 2);
    setGeometry(first, places[0]);
    setGeometry(second, places[1]);
}

void Window1Tracks::AutoArrangeTHREE() {
    Window1Form& f = w.form();
    // An area 680 high gives (680 - 4 * 20) / 3 = 200 for each view, with tops at 20, 240 and 460.
    // No order is passed in, since with three videos every slot is in use.
    const QList<QRect> places = Arrangement::stacked(f.grpCanvasMovies->geometry(), 3);
    setGeometry(f.MoviePlayerPrimary, places[0]);
    setGeometry(f.MoviePlayerSecondary, places[1]);
    setGeometry(f.MoviePlayerTertiary, places[2]);
}

void Window1Tracks::AutoArrangeTimelineHeight() {
    Window1Form& f = w.form();
    // Expanded with 3 visible marker types adds 3 * 26 = 78 pixels: the timeline becomes 228 high
    // and the scrollbar's top 282. Without preferences or expansion they are 150 and 204.
    const bool expanded = mPreferences && mPreferences->pExpandTimeline;
    const Arrangement::TimelineHeights t = Arrangement::timelineHeights(
        expanded, w.state().mNumberOfVisibleMarkerTypes, f.canvasTimelineScrollbar->height(),
        f.grpCanvasTopToolbar->height(), f.grpCanvasTopToolbar1->height(), contentHeight());
    f.canvasTimeline1->resize(f.canvasTimeline1->width(), t.timelineHeight);
    f.canvasTimelineScrollbar->move(f.canvasTimelineScrollbar->x(), t.scrollbarTop);
    const QRect movies = f.grpCanvasMovies->geometry();
    // Set before the players are arranged, since their places are computed from this geometry. The
    // movie area takes the height left below the timeline, down to 0 in a low window.
    f.grpCanvasMovies->setGeometry(movies.x(), t.moviesTop, movies.width(), t.moviesHeight);
    AutoArrangeMoviePlayers();
}

void Window1Tracks::grpCanvasMovies_Paint(QPainter& p) {
    p.fillRect(w.form().grpCanvasMovies->rect(), kitColor(0x000000, 50));
}

// ---- deleting tracks ----

void Window1Tracks::Process_DeleteTrackSelectedRow() {
    lbSourceList* list = w.form().lbSources;
    const QList<int> selected = list->selectedRowIndexes();
    // Nothing chosen, nothing to confirm or delete.
    if (selected.isEmpty())
        return;

    MessageDialogRequest request;
    // Falls back to the main window when the application has no active window, so the dialog still
    // gets one to belong to.
    request.activeWindow = QApplication::activeWindow() ? QApplication::activeWindow() : &w;
    request.actionButton.caption = QStringLiteral("Delete");
    request.actionButton.visible = true;
    request.cancelButton.visible = true;
    request.alternateActionButton.visible = false;
    request.alternateActionButton.caption = QStringLiteral("not visible");
    if (selected.size() == 1) {
        const int row = selected.first();
        // The markers of the track that goes, which need not be the loaded one.
        const QString n = QString::number(ModuleDatabase::dbaReturnRowCount(
            QStringLiteral("MARKERS"), QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), list->rowTag(row)));
        request.message = QStringLiteral("Permanently delete track and ") + n + QStringLiteral(" markers?");
        request.explanation = QStringLiteral("Do you want to delete track '") + list->cellText(row, 1) +
                              QStringLiteral("' and its ") + n +
                              QStringLiteral(" Markers? THIS CANNOT BE UNDONE");
    } else {
        const QString k = QString::number(selected.size());
        request.message = QStringLiteral("Delete ") + k + QStringLiteral(" Tracks?");
        request.explanation = QStringLiteral("Do you want to delete ") + k +
                              QStringLiteral(" Tracks and Vardelos? THIS CANNOT BE UNDONE");
    }
    // Only the Delete button (or Return) confirms what cannot be undone.
    if (Dialogs::get().messageDialog(request) != QLatin1String("ActionButton"))
        return;

    // The row numbers stay valid through the loop because the list is read again only after it.
    // Markers go only when their track's row was removed, so a failed removal leaves that track
    // complete.
    for (int row : selected) {
        const qint64 id = list->rowTag(row);
        if (ModuleDatabase::dbaRemoveRow(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"), id)) {
            ModuleGlobal::log(QStringLiteral("DB Row Deleted"));
            ModuleDatabase::dbaRemoveMultipleRows(QStringLiteral("MARKERS"),
                                                  QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), id);
        }
    }
    list->LoadListboxFromDB();

    const int rows = list->rowCount();
    // Returns before SaveNeeded is set below, because showEmptyState decides that by itself.
    if (rows == 0) {
        showEmptyState();
        return;
    }
    // The deletion is a change of the project like any other.
    App().SaveNeeded = true;
    // mRow is the row last clicked. Of 5 rows with mRow 4, deleting one leaves 4, so 4 is past the
    // end and row 3 is chosen. With mRow 2, row 2 is chosen again, whichever track stands there
    // now.
    const qint64 m = list->mRow;
    int chosen = 0;
    if (rows == 1 || m == 0)
        list->mRow = 0;
    else if (m < rows)
        chosen = static_cast<int>(m);
    else
        chosen = rows - 1;
    list->selectOnlyRow(chosen);
    list->scrollToItem(list->item(chosen, 0), QAbstractItemView::PositionAtTop);
    // The track that was loaded may be among the deleted ones, so the chosen row is loaded in
    // every case; this also clears the undo stack.
    LoadTrackIntoWindow1(list->rowTag(chosen), 0.0);
    list->UpdatePrefixPreference();
}

void Window1Tracks::showEmptyState() {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    ModuleDatabase::RemoveAllRows(QStringLiteral("TRACK_LIST"), QString(), QVariant());
    ModuleDatabase::RemoveAllRows(QStringLiteral("MARKERS"), QString(), QVariant());
    s.mMarkersToDraw.clear();
    // A blank Track rather than null, so code that reads LoadedTrack still finds an object. As it
    // is a new one, loadIsCurrent also ends a load that is still waiting in a search.
    s.LoadedTrack = std::make_shared<Track>();
    w.transport().UpdateMoviePosition(0.0);
    // A track without a row has no markers: the marker list empties.
    w.markers().UpdateMarkersToListbox();
    f.canvasTimeline1->update();
    f.UITrackProgressLabels1->TrackLabel.clear();
    f.UITrackProgressLabels1->UpdateMe(0.0, 0.0);
    f.canvasTimeline1->hide();
    // All four players are changed over, the routed audio one included, so none goes on holding a
    // deleted track's file.
    for (MoviePlayer* player :
         {f.MoviePlayerPrimary, f.MoviePlayerSecondary, f.MoviePlayerTertiary, f.MoviePlayerPrimaryLeft})
        givePlaceholder(player);
    MoviePlayerVisability(f.MoviePlayerPrimary, false);
    MoviePlayerVisability(f.MoviePlayerSecondary, false);
    MoviePlayerVisability(f.MoviePlayerTertiary, false);
    // The stack may hold marker changes of tracks whose rows have just gone.
    ModuleUndoStack::uClearOutUndoStack();
    // A project file still holds the deleted tracks until it is saved; an
    // untitled project without tracks has nothing to save.
    App().SaveNeeded = !ModuleGlobal::globalDbFile.isEmpty();
}

// ---- the track list ----

void Window1Tracks::lbSources_Open() {
    lbSourceList* list = w.form().lbSources;
    list->dragReorderEnabled = true;
    list->setAcceptsFileDrops(true);
}

void Window1Tracks::Label1_Open() {
    w.form().Label1->setTextColor(cTextColor);
}

void Window1Tracks::Label2_Open() {
    // The system font, large and red.
    QFont font = QApplication::font();
    font.setPixelSize(22);
    w.form().Label2->setFont(font);
    w.form().Label2->setTextColor(0xFF0000);
}

void Window1Tracks::LabelAddTracksHint_Open() {
    w.form().LabelAddTracksHint->setFont(KitFont::named(14));
    w.form().LabelAddTracksHint->setTextColor(cTextColor);
}

bool Window1Tracks::lbSources_MouseDown(int, int y, Qt::KeyboardModifiers eventModifiers, bool contextual) {
    Window1State& s = w.state();
    lbSourceList* list = w.form().lbSources;
    // Noted before any of the returns below, so that every press counts, also one on an empty
    // list; lbSources_DoubleClick measures from the latest entry.
    list->mouseDownTime << list->mouseEventTime;
    if (list->rowCount() == 0)
        return false;
    // With Ctrl (Command), Meta (Control) or Shift held at the press, or a
    // context click, the list handles the press itself.
    if ((eventModifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier)) || contextual) {
        ModuleGlobal::log(QStringLiteral("keyboard event detected..."));
        return false;
    }
    const int row = list->whatRowWasClicked(y);
    // A press below the last row is kept from the list and changes neither the selection nor the
    // loaded track.
    if (row < 0)
        return true;
    list->mRow = row;
    // The playhead belongs to the track being left.
    list->UpdateDBRecord(QString::number(s.mCurrentTrack_DB_IndexID),
                         QStringLiteral("PERSISTANT_USER_POSITION"), QVariant(s.mPlayheadPositionInSeconds));
    // Must come after the write above, which needs the old ID. Leaving track 3 at 12.5 seconds for
    // track 7 stores 12.5 in row 3; with the order reversed it would land in row 7. A later click
    // on track 3 resumes there unless the preference skips to the start.
    s.mCurrentTrack_DB_IndexID = list->rowTag(row);
    LoadTrackIntoWindow1(s.mCurrentTrack_DB_IndexID, 0.0);
    list->viewport()->update();
    return false;
}

void Window1Tracks::lbSources_MouseUp(int, int) {
    w.form().lbSources->UpdatePrefixPreference();
}

void Window1Tracks::lbSources_DoubleClick() {
    lbSourceList* list = w.form().lbSources;
    // The second press adds its own time here, so the last two entries are the two presses of the
    // double click.
    list->mouseDownTime << list->mouseEventTime;
    const qsizetype n = list->mouseDownTime.size();
    if (n < 2)
        return;
    // Only the part of the interval below a whole second counts. The times
    // are the window system's, so a slow load between the handlers leaves
    // the interval as the user made it.
    const qint64 ms = list->mouseDownTime[n - 1] - list->mouseDownTime[n - 2];
    // Two presses 150 ms apart give 150000000, which is within the limit below and opens the
    // editor; 250 ms give 250000000 and do not.
    const qint64 nanoseconds = (ms % 1000) * 1000000;
    ModuleGlobal::log(QStringLiteral("MouseDownTime was: ") + QString::number(nanoseconds) +
                      QStringLiteral(" nanoseconds"));
    if (nanoseconds > 181000000)
        return;
    EditTrackSteps();
}

void Window1Tracks::EditTrackSteps() {
    // Playback pauses even when the list is empty and no editor follows.
    w.transport().TransportController(TransportControlPause);
    if (w.form().lbSources->rowCount() == 0)
        return;
    // Raised before openTrackEditor, so that it already holds while the editor opens.
    global_trackEditPressed = true;
    ModuleGlobal::log(QStringLiteral("global_trackEditPressed = True"));
    w.openTrackEditor();
}

bool Window1Tracks::lbSources_ConstructContextualMenu(QMenu& menu, int, int) {
    // An empty list gets no menu, as each item acts on a track.
    if (w.form().lbSources->rowCount() == 0)
        return false;
    menu.addAction(kDelete);
    menu.addSeparator();
    menu.addAction(kEditTrack);
    QMenu* rates = menu.addMenu(QStringLiteral("Frame Rate"));
    for (const auto& item : kFrameRateItems)
        rates->addAction(QString::fromLatin1(item.text));
    return true;
}

bool Window1Tracks::lbSources_ContextualMenuAction(const QString& itemText) {
    if (itemText == kDelete) {
        w.form().lbSources->Process_DeleteTrackSelectedRow();
        return true;
    }
    if (itemText == kEditTrack) {
        EditTrackSteps();
        return true;
    }
    // Items are matched by their exact text, so "25 fps" writes 25 and "1/100 seconds" writes
    // 1000. A new rate needs only a new entry in the table, which the menu is built from as well.
    for (const auto& item : kFrameRateItems)
        if (itemText == QLatin1String(item.text)) {
            FrameRateChange(item.frameFormat);
            return true;
        }
    return true;
}

void Window1Tracks::FrameRateChange(int frameFormat) {
    Window1State& s = w.state();
    lbSourceList* list = w.form().lbSources;
    w.transport().TransportController(TransportControlPause);
    // The rate is written to the rows of all selected tracks, but only the loaded track is read
    // again afterwards; the others pick it up when they are next loaded. The reload also empties
    // the undo stack.
    for (int row = 0; row < list->rowCount(); ++row) {
        if (!list->rowIsSelected(row))
            continue;
        ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE TRACK_LIST SET TRACK_FRAME_RATE = ? WHERE ID = ?"),
            {QVariant(static_cast<qint64>(frameFormat)), QVariant(list->rowTag(row))});
        ModuleGlobal::log(QStringLiteral("DB Row Updated"));
    }
    // The loaded track follows its row, whatever its stored ID; a window
    // that shows no track has nothing to reload.
    if (s.LoadedTrack)
        LoadTrackIntoWindow1(s.LoadedTrack->dbIndexID, s.mPlayheadPositionInSeconds);
}

bool Window1Tracks::lbSources_KeyDown(int keyCode) {
    // Codes 30 and 31 are the up and down arrows. They go to the marker list although the track
    // list has the focus, and returning true reports them as handled; other keys are left to the
    // list.
    if (keyCode == 30) {
        ModuleGlobal::log(QStringLiteral("Up Arrow"));
        w.markers().arrowKeyAction(true);
        return true;
    }
    if (keyCode == 31) {
        ModuleGlobal::log(QStringLiteral("Down Arrow"));
        w.markers().arrowKeyAction(false);
        return true;
    }
    return false;
}

bool Window1Tracks::lbSources_DragReorderRows(int, int) {
    lbSourceList* list = w.form().lbSources;
    // The new order is only marked here and written when the mouse leaves the list, so several
    // drags in a row cost one write. The false result leaves moving the row to the list itself.
    list->mWasReOrdered = true;
    list->UpdatePrefixPreference();
    return false;
}

void Window1Tracks::lbSources_MouseExit() {
    lbSourceList* list = w.form().lbSources;
    // Without this test every pass of the mouse over the list would write all row positions to the
    // database.
    if (!list->mWasReOrdered)
        return;
    list->SaveRowOrderToDB();
    list->mWasReOrdered = false;
    list->UpdatePrefixPreference();
}

bool Window1Tracks::lbSources_DragEnter(bool) {
    // The drag shows the copy cursor of a copy action.
    return false;
}

void Window1Tracks::lbSources_DragExit() {}

void Window1Tracks::lbSources_DropObject(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo item(path);
        if (item.isDir()) {
            // The folder's own items only: a folder inside it is no movie.
            const QFileInfoList entries =
                QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
            // The entries come sorted by name, so a folder with b.mp4, a.mp4 and a subfolder
            // queues a.mp4 first, then b.mp4; the subfolder is logged and skipped in
            // CreateNewTrackFromDrop.
            for (const QFileInfo& entry : entries)
                CreateNewTrackFromDrop(entry.absoluteFilePath());
        } else {
            CreateNewTrackFromDrop(item.absoluteFilePath());
        }
    }
}

void Window1Tracks::CreateNewTrackFromDrop(const QString& file) {
    if (QFileInfo(file).isDir()) {
        ModuleGlobal::log(QStringLiteral("track skipped over"));
        return;
    }
    // Returns at once. The track does not exist yet when the drop handler ends; it shows in the
    // list when the queue reports the end of its run.
    mDrops->add(file);
}

bool Window1Tracks::dropsPending() const {
    // True from the first add on, before any probing starts, and false again by the time
    // dropsFinished is emitted.
    return mDrops->isRunning();
}

bool Window1Tracks::lbSources_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int) {
    // False leaves the background of an unselected row to the list; true says that the cell has
    // been filled.
    if (!w.form().lbSources->rowIsSelected(row))
        return false;
    g.fillRect(cell, kitColor(cTextColor, 90));
    return true;
}

bool Window1Tracks::lbSources_CellTextPaint(QPainter& g, int row, int) {
    g.setFont(KitFont::named(15, w.form().lbSources->rowIsSelected(row)));
    g.setPen(kitColor(cTextColor));
    // Only the font and the pen are set here; the false result leaves drawing the text to the
    // list, which then uses them.
    return false;
}

// ---- panels, handles and the slide ----

void Window1Tracks::grpCanvasSourceList_Paint(QPainter& p) {
    p.fillRect(w.form().grpCanvasSourceList->rect(), kitColor(uiColour12_DarkSurroundBackground));
}

void Window1Tracks::grpCanvasTopToolbar_Paint(QPainter& p) {
    const QWidget* bar = w.form().grpCanvasTopToolbar;
    if (ForceDarkModeAlways || systemIsInDarkMode())
        p.fillRect(bar->rect(), kitColor(uiColour11_DarkToolbarBackground));
    else
        p.fillRect(bar->rect(), kitColor(cTextColor, 95));
}

void Window1Tracks::IconListShowHide1_Pressed() {
    Window1Form& f = w.form();
    // Both timers stop first, so a press during a slide turns it round from where the panel stands
    // instead of having two timers pull against each other.
    f.TimerSourcesShow->setRunMode(ModeTimer::Off);
    f.TimerSourcesHide->setRunMode(ModeTimer::Off);
    if (f.IconListShowHide1->statusIsHidden)
        f.TimerSourcesShow->setRunMode(ModeTimer::Multiple);
    else
        f.TimerSourcesHide->setRunMode(ModeTimer::Multiple);
    // Switched at the press and not at the end of the slide, so it names the state the panel is
    // heading for, and the next press picks the opposite timer.
    f.IconListShowHide1->statusIsHidden = !f.IconListShowHide1->statusIsHidden;
}

void Window1Tracks::slideStep(int direction) {
    Window1Form& f = w.form();
    moveBy(f.grpCanvasSourceList, direction, 0);
    // Set before the geometry changes, so the paints they cause draw only the background and the
    // lanes while the panel moves.
    f.canvasTimeline1->TimeLineIsResizing = true;
    // The left edge moves and the right edge stays: hiding takes x 230 and width 800 to x 229 and
    // width 801. The movie area below does the same; the scrollbar only moves, and is fitted in
    // endSlide.
    moveBy(f.canvasTimeline1, direction, -direction);
    moveBy(f.canvasTimelineScrollbar, direction, 0);
    f.canvasTimelineScrollbar->hide();
    moveBy(f.grpCanvasMovies, direction, -direction);
    AutoArrangeMoviePlayers();
}

void Window1Tracks::endSlide() {
    Window1Form& f = w.form();
    // Both are stopped, so endSlide serves either direction.
    f.TimerSourcesHide->setRunMode(ModeTimer::Off);
    f.TimerSourcesShow->setRunMode(ModeTimer::Off);
    f.IconListShowHide1->mHighlight = false;
    f.IconListShowHide1->update();
    f.canvasTimeline1->TimeLineIsResizing = false;
    // Also shows the scrollbar again, which each step of the slide has hidden.
    w.timeline().fitScrollbarToTimeline();
    f.canvasTimeline1->update();
}

void Window1Tracks::TimerSourcesHide_Action() {
    Window1Form& f = w.form();
    slideStep(-1);
    // The equality works because slideStep moves one pixel at a time: a panel 230 wide gets from 0
    // to -230 in 230 steps. A larger step could jump over the end and never stop.
    if (f.grpCanvasSourceList->x() == -f.grpCanvasSourceList->width())
        endSlide();
}

void Window1Tracks::TimerSourcesShow_Action() {
    Window1Form& f = w.form();
    slideStep(+1);
    // Fully shown means x 0; as when hiding, the exact match depends on steps of one pixel.
    if (f.grpCanvasSourceList->x() == 0)
        endSlide();
}

void Window1Tracks::canvasNobbleHandleLeft_DragDelta(int delta) {
    Window1Form& f = w.form();
    ModuleGlobal::log(QStringLiteral("Dragged delta = ") + QString::number(delta));
    ApplicationCursor::setSplitter();
    // Each delta is added to the geometry as it stands. With the panel's right edge at 250, -20 is
    // accepted and -21 refused; a refused step changes nothing but the cursor.
    const QRect panel = f.grpCanvasSourceList->geometry();
    // The panel's right edge never comes left of x 230.
    if (delta < 0 && panel.x() + panel.width() + delta < 230)
        return;
    // At least 40 pixels stay between the timeline and the marker panel.
    if (delta > 0 && f.grpCanvasSideRight->x() - (f.canvasTimeline1->x() + delta) < 40)
        return;
    // Only the width changes, so the panel's right edge follows the mouse. The graphic stays 4
    // pixels left of that edge: a width of 250 at x 0 and a delta of 10 put it at 256.
    f.grpCanvasSourceList->resize(panel.width() + delta, panel.height());
    f.canvasNobbleHandleLeftGraphic->move(panel.x() + panel.width() + delta - 4,
                                          f.canvasNobbleHandleLeftGraphic->y());
    f.canvasTimeline1->TimeLineIsResizing = true;
    moveBy(f.canvasTimeline1, delta, -delta);
    moveBy(f.canvasTimelineScrollbar, delta, 0);
    f.canvasTimelineScrollbar->hide();
    moveBy(f.grpCanvasMovies, delta, -delta);
    AutoArrangeMoviePlayers();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseUp(int x, int) {
    Window1Form& f = w.form();
    ResizeCanvasBodgeFix* handle = f.canvasNobbleHandleLeft;
    handle->mMouseIsDown = false;
    // x is relative to the handle. After a release outside it the hover flag is cleared here as
    // well, so the repaint below draws no bar.
    if (x < 0 || x > handle->width()) {
        ApplicationCursor::setStandardPointer();
        handle->mMouseIsHover = false;
    }
    const QRect panel = f.grpCanvasSourceList->geometry();
    const int left = panel.x() + panel.width() - 4;
    // Dragging placed the panel and the graphic; the handle itself is brought to the panel's new
    // edge here, ready for the next press.
    handle->move(left, handle->y());
    // The graphic follows its handle by its locks; then it takes the same place.
    f.layout->sync();
    f.canvasNobbleHandleLeftGraphic->move(left, f.canvasNobbleHandleLeftGraphic->y());
    f.canvasNobbleHandleLeftGraphic->update();
    w.timeline().fitScrollbarToTimeline();
    // Cleared before the update, so that the next paint draws the ticks, waveform and markers
    // again.
    f.canvasTimeline1->TimeLineIsResizing = false;
    f.canvasTimeline1->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseHasEntered() {
    // The handle and its graphic are separate widgets, so a change of the handle's flags shows
    // only when the graphic is asked to repaint.
    w.form().canvasNobbleHandleLeftGraphic->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseHasLeft() {
    w.form().canvasNobbleHandleLeftGraphic->update();
}

void Window1Tracks::canvasNobbleHandleLeft_MouseIsDownAnchor() {
    // Keeps the panel's width at the moment of the press as the handle's reference value.
    w.form().canvasNobbleHandleLeft->anchorValue = w.form().grpCanvasSourceList->width();
}

void Window1Tracks::canvasNobbleHandleLeftGraphic_Paint(QPainter& p) {
    paintHandle(p, w.form().canvasNobbleHandleLeftGraphic, w.form().canvasNobbleHandleLeft);
}

void Window1Tracks::canvasNobbleHandleRight_DragDelta(int delta) {
    Window1Form& f = w.form();
    ModuleGlobal::log(QStringLiteral("Dragged delta = ") + QString::number(delta));
    ApplicationCursor::setSplitter();
    // The marker panel stays at least 315 wide, the timeline at least 40.
    if (delta > 0 && f.grpCanvasSideRight->width() - delta < 315)
        return;
    // A timeline 45 wide accepts a delta of -5, which leaves 40, and refuses -6.
    if (delta < 0 && f.canvasTimeline1->width() + delta < 40)
        return;
    const QRect panel = f.grpCanvasSideRight->geometry();
    // A move to the right narrows the panel: 330 wide with a delta of 10 gives 320, and in a
    // content width of 1200 its left edge goes to 880.
    const int width = panel.width() - delta;
    // Flush with the window's right edge; the handle follows by its locks.
    f.grpCanvasSideRight->setGeometry(contentWidth() - width, panel.y(), width, panel.height());
    f.canvasNobbleHandleRightGraphic->move(f.grpCanvasSideRight->x() - 4,
                                           f.canvasNobbleHandleRightGraphic->y());
    f.canvasTimeline1->TimeLineIsResizing = true;
    // The timeline's left edge stays and only its width follows, unlike in the left handle's drag.
    // That is why the scrollbar below is hidden but not moved.
    moveBy(f.canvasTimeline1, 0, delta);
    f.canvasTimelineScrollbar->hide();
    moveBy(f.grpCanvasMovies, 0, delta);
    AutoArrangeMoviePlayers();
}

void Window1Tracks::canvasNobbleHandleRight_MouseUp(int x, int) {
    Window1Form& f = w.form();
    ResizeCanvas* handle = f.canvasNobbleHandleRight;
    handle->mMouseIsDown = false;
    if (x < 0 || x > handle->width()) {
        ApplicationCursor::setStandardPointer();
        handle->mMouseIsHover = false;
    }
    // Measured from the marker panel's left edge, which the drag has already set; handle and
    // graphic both end 4 pixels to the left of it.
    const int left = f.grpCanvasSideRight->x() - 4;
    handle->move(left, handle->y());
    // Runs between the two moves: the layout first lets the graphic follow its handle, then the
    // move below sets its exact place. The other way round, the sync could shift it again.
    f.layout->sync();
    f.canvasNobbleHandleRightGraphic->move(left, f.canvasNobbleHandleRightGraphic->y());
    f.canvasNobbleHandleRightGraphic->update();
    w.timeline().fitScrollbarToTimeline();
    f.canvasTimeline1->TimeLineIsResizing = false;
    f.canvasTimeline1->update();
}

void Window1Tracks::canvasNobbleHandleRight_MouseHasEntered() {
    w.form().canvasNobbleHandleRightGraphic->update();
}

void Window1Tracks::canvasNobbleHandleRight_MouseHasLeft() {
    w.form().canvasNobbleHandleRightGraphic->update();
}

void Window1Tracks::canvasNobbleHandleRightGraphic_Paint(QPainter& p) {
    paintHandle(p, w.form().canvasNobbleHandleRightGraphic, w.form().canvasNobbleHandleRight);
}
