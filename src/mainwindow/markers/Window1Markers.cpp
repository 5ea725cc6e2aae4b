/*
 * Runs the marker list of the main window and the operations that create, select, delete, paste,
 * move and restore markers. The database is the source: an operation that adds or removes markers
 * writes there first, then UpdateMarkersToListbox reads the track's markers anew and refills
 * mMarkersToDraw, the list's rows and the two lookup dictionaries together. Row i and element i
 * therefore belong together until the next rebuild, which replaces the Marker objects. Creation,
 * paste and deletion put an undo snapshot on the stack before they change anything. The selection
 * lives in the list widget, in each marker's mSelected and in the database, and
 * SaveSelectedMarkersToClass carries it from the first to the other two.
 */
#include "mainwindow/markers/Window1Markers.h"

#include "controls/IDialogs.h"
#include "controls/KitFont.h"
#include "controls/PopupEntryWindow.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Transaction.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/MarkerListDelegate.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/MarkerLookup.h"
#include "model/Track.h"

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace ModuleGlobal;

namespace {

// This and the next two helpers count an option as off while no preferences are loaded.
bool labellingAtCreation() {
    return mPreferences && mPreferences->pLabelMarkersAtCreation;
}

bool pauseForLabel() {
    return mPreferences && mPreferences->pPausePlaybackForLabelEntry;
}

bool fadeTiming() {
    return mPreferences && mPreferences->pUseFadeTimesForMarkers;
}

} // namespace

Window1Markers::Window1Markers(Window1& window) : QObject(&window), w(window) {}

void Window1Markers::connectForm() {
    Window1Form& f = w.form();
    FormLayout& layout = *f.layout;
    lbMarkersList* list = f.ListboxMarkers;
    list->mWindow = &w;
    layout.addOpenHandler(QStringLiteral("ListboxMarkers"), [this] { ListboxMarkers_Open(); });
    connect(list, &lbMarkersList::MouseDown, this, [this](int x, int y) { ListboxMarkers_MouseDown(x, y); });
    connect(list, &lbMarkersList::CellClick, this,
            [this](int row, int column, int x, int y) { ListboxMarkers_CellClick(row, column, x, y); });
    connect(list, &lbMarkersList::Change, this, &Window1Markers::ListboxMarkers_Change);
    connect(list, &lbMarkersList::MouseExit, this, &Window1Markers::ListboxMarkers_MouseExit);
    connect(list, &lbMarkersList::MouseMove, this, [this](int x, int y) { ListboxMarkers_MouseMove(x, y); });
    connect(list, &lbMarkersList::DoubleClick, this, &Window1Markers::ListboxMarkers_DoubleClick);
    connect(list, &lbMarkersList::ConstructContextualMenu, this,
            [this](int x, int y, const QPoint& globalPos) {
                // The menu lives only for this call: it is filled first, a false result drops it
                // unshown, and exec returns null when the user dismisses it without a choice.
                QMenu menu(w.form().ListboxMarkers);
                if (!ListboxMarkers_ConstructContextualMenu(menu, x, y))
                    return;
                if (const QAction* chosen = menu.exec(globalPos))
                    ListboxMarkers_ContextualMenuAction(chosen);
            });
    layout.addOpenHandler(QStringLiteral("LabelAddVardelosHint"), [this] { LabelAddVardelosHint_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime"), [this] { LabelMarkerTime_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime1"), [this] { LabelMarkerTime1_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime2"), [this] { LabelMarkerTime2_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime3"), [this] { LabelMarkerTime3_Open(); });
    connect(f.LabelMarkerTime3, &FormLabel::MouseDown, this,
            [this](int x, int y) { LabelMarkerTime3_MouseDown(x, y); });
}

// ---- small helpers ----

std::shared_ptr<Marker> Window1Markers::markerAtRow(int row) const {
    // Both limits are checked because the array and the widget's rows are not replaced in the same
    // instant: a rebuild assigns the array first and sets the row count after it.
    const auto& markers = w.state().mMarkersToDraw;
    if (row < 0 || row >= markers.size() || row >= w.form().ListboxMarkers->rowCount())
        return nullptr;
    return markers[row];
}

void Window1Markers::rearmHighlightTimer() {
    w.form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
}

void Window1Markers::invalidateTimeline() {
    w.form().canvasTimeline1->update();
}

// Both dictionaries hold row numbers of the current list, so they must be emptied whenever the
// rows are replaced; an entry left behind would point at another marker or past the end.
void Window1Markers::clearLookups() {
    dMkrToDrawPixelPosition_ArrayIndex = {};
    dMkrToDrawPositionInSeconds_ArrayValue = {};
}

double Window1Markers::CalcFrameEntryToDouble(const QString& text, bool allowNegative) {
    return w.transport().CalcFrameEntryToDouble(text, allowNegative);
}

// The latest position a marker may take, in seconds. A result of 0 means that no limit is known,
// so callers must test for a value above 0 before they cut anything to it.
double Window1Markers::markerPositionLimit() const {
    const double clip = w.transport().lengthOfClip();
    if (clip > 0.0)
        return clip;
    // The player reports no duration while its media is missing or still
    // opening; the probed duration then stands in, and with neither known
    // nothing is cut at the end (rather than every marker landing at 0).
    const Track* track = w.state().LoadedTrack.get();
    return track && track->trackFilePrimaryProbeDuration > 0.0 ? track->trackFilePrimaryProbeDuration : 0.0;
}

// Asks for one text at the spot stored in the list's popupLeftX and popupTopY. Callers should test
// entered rather than compare texts, since confirming the unchanged prefill gives the same text as
// cancelling.
Window1Markers::ListEntry Window1Markers::askInListPopup(const QString& caption, const QString& prefill) {
    const lbMarkersList* list = w.form().ListboxMarkers;
    PopupEntryRequest request;
    request.within = &w;
    request.position = QPoint(static_cast<int>(list->popupLeftX), static_cast<int>(list->popupTopY));
    request.holdPosition = true;
    request.DrawUnder = true;
    request.caption = caption;
    request.text = prefill;
    const PopupEntryResult result = Dialogs::get().popupEntry(request);
    ListEntry entry;
    entry.entered = result.EnterPressed || result.TabPressed;
    // Every other ending gives back the text the popup opened with.
    entry.text = entry.entered ? result.dataEntered : prefill;
    return entry;
}

// ---- the list and its rebuild ----

void Window1Markers::UpdateMarkersToListbox() {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    if (!s.LoadedTrack)
        return;
    lbMarkersList* list = f.ListboxMarkers;
    // The rebuild's own selection changes are no user's: a click still
    // pending must not store the half-built list.
    const QSignalBlocker quiet(list);
    // Read before the rows go away, because emptying the list loses the scroll position; it is put
    // back at the end of the rebuild.
    const int firstVisibleRow = list->scrollPosition();
    // The cells are taken out and written again rather than deleted and
    // made anew: on a long list that is most of a rebuild's time. Each
    // column keeps its own, so a cell only ever carries its column's roles.
    std::array<std::vector<std::unique_ptr<QTableWidgetItem>>, 4> spare;
    {
        const QSignalBlocker quietModel(list->model());
        for (int column = 0; column < 4; ++column) {
            spare[column].reserve(list->rowCount());
            // Taken from the last row up, so that row 0's cell ends at the back of the vector.
            // cellWith takes from the back and so hands the cells out again from the top row down.
            for (int row = list->rowCount() - 1; row >= 0; --row)
                if (QTableWidgetItem* cell = list->takeItem(row, column))
                    spare[column].emplace_back(cell);
        }
    }
    // Only the text is renewed here. A reused cell still carries the role data of its former row,
    // so the marker ID in column 0 and the type ID in column 1 must be set again after each call.
    // Cells not needed again are freed with the spare vectors.
    const auto cellWith = [&spare](int column, const QString& text) {
        if (spare[column].empty())
            return new QTableWidgetItem(text);
        QTableWidgetItem* cell = spare[column].back().release();
        spare[column].pop_back();
        cell->setText(text);
        return cell;
    };
    // Emptied like this, the list is reset as it always was: the selection,
    // the current cell and any pending press are forgotten.
    list->clearContents();
    list->setRowCount(0);

    QList<std::shared_ptr<Marker>> read;
    // Everything is read into a local list first, so a query that fails halfway leaves an empty
    // list rather than part of a track.
    const bool readAll = Marker::readForTrack(
        s.LoadedTrack->dbIndexID, [&read](Marker&& m) { read << std::make_shared<Marker>(std::move(m)); });
    // The array and the dictionaries never describe more markers than the
    // list has rows, also after a failed query.
    s.mMarkersToDraw.clear();
    clearLookups();
    if (!readAll)
        return;

    const bool fades = fadeTiming();
    // Every listed marker is on the loaded track: its frame rate and offset,
    // and the timeline's geometry, are read once for the whole list.
    const qint64 frameRate = s.LoadedTrack->tcFrameRate;
    const bool showOffset = ModuleGlobal::mPreferences && ModuleGlobal::mPreferences->pShowOffset;
    // The offset changes only the time shown. The lookups below and the stored positions stay in
    // seconds of the media itself.
    const double offset = showOffset ? MarkerLookup::track(s.LoadedTrack->dbIndexID).offset : 0.0;
    const LoadedTrackInfo loadedTrack = ModelServices::loadedTrack();
    const TimelineGeometry timeline = ModelServices::timeline();
    // A type's text is made once and shared by its rows.
    struct TypeText {
        bool listed = false;
        bool editable = true;
        QString text;
    };
    QHash<qint64, TypeText> typeTexts;
    // The reference returned points into the hash, and a later insertion may move its entries. It
    // may be used only until the next call, which holds in the loop below, where each marker makes
    // one call.
    const auto typeTextOf = [&typeTexts](qint64 typeId) -> const TypeText& {
        auto known = typeTexts.constFind(typeId);
        if (known != typeTexts.constEnd())
            return *known;
        const MarkerLookup::TypeValues& type = MarkerLookup::markerType(typeId);
        TypeText t;
        t.listed = type.found && type.visible;
        t.editable = type.editable;
        t.text = type.name;
        if (type.cloudSync == 2)
            t.text += QStringLiteral(" \u21E4");
        if (!type.editable)
            t.text = QLatin1Char('[') + t.text + QLatin1Char(']');
        return *typeTexts.insert(typeId, t);
    };

    QList<std::shared_ptr<Marker>> listed;
    listed.reserve(read.size());
    // A row's four cells, made before the rows exist.
    QList<std::array<QTableWidgetItem*, 4>> cells;
    cells.reserve(read.size());
    dMkrToDrawPixelPosition_ArrayIndex.reserve(read.size());
    dMkrToDrawPositionInSeconds_ArrayValue.reserve(read.size());
    // The newest marker is the listed one with the largest ID; stored IDs may
    // be 0 or negative, so the first listed marker starts the search.
    qint64 largestId = 0;
    int newest = -1;
    for (const std::shared_ptr<Marker>& marker : std::as_const(read)) {
        // Markers of hidden or unknown types are dropped here, so they get no row, no element in
        // mMarkersToDraw and no lookup entry, though they stay in the database.
        const TypeText& type = typeTextOf(marker->markerTypeIndexLookup);
        if (!type.listed)
            continue;
        QString time = ModuleGlobal::secondsToHHMMSSFF(marker->markerPositionSeconds + offset, frameRate);
        if (!type.editable)
            time = QLatin1Char('[') + time + QLatin1Char(']');
        QTableWidgetItem* timeCell = cellWith(0, time);
        timeCell->setData(MarkerListDelegate::kMarkerIdRole, marker->markerUID);
        QTableWidgetItem* typeCell = cellWith(1, type.text);
        typeCell->setData(MarkerListDelegate::kMarkerTypeRole, marker->markerTypeIndexLookup);
        // With fades off the fourth cell is given an empty text rather than skipped, because a
        // reused cell would otherwise still show an old fade.
        cells.append({timeCell, typeCell, cellWith(2, marker->markerLabel),
                      cellWith(3, fades ? marker->cMarkerFadeDisplay() : QString())});
        // The size before the append is the index the marker is about to get, which is also its
        // row.
        const int n = static_cast<int>(listed.size());
        listed << marker;
        dMkrToDrawPixelPosition_ArrayIndex.insert(marker->cMarkerPositionInPixels(loadedTrack, timeline), n);
        // The key is the position rounded to one decimal, without the offset: 12.34 and 12.31
        // seconds both become "12.3". A reader has to format its time the same way to find the
        // entry.
        dMkrToDrawPositionInSeconds_ArrayValue.insert(QString::number(marker->markerPositionSeconds, 'f', 1),
                                                      n);
        // The test on newest lets the first listed marker in whatever its ID; with IDs -5 and -2
        // alone, comparing against the starting 0 would find none.
        if (newest < 0 || marker->markerUID > largestId) {
            largestId = marker->markerUID;
            newest = n;
        }
    }
    read.clear();

    s.mMarkersToDraw = listed;
    list->setRowCount(static_cast<int>(listed.size()));
    {
        // Each placed cell would tell the view about itself; the view reads
        // every cell anew when it paints, so it is told once below. The rows
        // themselves were announced by setRowCount.
        const QSignalBlocker quietModel(list->model());
        for (int row = 0; row < cells.size(); ++row)
            for (int column = 0; column < 4; ++column)
                list->setItem(row, column, cells[row][column]);
    }
    list->viewport()->update();
    // The rows are gathered into one selection and applied in a single call, instead of one
    // selection change per marker.
    QItemSelection selection;
    for (int row = 0; row < listed.size(); ++row)
        if (listed[row]->mSelected)
            selection.select(list->model()->index(row, 0),
                             list->model()->index(row, list->columnCount() - 1));
    if (!selection.isEmpty())
        list->selectionModel()->select(selection, QItemSelectionModel::Select);
    if (!listed.isEmpty()) {
        // newest is a valid index here, since the first listed marker always sets it.
        // selectMostRecentlyAdded finds the row again through this flag.
        listed[newest]->MostRecentlyAdded = true;
        f.LabelMarkerTime3->setVisible(fades);
        // Reached only when something is listed. A caller that may empty the list, such as
        // Process_DeleteMarker, asks for the repaint itself.
        invalidateTimeline();
    }
    // A shorter list may no longer have the old top row; then the position is left as the refill
    // made it.
    if (firstVisibleRow < list->rowCount())
        list->setScrollPosition(firstVisibleRow);
    f.LabelAddVardelosHint->setVisible(listed.isEmpty());
}

// ---- marker creation ----

void Window1Markers::LozengeButtonAction(qint64 markerTypeID) {
    // Creates a marker of the given type at the playhead, or opens the settings for -1. The checks
    // run from cheap to specific, and all of them come before the undo snapshot, so a refused
    // press leaves nothing on the undo stack.
    Window1State& s = w.state();
    if (w.CloseAllOtherWindows())
        log(QStringLiteral("attempted to close modal popups..."));
    // Set while a label popup is open. The popup runs a nested event loop, so a second press can
    // arrive here in the middle of the first; it has just asked the popup to close and must not
    // start a marker of its own.
    if (s.PreventAdditionOfNewMarker) {
        rearmHighlightTimer();
        return;
    }
    if (markerTypeID == -1) {
        // The settings button: the settings window below its dots.
        if (Window1::hooks().openMarkerTypeSettings) {
            // The hook expects screen coordinates. They are built from the content area's screen
            // origin plus the bar's offset within it; without a central widget the window's own
            // position stands in.
            const QWidget* content = w.centralWidget();
            const QPoint window = content ? content->mapToGlobal(QPoint(0, 0)) : w.pos();
            const lbMarkerTypes* bar = w.form().lbMarkerTypes1;
            const int barTop = content ? bar->mapTo(content, QPoint(0, 0)).y() : bar->y();
            Window1::hooks().openMarkerTypeSettings(
                window.x() + static_cast<int>(bar->XPosOfCentreOfSettingsButton) + 10, window.y() + barTop);
        }
        return;
    }
    if (!s.LoadedTrack || s.LoadedTrack->trackFilePrimary.isEmpty()) {
        rearmHighlightTimer();
        return;
    }
    // Made before the type is checked because the lock, name and visibility are asked through the
    // marker. Nothing is stored until CreateMarkerAtTime, so an early return simply drops it.
    auto marker = std::make_shared<Marker>();
    marker->markerTypeIndexLookup = markerTypeID;
    if (!MarkerLookup::markerType(markerTypeID).found)
        return;
    if (!marker->markerTypeEditable()) {
        rearmHighlightTimer();
        MessageBoxPro(QStringLiteral("Marker Type ") + marker->markerTypeName() +
                      QStringLiteral(" is locked."));
        return;
    }
    if (!marker->markerTypeVisability()) {
        rearmHighlightTimer();
        log(QStringLiteral("Marker Type ") + marker->markerTypeName() + QStringLiteral(" is not visible."));
        return;
    }
    // Must come before the insertion, so that undo returns to the state without the new marker.
    Undo_AddToStack();
    log(QStringLiteral("undo add to stack from 'LozengeButtonAction'"));

    // Remembered before the pause below, since afterwards the flag can no longer tell whether
    // playback has to be resumed.
    const bool wasPlaying = s.mIsPlaying;
    const bool labelling = labellingAtCreation();
    if (labelling) {
        const bool pausing = pauseForLabel();
        if (pausing)
            w.transport().TransportController(TransportControlPause);
        // Fixed before the popup opens. When playback is not paused the playhead runs on while the
        // user types, and the marker must still land where the button was pressed.
        marker->markerPositionSeconds = s.mPlayheadPositionInSeconds;

        // The popup's top edge lies inside the timeline, centred on the
        // marker's spot.
        const QWidget* content = w.centralWidget();
        const Timeline* timeline = w.form().canvasTimeline1;
        const QPoint window = content ? content->mapToGlobal(QPoint(0, 0)) : w.pos();
        const QPoint timelineAt = content ? timeline->mapTo(content, QPoint(0, 0)) : timeline->pos();
        // Half of 290 is taken off to centre the popup. With the window at 100, the timeline 20
        // further in and the marker at pixel 400, left is 100 + 20 + 400 - 145 = 375.
        const int left = static_cast<int>(std::trunc(static_cast<double>(window.x() + timelineAt.x()) +
                                                     static_cast<double>(marker->cMarkerPositionInPixels()) -
                                                     290.0 / 2.0));
        // Three eighths of the timeline's height below its top: a timeline 200 high puts the popup
        // 75 down.
        const int top = static_cast<int>(
            std::trunc(static_cast<double>(window.y() + timelineAt.y()) + timeline->height() * 0.75 / 2.0));
        if (w.CloseAllOtherWindows())
            log(QStringLiteral("Attempted to close other windows"));

        PopupEntryRequest request;
        request.within = &w;
        request.position = QPoint(left, top);
        request.holdPosition = true;
        request.DrawUnder = true;
        request.caption = QStringLiteral("label");
        request.text = marker->markerLabel;
        request.useUIColor = true;
        request.uiColor = marker->markerColor();
        // A plain pointer, valid throughout the popup because the local shared pointer keeps the
        // marker alive until the call returns.
        request.markerRef = marker.get();
        // Must be set before the popup starts its event loop, as presses can come in from then on;
        // it is cleared as soon as the call returns, whether the user confirmed or cancelled.
        s.PreventAdditionOfNewMarker = true;
        // The popup runs its own event loop: note it as the window's label
        // entry once it shows, so that a second press can close it.
        QPointer<Window1> guard(&w);
        // Queued because the next statement blocks until the popup closes. The zero timer fires
        // inside the popup's own loop, when the popup is the active modal widget.
        QTimer::singleShot(0, &w, [guard] {
            if (!guard)
                return;
            if (auto* popup = qobject_cast<PopupEntryWindow*>(QApplication::activeModalWidget()))
                guard->state().PopupEntry = popup;
        });
        const PopupEntryResult result = Dialogs::get().popupEntry(request);
        // The window may have been destroyed while the nested loop ran. Then s, w and this object
        // are gone too, so nothing may be touched before this test.
        if (!guard)
            return;
        s.PreventAdditionOfNewMarker = false;
        if (result.Cancelled) {
            // Escape, Ctrl+W or the close mark: no marker (the snapshot stays).
            rearmHighlightTimer();
            // Resumes only what this press itself paused; a transport that was already stopped
            // stays stopped.
            if (pausing && wasPlaying)
                w.transport().TransportController(TransportControlPlay);
            return;
        }
        // Return, Enter or Tab give the typed text; any other ending (the
        // popup closed by a second press or by losing the focus) the empty
        // starting text.
        if (result.EnterPressed || result.TabPressed)
            marker->markerLabel = result.dataEntered;
    }
    marker->markerFade = mPreferences ? mPreferences->pUseFadeTimeDefault : 0.0;
    // With labelling the position fixed before the popup is used, otherwise the playhead as it is
    // now.
    marker->CreateMarkerAtTime(labelling ? marker->markerPositionSeconds : s.mPlayheadPositionInSeconds);
    // The order matters: the rebuild gives the new marker its row and flags it, the selection then
    // finds that flag, and saving copies the list's selection into the markers and the database.
    UpdateMarkersToListbox();
    rearmHighlightTimer();
    selectMostRecentlyAdded();
    SaveSelectedMarkersToClass();
    invalidateTimeline();
    if (labelling && pauseForLabel() && wasPlaying)
        w.transport().TransportController(TransportControlPlay);
}

void Window1Markers::selectMostRecentlyAdded() {
    lbMarkersList* list = w.form().ListboxMarkers;
    const auto& markers = w.state().mMarkersToDraw;
    int newest = -1;
    for (int i = 0; i < markers.size() && i < list->rowCount(); ++i)
        if (markers[i]->MostRecentlyAdded) {
            newest = i;
            break;
        }
    // With no flagged marker this passes -1, and the list is not scrolled.
    list->setSelectedRowIndex(newest);
    if (newest >= 0) {
        // mScrollPosition is given the target row before cMidScrollToPosition is asked for the
        // position to scroll to.
        list->mScrollPosition = newest;
        list->setScrollPosition(list->cMidScrollToPosition());
    }
}

void Window1Markers::LozengeButtonSolo(qint64 markerTypeID) {
    Window1State& s = w.state();
    if (w.CloseAllOtherWindows())
        log(QStringLiteral("attempted to close modal popups..."));
    if (s.PreventAdditionOfNewMarker) {
        rearmHighlightTimer();
        return;
    }
    // The settings button acts as it does on a normal press, so it goes through
    // LozengeButtonAction instead of repeating the position arithmetic.
    if (markerTypeID == -1) {
        LozengeButtonAction(-1);
        return;
    }
    if (!s.LoadedTrack || s.LoadedTrack->trackFilePrimary.isEmpty()) {
        rearmHighlightTimer();
        return;
    }
    UpdateMarkersToListbox();
    rearmHighlightTimer();
    selectMostRecentlyAdded();
    invalidateTimeline();
}

// ---- selection and undo ----

void Window1Markers::SaveSelectedMarkersToClass() {
    // Copies the list widget's selection into each marker and its database row. It writes
    // unselected rows as well, since a row that lost its selection must be cleared in the database
    // too.
    auto& markers = w.state().mMarkersToDraw;
    const lbMarkersList* list = w.form().ListboxMarkers;
    const int rows = std::min(static_cast<int>(markers.size()), list->rowCount());
    if (rows == 0)
        return;
    // One write per row, every row: kept in one savepoint so a click on a
    // long list stays quick.
    Db* db = ModuleDatabase::myDB();
    std::unique_ptr<Transaction> tx;
    try {
        if (db)
            tx = std::make_unique<Transaction>(*db);
    } catch (const DbError&) {
        // If the savepoint cannot be opened the writes still go ahead, one by one; only the speed
        // is lost.
        tx.reset();
    }
    for (int row = 0; row < rows; ++row) {
        markers[row]->mSelected = list->isRowSelected(row);
        markers[row]->UpdateDBSelectionStatus();
    }
    if (tx) {
        try {
            tx->commit();
        } catch (const DbError& e) {
            // The failure is reported and not passed on. The markers in memory already hold the
            // new selection at this point.
            Dialogs::get().standardMessage(QStringLiteral("DB Error: ") + e.message());
        }
    }
}

void Window1Markers::DeSelectAllMarkers() {
    for (auto& m : w.state().mMarkersToDraw)
        m->mSelected = false;
    {
        // Only memory and the list: MARKERS keeps the stored selection.
        const QSignalBlocker quiet(w.form().ListboxMarkers);
        // With the list's signals blocked its Change handler does not run for this clearing, so
        // the selection kept in the database is not overwritten from there.
        w.form().ListboxMarkers->clearSelection();
    }
    w.form().ListboxMarkers->viewport()->update();
    invalidateTimeline();
}

void Window1Markers::selectAllMarkers() {
    w.form().ListboxMarkers->selectAll();
    // selectAll changes only the widget; copy and cut read mSelected, so the selection has to be
    // carried into the markers as well.
    SaveSelectedMarkersToClass();
    invalidateTimeline();
}

bool Window1Markers::ListboxMarkers_EditSelectAll() {
    selectAllMarkers();
    return true;
}

void Window1Markers::Undo_AddToStack() {
    ModuleUndoStack::uCopyMarkersToUndoTable();
}

// Restores the marker rows from the undo table. A failed recall returns before the rebuild, so the
// list keeps showing what it had.
void Window1Markers::Undo_FromStack() {
    if (!ModuleUndoStack::uRecallMarkersFromUndoTable())
        return;
    UpdateMarkersToListbox();
    // Set after the rebuild, which puts back the scroll position from before the undo and would
    // otherwise override the one stored with the snapshot.
    w.form().ListboxMarkers->setScrollPosition(ModuleUndoStack::uMarkerListScrollPos);
    invalidateTimeline();
}

void Window1Markers::Undo_RedoFromStack() {
    // Without this test the index would move up even with nothing to redo.
    if (!redoAvailable())
        return;
    // Redo shares the recall of undo: the index is raised by two, say from 3 to 5, and
    // Undo_FromStack then recalls from there.
    ModuleUndoStack::undoStackIndex += 2;
    log(QStringLiteral("***UNDO STACK Window1.Undo_RedoFromStack*** UndoStackIndex = ") +
        QString::number(ModuleUndoStack::undoStackIndex));
    Undo_FromStack();
}

// Index 0 still counts as a step to undo; only a negative index means there is none.
bool Window1Markers::undoAvailable() {
    return ModuleUndoStack::undoStackIndex >= 0;
}

bool Window1Markers::redoAvailable() {
    return ModuleUndoStack::canRedo();
}

// ---- clipboard, deletion, drag commit ----

void Window1Markers::markersClipboardCopyToClipboard() {
    // The clipboard shares the Marker objects with the list rather than copying them. Until the
    // next rebuild gives the list new objects, a position changed in place also shows on the
    // clipboard.
    auto& clipboard = w.state().mMarkersClipboard;
    clipboard.clear();
    for (const auto& m : w.state().mMarkersToDraw)
        if (m->mSelected && m->markerTypeEditable())
            clipboard << m;
}

// Selected markers of locked types are neither copied nor deleted. The clipboard's shared pointers
// keep the cut markers alive after their rows are gone, so they can still be pasted.
void Window1Markers::markersClipboardCutToClipboard1() {
    auto& clipboard = w.state().mMarkersClipboard;
    clipboard.clear();
    QList<int> rows;
    const auto& markers = w.state().mMarkersToDraw;
    for (int i = 0; i < markers.size(); ++i)
        if (markers[i]->mSelected && markers[i]->markerTypeEditable()) {
            clipboard << markers[i];
            rows << i;
        }
    Process_DeleteMarker(rows, false);
}

void Window1Markers::markersClipboardPasteAtPlayhead() {
    Window1State& s = w.state();
    const auto clipboard = s.mMarkersClipboard;
    if (clipboard.isEmpty() || !s.LoadedTrack)
        return;
    Undo_AddToStack();
    const double anchor = s.mPlayheadPositionInSeconds;
    // The first clipboard entry is the reference: it lands on the playhead and the others keep
    // their distance to it. Copied from 10 and 12 seconds and pasted at 30, the markers go to 30
    // and 32; with a clip of 31 seconds the second is cut to 31.
    const double base = clipboard.first()->markerPositionSeconds;
    const double limit = markerPositionLimit();
    // The rows this paste inserts, by the ID each insert got.
    QSet<qint64> pasted;
    for (const auto& entry : clipboard) {
        double t = anchor - base + entry->markerPositionSeconds;
        if (limit > 0.0 && t > limit)
            t = limit;
        // The ID is asked for right after each insert, as the next insert would replace it. An
        // entry that fails to insert is left out and the paste goes on.
        if (entry->CreateMarkerAtTime(t))
            pasted.insert(ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS")));
    }
    UpdateMarkersToListbox();
    lbMarkersList* list = w.form().ListboxMarkers;
    QItemSelection selection;
    int first = -1;
    for (int i = 0; i < s.mMarkersToDraw.size() && i < list->rowCount(); ++i) {
        Marker& m = *s.mMarkersToDraw[i];
        // The rebuild has made new Marker objects, so the pasted ones can be recognised only by
        // their IDs. Markers that were selected before lose their mark here.
        m.mSelected = pasted.contains(m.markerUID);
        if (m.mSelected) {
            selection.select(list->model()->index(i, 0), list->model()->index(i, list->columnCount() - 1));
            if (first < 0)
                first = i;
        }
    }
    // Replaces the selection in one step; if no pasted marker is listed, the empty selection
    // simply clears it.
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) {
        list->mScrollPosition = first;
        list->setScrollPosition(list->cMidScrollToPosition());
    }
    invalidateTimeline();
}

// Moves the dragged markers by delta seconds and stores each position. Locked types stay where
// they are.
bool Window1Markers::MarkersHaveUpdatedToDB(double delta) {
    const double limit = markerPositionLimit();
    for (const auto& m : w.state().mMarkersToMove) {
        if (!m || !m->markerTypeEditable())
            continue;
        // Counted from the position before the drag, not from the current one, so repeated calls
        // during one drag do not add up. A marker that started at 5 seconds with a delta of -7
        // comes to -2 and is held at 0.
        double p = m->mSelectedPositionBeforeMove + delta;
        if (limit > 0.0 && p > limit)
            p = limit;
        if (p < 0.0)
            p = 0.0;
        m->markerPositionSeconds = p;
        m->UpdateDBCurrentPosition();
    }
    return true;
}

// Deletes the markers of the given rows, which index mMarkersToDraw as it stands at the call. Rows
// out of range and locked types are skipped, and with reselect the row in the list's mRow is
// selected afterwards.
void Window1Markers::Process_DeleteMarker(const QList<int>& rows, bool reselect) {
    lbMarkersList* list = w.form().ListboxMarkers;
    Undo_AddToStack();
    log(QStringLiteral("Undo Added to stack ListboxMarkers.ContextualMenuAction - Delete Marker"));
    // The rows stay valid: nothing is rebuilt before the loop ends.
    const auto markers = w.state().mMarkersToDraw;
    for (int a : rows) {
        if (a < 0 || a >= markers.size())
            continue;
        const auto& m = markers[a];
        if (!m->markerTypeEditable())
            continue;
        if (ModuleDatabase::dbaRemoveRow(QStringLiteral("MARKERS"), QStringLiteral("ID"),
                                         QVariant(m->markerUID)))
            log(QStringLiteral("DB Row Deleted"));
    }
    UpdateMarkersToListbox();
    // Comes after the rebuild, as the row has to exist in the shortened list to be selected.
    if (reselect)
        list->setSelectedRowIndex(static_cast<int>(list->mRow));
    list->setScrollPosition(static_cast<int>(list->mRow));
    // Stores the selection as it stands after the deletion, so the markers that moved into other
    // rows agree with the list again.
    SaveSelectedMarkersToClass();
    invalidateTimeline();
}

// ---- keys ----

bool Window1Markers::ListboxMarkers_KeyDown(qint64 keyCode) {
    // Returns true when the key was used up here. A delete key with nothing selected, or a
    // declined question, returns false and counts as not handled.
    lbMarkersList* list = w.form().ListboxMarkers;
    if (keyCode == 30) {
        log(QStringLiteral("Up Arrow"));
        list->ArrowKeyUpAction(QStringLiteral("Up"));
        return true;
    }
    if (keyCode == 31) {
        log(QStringLiteral("Down Arrow"));
        list->ArrowKeyUpAction(QStringLiteral("Down"));
        return true;
    }
    // Keys the user has assigned are looked up before the delete codes, so a code assigned to one
    // of these two functions moves the selection and never reaches the deletion.
    const auto function = dKSC_AppDictionary_asciiKey_name.constFind(keyCode);
    if (function != dKSC_AppDictionary_asciiKey_name.constEnd()) {
        if (function->compare(QLatin1String("PreviousVardelo"), Qt::CaseInsensitive) == 0) {
            log(QStringLiteral("Up Arrow"));
            list->ArrowKeyUpAction(QStringLiteral("Up"));
            w.transport().AltKeyBwdFwdColoring();
            return true;
        }
        if (function->compare(QLatin1String("NextVardelo"), Qt::CaseInsensitive) == 0) {
            log(QStringLiteral("Down Arrow"));
            list->ArrowKeyUpAction(QStringLiteral("Down"));
            w.transport().AltKeyBwdFwdColoring();
            return true;
        }
    }
    if (keyCode != 8 && keyCode != 127)
        return false;
    // Taken before the dialog opens and passed on unchanged, so the number in the question is the
    // number of rows handed to the deletion; locked markers among them are counted but stay.
    const QList<int> rows = list->selectedRows();
    if (rows.isEmpty())
        return false;
    MessageDialogRequest request;
    request.activeWindow = QApplication::activeWindow() ? QApplication::activeWindow() : &w;
    const qsizetype count = rows.size();
    request.message = count == 1 ? QStringLiteral("Delete Marker") : QStringLiteral("Delete Markers");
    request.explanation = count == 1 ? QStringLiteral("Do you want to delete 1 marker?")
                                     : QStringLiteral("Do you want to delete ") + QString::number(count) +
                                           QStringLiteral(" markers?");
    request.actionButton.caption = QStringLiteral("Delete");
    request.actionButton.visible = true;
    request.alternateActionButton.visible = false;
    request.cancelButton.visible = true;
    if (Dialogs::get().messageDialog(request) != QLatin1String("ActionButton"))
        return false;
    Process_DeleteMarker(rows, true);
    return true;
}

void Window1Markers::arrowKeyAction(bool up) {
    w.form().ListboxMarkers->ArrowKeyUpAction(up ? QStringLiteral("Up") : QStringLiteral("Down"));
}

// ---- what the transport reads ----

std::optional<Color> Window1Markers::firstSelectedMarkerColor() const {
    const auto& markers = w.state().mMarkersToDraw;
    const lbMarkersList* list = w.form().ListboxMarkers;
    // The list may report no selection as a negative row, or a row the array does not have; both
    // give no colour.
    const int row = list->selectedRowIndex();
    if (row < 0 || row >= markers.size())
        return std::nullopt;
    return markers[row]->markerColor();
}

// Selects a row and scrolls to it as playback reaches its marker. A colour comes back only when
// the selection really changed, which lets the caller tell a new marker from one already shown.
std::optional<Color> Window1Markers::selectRowForPlayback(int row) {
    const auto& markers = w.state().mMarkersToDraw;
    lbMarkersList* list = w.form().ListboxMarkers;
    if (row < 0 || row >= markers.size() || row >= list->rowCount())
        return std::nullopt;
    // Repeated calls for the same row end here, so they neither scroll the list again nor report
    // the colour twice.
    if (list->isRowSelected(row))
        return std::nullopt;
    list->setSelectedRowIndex(row);
    list->mScrollPosition = row;
    list->setScrollPosition(list->cMidScrollToPosition());
    return markers[row]->markerColor();
}
