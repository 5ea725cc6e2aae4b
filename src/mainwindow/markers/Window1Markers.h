#pragma once

#include "core/global/ModuleGlobal.h"

#include <QObject>
#include <optional>

class Window1;

// The marker list and the marker operations of the main window: the list's
// handlers, its headings and hint, the rebuild of the list from the loaded
// track's markers, the selection, and the marker-type buttons' actions.
class Window1Markers : public QObject {
    Q_OBJECT
public:
    explicit Window1Markers(Window1& window);

    void connectForm();

    // Rebuilds mMarkersToDraw and the list's rows from the loaded track's
    // markers of visible types, ordered by position.
    void UpdateMarkersToListbox();
    // Stores the list's selection into the markers and their rows.
    void SaveSelectedMarkersToClass();
    // Deselects every marker in memory and in the list (rows not written).
    void DeSelectAllMarkers();
    // Select All: every row, stored, and the timeline repainted.
    void selectAllMarkers();
    // The list's own Select All while it has the focus.
    bool ListboxMarkers_EditSelectAll();
    // A press on a marker-type button, plain or with Alt.
    void LozengeButtonAction(qint64 markerTypeId);
    void LozengeButtonSolo(qint64 markerTypeId);
    // Moves the list's selection one row up or down.
    void arrowKeyAction(bool up);

    // The colour of the first selected marker of the list, if any.
    std::optional<ModuleGlobal::Color> firstSelectedMarkerColor() const;
    // Selects a row that playback reached and brings it into view; the
    // marker's colour when the row was not selected before.
    std::optional<ModuleGlobal::Color> selectRowForPlayback(int row);

    // ---- handlers ----
    void ListboxMarkers_Open();
    bool ListboxMarkers_MouseDown(int x, int y);
    void ListboxMarkers_MouseExit();
    bool ListboxMarkers_ConstructContextualMenu(int x, int y);
    void ListboxMarkers_Change();
    void LabelAddVardelosHint_Open();
    void LabelMarkerTime_Open();
    void LabelMarkerTime1_Open();
    void LabelMarkerTime2_Open();
    void LabelMarkerTime3_Open();
    bool LabelMarkerTime3_MouseDown(int x, int y);

private:
    void rebuildLookups();
    Window1& w;
};
