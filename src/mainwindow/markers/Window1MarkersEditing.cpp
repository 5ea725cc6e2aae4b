// Window1Markers: the marker list's handlers, the label and fade edits in
// the list, the batch rename and the list's context menu.
#include "mainwindow/markers/Window1Markers.h"

#include "controls/IDialogs.h"
#include "controls/KitFont.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkerTypes.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/timeline/TimelineScrollbar.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace ModuleGlobal;

namespace {

// The result of the time reader for an entry it cannot read.
constexpr double kUnreadable = -10000.999;

// These texts both build the context menu and pick the branch in
// ListboxMarkers_ContextualMenuAction, so changing one here changes the item and its match
// together. They must stay distinct even when letter case is ignored, because that is how they are
// compared.
const QString kRename = QStringLiteral("Rename...");
const QString kFadeTime = QStringLiteral("Fade Time...");
const QString kMoveTo = QStringLiteral("Move Vardelo To...");
const QString kMoveBy = QStringLiteral("Move Vardelo By...");
const QString kSimilarUp = QStringLiteral("Select Similar \u21E1");
const QString kSimilarDown = QStringLiteral("Select Similar \u21E3");
const QString kAllUp = QStringLiteral("Select All \u21E1");
const QString kAllDown = QStringLiteral("Select All \u21E3");
const QString kCueType = QStringLiteral("Cue Type");
const QString kLock = QStringLiteral("Lock Vardelo Type");
const QString kUnlock = QStringLiteral("Unlock Vardelo Type");
const QString kDelete = QStringLiteral("Delete Vardelo(s)");

// Letter case is ignored, so a marker type named "delete vardelo(s)" would equal the fixed item.
// That is why type items are recognised by their attached ID before any text is compared.
bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Gates both ways of editing a fade in the list, the menu item and the double-click on column 3.
// Without loaded preferences it answers false, so neither is offered.
bool fadeTiming() {
    return mPreferences && mPreferences->pUseFadeTimesForMarkers;
}

// The leading decimal number of a text, as the default-fade entry reads
// it; 0 when it starts with none.
double leadingNumber(const QString& text) {
    // Accepts an optional sign and then digits with or without a fraction, or a bare fraction:
    // "2.5 s" gives 2.5, ".5" gives 0.5 and "abc" gives 0. The match may include leading blanks,
    // hence the trim before the conversion.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// Menu texts show "&" as a mnemonic mark; a type's name shows as stored.
QString menuText(const QString& name) {
    // Replacing works in place, so a copy is changed and the stored name stays intact: "Q&A"
    // becomes "Q&&A", which the menu draws as "Q&A".
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Reverses menuText, so a type's name read back from its item can be compared with the name in
// MARKER_TYPES.
QString actionText(const QAction* action) {
    QString text = action->text();
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace

// ---- small rules ----

bool Window1Markers::doubleClickIntervalEdits(qint64 intervalNanoseconds) {
    // Only the part of the interval below one second is looked at.
    const qint64 belowOneSecond = std::llabs(intervalNanoseconds) % 1000000000LL;
    // The limit itself still edits. 150,000,000 ns passes and 400,000,000 ns does not, while
    // 1,100,000,000 ns leaves 100,000,000 after the remainder and passes.
    return belowOneSecond <= 181000000LL;
}

// Only a closing blank and 1 starts numbering. "Verse 1" with k = 3 loses its last character and
// becomes "Verse 3"; "Verse 11" and "Verse" come back unchanged for every k.
QString Window1Markers::batchRenameLabel(const QString& entered, int k) {
    if (!entered.endsWith(QLatin1String(" 1")))
        return entered;
    return entered.left(entered.size() - 1) + QString::number(k);
}

// ---- open handlers ----

void Window1Markers::ListboxMarkers_Open() {
    lbMarkersList* list = w.form().ListboxMarkers;
    list->setFont(KitFont::named(15));
}

void Window1Markers::LabelAddVardelosHint_Open() {
    w.form().LabelAddVardelosHint->setFont(KitFont::named(14));
    w.form().LabelAddVardelosHint->setTextColor(cTextColor);
}

void Window1Markers::LabelMarkerTime_Open() {
    w.form().LabelMarkerTime->setFont(KitFont::named(12));
    w.form().LabelMarkerTime->setTextColor(cTextColor);
}

void Window1Markers::LabelMarkerTime1_Open() {
    w.form().LabelMarkerTime1->setFont(KitFont::named(12));
    w.form().LabelMarkerTime1->setTextColor(cTextColor);
}

void Window1Markers::LabelMarkerTime2_Open() {
    w.form().LabelMarkerTime2->setFont(KitFont::named(12));
    w.form().LabelMarkerTime2->setTextColor(cTextColor);
}

void Window1Markers::LabelMarkerTime3_Open() {
    w.form().LabelMarkerTime3->setFont(KitFont::named(12));
    w.form().LabelMarkerTime3->setTextColor(cTextColor);
}

// ---- mouse ----

bool Window1Markers::ListboxMarkers_MouseDown(int, int) {
    // No sync pass starts until the pointer leaves the list.
    w.state().SyncMarkers = false;
    // The double-click handler adds its own time to this same list and measures the gap between
    // the last two entries.
    w.form().ListboxMarkers->appendMouseDownTime(lbMarkersList::nowNanoseconds());
    return false;
}

// Ends the pause in syncing that a mouse press in the list or the building of its context menu
// began.
void Window1Markers::ListboxMarkers_MouseExit() {
    w.state().SyncMarkers = true;
}

void Window1Markers::ListboxMarkers_MouseMove(int x, int) {
    lbMarkersList* list = w.form().ListboxMarkers;
    // The left edge is fixed while the right edge grows with the list. At a width of 600 the bound
    // is 195 + 316.2 = 511.2, so the text cursor shows for x from 196 to 511.
    if (x > 195 && x < 195 + 0.527 * list->width())
        list->viewport()->setCursor(Qt::IBeamCursor);
    else
        list->viewport()->unsetCursor();
}

// Column 2 holds the label, and a click there opens the edit popup. A click in another column
// moves the playhead to the marker and scrolls the timeline to it.
bool Window1Markers::ListboxMarkers_CellClick(int row, int column, int, int) {
    lbMarkersList* list = w.form().ListboxMarkers;
    log(QStringLiteral("clicked Marker Row ") + QString::number(row));
    // Remembered before anything else, because the double-click, the rename and the context menu
    // all take their row or column from here and not from the current selection.
    list->mRow = row;
    list->mColumn = column;
    if (column != 2) {
        // Tells ListboxMarkers_Change that a user's click lies behind the selection change;
        // without this flag that handler stores nothing.
        list->mWasClicked = true;
        if (const auto m = markerAtRow(row)) {
            w.transport().UpdateMoviePosition(m->markerPositionSeconds);
            w.form().canvasTimelineScrollbar->ScrollToPosition(m->markerPositionSeconds,
                                                               w.form().MoviePlayerPrimary->duration());
        }
        return false;
    }
    const auto m = markerAtRow(static_cast<int>(list->mRow));
    if (!m || !m->markerTypeEditable())
        return false;
    // The marker is held by its ID across the popup: the list may be rebuilt
    // while the popup is open.
    const qint64 id = m->markerUID;
    list->popupLocationSetter();
    const ListEntry entry = askInListPopup(QStringLiteral("label"), list->cellText(row, 2));
    // Rows are matched by their tag, the marker's ID, because the row number clicked may belong to
    // another marker once the popup has closed.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->rowTag(r) == id)
            list->setCellText(r, 2, entry.text);
    log(QStringLiteral("DB INDEX TO EDIT = ") + QString::number(id));
    // The snapshot has to come before both writes below, the database record and the marker's own
    // label, or undo would bring back the new text.
    Undo_AddToStack();
    log(QStringLiteral("Undo Added to stack ListboxMarkers.CellAction"));
    list->UpdateDBRecord(QString::number(id), QStringLiteral("NOTE"), entry.text);
    m->markerLabel = entry.text;
    return false;
}

// Stores the selection only when a click caused the change. Selections made by code pass through
// without a write, so code that wants them kept must call SaveSelectedMarkersToClass itself, as
// selectRange does.
void Window1Markers::ListboxMarkers_Change() {
    lbMarkersList* list = w.form().ListboxMarkers;
    if (list->mWasClicked) {
        log(QStringLiteral("CHANGE EVENT TRIGGERED"));
        // Cleared first: storing the selection must not see the click again.
        list->mWasClicked = false;
        SaveSelectedMarkersToClass();
        invalidateTimeline();
        w.transport().AltKeyBwdFwdColoring();
    }
    list->mWasClicked = false;
}

// ---- label and fade edits ----

void Window1Markers::ListboxMarkers_DoubleClick() {
    // Works on the row and column remembered by the last cell click. Column 2 edits the label and
    // column 3 the fade; other columns do nothing. Both edits need a marker of an editable type.
    lbMarkersList* list = w.form().ListboxMarkers;
    list->appendMouseDownTime(lbMarkersList::nowNanoseconds());
    const QList<qint64>& times = list->mouseDownTime;
    // The gap needs two recorded times, so the size is tested first; with fewer, the index of the
    // second to last entry would be out of range.
    if (times.size() < 2 || !doubleClickIntervalEdits(times.last() - times.at(times.size() - 2)))
        return;
    const int row = static_cast<int>(list->mRow);
    const auto m = markerAtRow(row);
    if (!m)
        return;
    if (list->mColumn == 2) {
        if (!m->markerTypeEditable())
            return;
        const qint64 id = m->markerUID;
        list->popupLocationSetter();
        const ListEntry entry = askInListPopup(QStringLiteral("label"), list->cellText(row, 2));
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->rowTag(r) == id)
                list->setCellText(r, 2, entry.text);
        Undo_AddToStack();
        list->UpdateDBRecord(QString::number(id), QStringLiteral("NOTE"), entry.text);
        m->markerLabel = entry.text;
        return;
    }
    if (list->mColumn == 3) {
        if (!m->markerTypeEditable() || !fadeTiming())
            return;
        const qint64 id = m->markerUID;
        list->popupLocationSetter();
        const ListEntry entry = askInListPopup(QStringLiteral("fade"), list->cellText(row, 3));
        // A fade cannot be negative, so the reader is told to refuse a minus sign.
        const double value = CalcFrameEntryToDouble(entry.text, false);
        // The exact comparison works because the reader returns this very constant on failure.
        // Leaving here, ahead of the snapshot, means an unreadable entry changes nothing and adds
        // no undo step.
        if (value == kUnreadable)
            return;
        const QString shown = Marker::fadeDisplay(value);
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->rowTag(r) == id)
                list->setCellText(r, 3, shown);
        Undo_AddToStack();
        // The stored fade is the value as shown, with at most one decimal.
        list->UpdateDBRecord(QString::number(id), QStringLiteral("FADE"), shown);
        // Rounded to match the text written to the list and the database: 2.46 becomes 24.6, then
        // 25, then 2.5. Otherwise the fade in memory would differ from the stored one until the
        // next load.
        m->markerFade = std::round(value * 10.0) / 10.0;
        invalidateTimeline();
    }
}

// The clicked row only supplies the prefill and the permission to start. The new labels go to the
// selected rows, from top to bottom.
void Window1Markers::Process_BatchRename() {
    lbMarkersList* list = w.form().ListboxMarkers;
    const int clicked = static_cast<int>(list->mRow);
    const auto m = markerAtRow(clicked);
    if (!m || !m->markerTypeEditable())
        return;
    list->popupLocationSetter();
    const ListEntry entry = askInListPopup(QStringLiteral("label"), list->cellText(clicked, 2));
    // Only a confirmed entry renames: closing the popup otherwise would give
    // every selected marker the clicked row's label.
    if (!entry.entered)
        return;
    Undo_AddToStack();
    // A copy of the list, so row numbers keep pointing to the same markers throughout the loop.
    const auto markers = w.state().mMarkersToDraw;
    // A row that is not relabelled leaves the running number as it is.
    int k = 1;
    // Bounded by both the visible rows and the markers, since each row number indexes the two side
    // by side.
    for (int row = 0; row < list->rowCount() && row < markers.size(); ++row) {
        if (!list->isRowSelected(row) || !markers[row]->markerTypeEditable())
            continue;
        // With "Verse 1" entered and rows 2, 4 and 7 selected, row 4 being of a locked type, row 2
        // becomes "Verse 1" and row 7 "Verse 2".
        const QString label = batchRenameLabel(entry.text, k++);
        list->setCellText(row, 2, label);
        list->UpdateDBRecord(QString::number(list->rowTag(row)), QStringLiteral("NOTE"), label);
        markers[row]->markerLabel = label;
    }
}

// ---- the default fade (the FADE heading) ----

bool Window1Markers::LabelMarkerTime3_MouseDown(int, int) {
    const FormLabel* label = w.form().LabelMarkerTime3;
    const QWidget* content = w.centralWidget();
    // The popup needs screen coordinates, so the content area's screen origin and the label's
    // place inside it are found separately and added up.
    const QPoint window = content ? content->mapToGlobal(QPoint(0, 0)) : w.pos();
    const QPoint at = content ? label->mapTo(content, QPoint(0, 0)) : label->pos();
    PopupEntryRequest request;
    request.within = &w;
    // Opens directly below the heading and 290 pixels to its left. With the content at (100, 50)
    // and a label 18 high at (400, 20), the popup goes to (210, 88).
    request.position = QPoint(window.x() + at.x() - 290, window.y() + at.y() + label->height());
    request.holdPosition = true;
    request.DrawUnder = true;
    request.validationMask = QStringLiteral("99.9");
    request.maximumCharacters = 4;
    request.caption = QStringLiteral("default fade time");
    const QString prefill = mPreferences ? mPreferences->cFadeTimeDisplay() : QString();
    request.text = prefill;
    const PopupEntryResult result = Dialogs::get().popupEntry(request);
    // Closing the popup without Enter or Tab falls back to the prefill, which the next test sees
    // as unchanged, so the preference is left alone.
    const QString entered = result.EnterPressed || result.TabPressed ? result.dataEntered : prefill;
    if (entered != prefill && mPreferences)
        mPreferences->pUseFadeTimeDefault = leadingNumber(entered);
    return false;
}

// ---- the context menu ----

bool Window1Markers::ListboxMarkers_ConstructContextualMenu(QMenu& base, int, int) {
    // The same pause as on a mouse press: syncing stays off until the pointer leaves the list.
    w.state().SyncMarkers = false;
    const lbMarkersList* list = w.form().ListboxMarkers;
    // Column 2 gets no menu because a click there already opens the label popup.
    if (list->rowCount() == 0 || list->mColumn == 2)
        return false;
    // A last click on a row the list no longer has offers nothing.
    const auto clicked = markerAtRow(static_cast<int>(list->mRow));
    if (!clicked)
        return false;
    // For a locked type unlocking is the only offer, as the editing actions would refuse its
    // markers anyway.
    if (!clicked->markerTypeEditable()) {
        base.addAction(kUnlock);
        return true;
    }
    base.addAction(kRename);
    base.addSeparator();
    if (fadeTiming()) {
        base.addAction(kFadeTime);
        base.addSeparator();
    }
    base.addAction(kMoveTo);
    base.addAction(kMoveBy);
    base.addSeparator();
    base.addAction(kSimilarUp);
    base.addAction(kSimilarDown);
    base.addSeparator();
    base.addAction(kAllUp);
    base.addAction(kAllDown);
    base.addSeparator();
    QMenu* types = base.addMenu(kCueType);
    // Only visible types are listed, in their sorting order. If the query gives no row set, the
    // submenu simply stays empty.
    if (const RowSetPtr rows =
            ModuleDatabase::dbaReturnRowSet(QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"),
                                            QStringLiteral("MARKER_TYPE_VISABILITY"), QVariant(1))) {
        for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
            // The item carries its type's ID: names may look like the fixed
            // items or differ only in letter case.
            QAction* item =
                types->addAction(menuText(rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"))));
            item->setData(rows->intColumn(QStringLiteral("ID")));
        }
    }
    base.addSeparator();
    base.addAction(kLock);
    base.addSeparator();
    base.addAction(kDelete);
    return true;
}

// Carries out the chosen item for the row remembered in mRow. Edits go to the selected rows, while
// the range items and locking start from the clicked marker.
bool Window1Markers::ListboxMarkers_ContextualMenuAction(const QAction* item) {
    lbMarkersList* list = w.form().ListboxMarkers;
    const int clickedRow = static_cast<int>(list->mRow);
    const auto clicked = markerAtRow(clickedRow);
    if (!item || !clicked)
        return false;
    // The selection as the action starts, before any popup.
    QList<int> rows;
    // IDs are kept beside the row numbers because a move re-sorts the list; afterwards only the
    // IDs still find the same markers.
    QList<qint64> ids;
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->isRowSelected(row)) {
            rows << row;
            ids << list->rowTag(row);
        }

    // Only the items of the type submenu carry data. They must be handled before the text
    // comparisons, or a type named like a fixed item would run that item's action.
    if (item->data().isValid()) {
        changeMarkerType(item->data().toLongLong(), rows);
        return false;
    }
    const QString text = actionText(item);
    if (same(text, kMoveTo) || same(text, kMoveBy)) {
        applyMoveOrFade(text, rows, ids);
    } else if (same(text, kRename)) {
        Process_BatchRename();
    } else if (same(text, kSimilarUp)) {
        // The clicked row belongs to both directions. With row 5 clicked among 12 rows, up covers
        // rows 0 to 5 and down covers rows 5 to 11.
        selectRange(0, clickedRow, true, clicked->markerTypeIndexLookup);
    } else if (same(text, kSimilarDown)) {
        selectRange(clickedRow, list->rowCount() - 1, true, clicked->markerTypeIndexLookup);
    } else if (same(text, kAllUp)) {
        selectRange(0, clickedRow, false, 0);
    } else if (same(text, kAllDown)) {
        selectRange(clickedRow, list->rowCount() - 1, false, 0);
    } else if (same(text, kDelete)) {
        if (clicked->markerTypeEditable())
            Process_DeleteMarker(rows, true);
    } else if (same(text, kUnlock)) {
        lockMarkerType(false);
    } else if (same(text, kLock)) {
        lockMarkerType(true);
    } else if (same(text, kFadeTime)) {
        applyMoveOrFade(text, rows, ids);
    } else {
        // A type's name without its ID: the last visible type of that name.
        qint64 type = 0;
        if (const RowSetPtr types = ModuleDatabase::dbaReturnRowSet(
                QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"),
                QStringLiteral("MARKER_TYPE_VISABILITY"), QVariant(1)))
            for (types->moveFirst(); !types->afterLastRow(); types->moveNext())
                if (same(types->stringColumn(QStringLiteral("MARKER_TYPE_NAME")), text))
                    type = types->intColumn(QStringLiteral("ID"));
        // If no visible type had that name, the ID is still 0. changeMarkerType compares it with
        // the visible types' IDs and changes nothing without a match.
        changeMarkerType(type, rows);
    }
    return false;
}

// Serves three menu items: fade, move by an amount and move to a position. They share the popup
// and the reader; a fade then ends early, while both kinds of move continue as one common shift.
void Window1Markers::applyMoveOrFade(const QString& item, const QList<int>& rows, const QList<qint64>& ids) {
    lbMarkersList* list = w.form().ListboxMarkers;
    const int clickedRow = static_cast<int>(list->mRow);
    const auto clicked = markerAtRow(clickedRow);
    if (!clicked || !clicked->markerTypeEditable())
        return;
    const bool fade = same(item, kFadeTime);
    const bool moveBy = same(item, kMoveBy);
    Undo_AddToStack();
    list->popupLocationSetter();
    QString prefill;
    QString caption;
    if (fade) {
        prefill = list->cellText(clickedRow, 3);
        caption = QStringLiteral("fade");
    } else if (moveBy) {
        prefill = QStringLiteral("00:00:00:00");
        caption = QStringLiteral("move vardelo by:");
    } else {
        prefill = list->cellText(clickedRow, 0);
        caption = QStringLiteral("move vardelo to position:");
    }
    const ListEntry entry = askInListPopup(caption, prefill);
    // Also covers a dismissed popup, which hands back the prefill. For a move by an amount the
    // prefill is zero, so leaving it means no move.
    if (same(entry.text, prefill))
        return;
    // Moves accept a minus sign, so "by" can shift markers to an earlier time; fades do not.
    const double value = CalcFrameEntryToDouble(entry.text, !fade);
    if (value == kUnreadable)
        return;
    const auto markers = w.state().mMarkersToDraw;

    if (fade) {
        for (int row : rows) {
            // The rows were noted before the popup opened, and the list may have become shorter
            // since.
            if (row >= markers.size())
                continue;
            Marker& m = *markers[row];
            // A marker of a locked type keeps its fade.
            if (!m.markerTypeEditable())
                continue;
            m.markerFade = value;
            m.UpdateDBMarkerFade();
            list->setCellText(row, 3, m.cMarkerFadeDisplay());
        }
        // No rebuild is needed here: the list is ordered by position, which a fade does not alter.
        invalidateTimeline();
        return;
    }

    double shift = value;
    if (!moveBy) {
        // The target is read as the TIME column shows times: with the
        // track's offset only while the offset is shown.
        const bool showOffset = mPreferences && mPreferences->pShowOffset;
        const double offset = showOffset && w.state().LoadedTrack ? w.state().LoadedTrack->tcOffset : 0.0;
        // Turns the target into a distance, so the whole selection moves together. With a shown
        // offset of 3600, an entry of 3615 and the clicked marker at 10, the shift is 5, and a
        // selected marker at 12 goes to 17.
        shift = value - offset - clicked->markerPositionSeconds;
    }
    // Saved for finding the marker again, because the rebuild below can put it on a different row.
    const qint64 clickedId = clicked->markerUID;
    const double limit = markerPositionLimit();
    for (int row : rows) {
        if (row >= markers.size())
            continue;
        Marker& m = *markers[row];
        // A marker of a locked type stays where it is.
        if (!m.markerTypeEditable())
            continue;
        double p = m.markerPositionSeconds + shift;
        // Each marker is clamped on its own, so spacing can shrink at the edges: a shift of -5
        // takes markers at 3 and 4 both to 0. The upper bound applies only when a duration is
        // known.
        if (p < 0.0)
            p = 0.0;
        if (limit > 0.0 && p > limit)
            p = limit;
        m.markerPositionSeconds = p;
        m.UpdateDBCurrentPosition();
        list->setCellText(row, 0, m.markerPositionDisplay());
    }
    // New positions can change the order, so the list is rebuilt. Row numbers from before this
    // call are stale, and the code below looks markers up by ID.
    UpdateMarkersToListbox();
    const auto& listed = w.state().mMarkersToDraw;
    for (int row = 0; row < listed.size() && row < list->rowCount(); ++row) {
        if (listed[row]->markerUID != clickedId)
            continue;
        // The clicked marker is selected and brought into view first; the other markers of the
        // earlier selection are added afterwards.
        list->setSelectedRowIndex(row);
        list->mScrollPosition = row;
        list->setScrollPosition(list->cMidScrollToPosition());
        w.transport().UpdateMoviePosition(listed[row]->markerPositionSeconds);
        w.form().canvasTimelineScrollbar->ScrollToPosition(listed[row]->markerPositionSeconds,
                                                           w.transport().lengthOfClip());
        break;
    }
    const QSet<qint64> snapshot(ids.begin(), ids.end());
    for (int row = 0; row < listed.size() && row < list->rowCount(); ++row)
        if (snapshot.contains(listed[row]->markerUID))
            list->setRowSelected(row, true);
}

// Gives the selected markers a new type. It needs an editable clicked marker and skips selected
// ones whose current type is locked, even when the new type is not.
void Window1Markers::changeMarkerType(qint64 typeId, const QList<int>& rows) {
    const auto clicked = markerAtRow(static_cast<int>(w.form().ListboxMarkers->mRow));
    if (!clicked || !clicked->markerTypeEditable())
        return;
    Undo_AddToStack();
    // The type must still be a visible one (it may have been hidden while
    // the menu was open).
    bool visible = false;
    if (const RowSetPtr types =
            ModuleDatabase::dbaReturnRowSet(QStringLiteral("MARKER_TYPES"), QStringLiteral("SORTING_NUMBER"),
                                            QStringLiteral("MARKER_TYPE_VISABILITY"), QVariant(1)))
        for (types->moveFirst(); !types->afterLastRow(); types->moveNext())
            if (types->intColumn(QStringLiteral("ID")) == typeId)
                visible = true;
    if (!visible)
        return;
    const auto markers = w.state().mMarkersToDraw;
    for (int row : rows) {
        if (row >= markers.size())
            continue;
        Marker& m = *markers[row];
        if (!m.markerTypeEditable())
            continue;
        // Memory and database are changed together, marker by marker; the rebuild after the loop
        // then works from the new types.
        m.markerTypeIndexLookup = typeId;
        m.UpdateDBMarkerType();
    }
    UpdateMarkersToListbox();
}

void Window1Markers::selectRange(int from, int to, bool similar, qint64 type) {
    lbMarkersList* list = w.form().ListboxMarkers;
    const auto& markers = w.state().mMarkersToDraw;
    // The last row present in both the list and the markers. If either is empty this is -1, so the
    // upper end falls below the lower one and no row is touched.
    const int last = std::min(list->rowCount(), static_cast<int>(markers.size())) - 1;
    from = std::max(from, 0);
    to = std::min(to, last);
    QItemSelectionModel* model = list->selectionModel();
    const auto rowRange = [list](int a, int b) {
        QItemSelection range;
        // An inverted range yields an empty selection, not a wrong one. Both ends are included,
        // and each row is selected across its full width.
        if (a <= b)
            range.select(list->model()->index(a, 0), list->model()->index(b, list->columnCount() - 1));
        return range;
    };
    if (similar) {
        // Walked rows: selected when of the clicked marker's type, else not;
        // the others keep their selection.
        QItemSelection on;
        QItemSelection off;
        for (int row = from; row <= to; ++row)
            (markers[row]->markerTypeIndexLookup == type ? on : off)
                .select(list->model()->index(row, 0), list->model()->index(row, list->columnCount() - 1));
        // Rows are collected first and applied in two calls, so the model reports at most two
        // changes instead of one for each row.
        model->select(off, QItemSelectionModel::Deselect);
        model->select(on, QItemSelectionModel::Select);
    } else {
        // Unlike the similar case, this drops the selection of rows outside the range.
        model->select(rowRange(from, to), QItemSelectionModel::ClearAndSelect);
    }
    // Stored explicitly, since the change handler saves a selection only after a click.
    SaveSelectedMarkersToClass();
    invalidateTimeline();
}

// Locks or unlocks the clicked marker's type, not the marker alone, so all markers of that type
// are affected.
void Window1Markers::lockMarkerType(bool lock) {
    lbMarkersList* list = w.form().ListboxMarkers;
    const auto clicked = markerAtRow(static_cast<int>(list->mRow));
    if (!clicked)
        return;
    lbMarkerTypes* bar = w.form().lbMarkerTypes1;
    // The flag is stored as 0 for locked and 1 for editable. It has to be written before the bar
    // is redrawn and the list rebuilt.
    bar->UpdateDBRecord(QString::number(clicked->markerTypeIndexLookup),
                        QStringLiteral("MARKER_TYPE_EDITABLE"), QString(), lock ? 0 : 1);
    bar->DrawLozenges();
    // Read before the rebuild and set again after it, so the user keeps the same place in the
    // list.
    const int firstVisibleRow = list->scrollPosition();
    UpdateMarkersToListbox();
    list->setScrollPosition(firstVisibleRow);
}
