#pragma once

#include "core/global/ModuleGlobal.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Marker;
class QAction;
class QMenu;
class Window1;

// The marker side of the main window: the marker list's handlers and
// rebuild, marker creation from the marker-type bar, the selection store,
// the undo and redo hooks, the internal marker clipboard, deletion, the
// label and fade edits and the list's context menu.
//
// Row i of the marker list shows element i of the window's mMarkersToDraw;
// the operations address markers by row. Every operation that changes
// markers takes one undo snapshot before its first write.
class Window1Markers : public QObject {
    Q_OBJECT
public:
    explicit Window1Markers(Window1& window);

    void connectForm();

    // ---- the list and its rebuild ----
    // Rebuilds the list, mMarkersToDraw and the two lookup dictionaries from
    // the loaded track's markers of visible types, ordered by position.
    void UpdateMarkersToListbox();

    // ---- marker creation ----
    // A marker of the type at the playhead (optionally labelled first), the
    // settings window for -1, or a refusal.
    void LozengeButtonAction(qint64 markerTypeID);
    // The Alt press of a bar button: reselects the newest marker, creates
    // nothing.
    void LozengeButtonSolo(qint64 markerTypeID);

    // ---- selection and undo ----
    // Stores every row's selection into its marker and MARKERS.M_SELECTED.
    void SaveSelectedMarkersToClass();
    // Deselects every marker in memory and in the list (rows not written).
    void DeSelectAllMarkers();
    // Select All: every row, stored, and the timeline repainted.
    void selectAllMarkers();
    // The list's own Select All while it has the focus.
    bool ListboxMarkers_EditSelectAll();
    void Undo_AddToStack();
    void Undo_FromStack();
    void Undo_RedoFromStack();
    // The Edit menu's guards of Undo and Redo.
    static bool undoAvailable();
    static bool redoAvailable();

    // ---- clipboard, deletion, drag commit ----
    void markersClipboardCopyToClipboard();
    void markersClipboardCutToClipboard1();
    void markersClipboardPasteAtPlayhead();
    // Writes the markers a timeline drag moved by delta; true when the loop
    // ran through.
    bool MarkersHaveUpdatedToDB(double delta);
    // Deletes the markers of the rows (editable types only), rebuilds, and
    // with reselect makes row mRow the only selected one.
    void Process_DeleteMarker(const QList<int>& rows, bool reselect);
    // Gives the selected markers of editable types one label, numbered when
    // the entered text ends with " 1".
    void Process_BatchRename();

    // ---- keys ----
    // A key in the marker list by its character code; true when handled.
    bool ListboxMarkers_KeyDown(qint64 keyCode);
    // Moves the selection one row up or down (arrow keys of other controls).
    void arrowKeyAction(bool up);

    // ---- what the transport reads ----
    // The colour of the first selected marker of the list, if any.
    std::optional<ModuleGlobal::Color> firstSelectedMarkerColor() const;
    // Selects a row that playback reached and brings it into view; the
    // marker's colour when the row was not selected before.
    std::optional<ModuleGlobal::Color> selectRowForPlayback(int row);

    // ---- handlers ----
    void ListboxMarkers_Open();
    bool ListboxMarkers_MouseDown(int x, int y);
    bool ListboxMarkers_CellClick(int row, int column, int x, int y);
    void ListboxMarkers_Change();
    void ListboxMarkers_MouseExit();
    void ListboxMarkers_MouseMove(int x, int y);
    void ListboxMarkers_DoubleClick();
    // Fills the menu for the last clicked row; false offers no menu.
    bool ListboxMarkers_ConstructContextualMenu(QMenu& base, int x, int y);
    bool ListboxMarkers_ContextualMenuAction(const QAction* item);
    void LabelAddVardelosHint_Open();
    void LabelMarkerTime_Open();
    void LabelMarkerTime1_Open();
    void LabelMarkerTime2_Open();
    void LabelMarkerTime3_Open();
    bool LabelMarkerTime3_MouseDown(int x, int y);

    // ---- small rules, public for their tests ----
    // Whether a double-click edits: the part of the interval below one
    // second is at most 181,000,000 ns.
    static bool doubleClickIntervalEdits(qint64 intervalNanoseconds);
    // The label of the k-th relabelled row (k from 1) of a rename.
    static QString batchRenameLabel(const QString& entered, int k);
    // Reads an entered time as the transport does; -10000.999 when it
    // cannot be read (its message shown).
    double CalcFrameEntryToDouble(const QString& text, bool allowNegative);
    // The upper bound of moved, pasted and dragged positions: the primary
    // player's duration, or the track's probed duration while the player
    // reports none; 0 when neither is known (no upper bound then).
    double markerPositionLimit() const;

private:
    // What a list popup gives back: the field's text after Return, Enter
    // or Tab, otherwise the prefill.
    struct ListEntry {
        QString text;
        bool entered = false;
    };
    ListEntry askInListPopup(const QString& caption, const QString& prefill);
    void rearmHighlightTimer();
    void selectMostRecentlyAdded();
    void invalidateTimeline();
    void clearLookups();
    std::shared_ptr<Marker> markerAtRow(int row) const;
    void applyMoveOrFade(const QString& item, const QList<int>& rows, const QList<qint64>& ids);
    void changeMarkerType(qint64 typeId, const QList<int>& rows);
    void selectRange(int from, int to, bool similar, qint64 type);
    void lockMarkerType(bool lock);

    Window1& w;
};
