#include "mainwindow/markers/Window1Markers.h"

#include "controls/KitFont.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/FormLabel.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkersList.h"
#include "mainwindow/timeline/Timeline.h"
#include "mainwindow/transport/Window1Transport.h"
#include "model/Marker.h"
#include "model/Track.h"

#include <QItemSelectionModel>

using namespace ModuleGlobal;

Window1Markers::Window1Markers(Window1& window) : QObject(&window), w(window) {}

void Window1Markers::connectForm() {
    Window1Form& f = w.form();
    FormLayout& layout = *f.layout;
    layout.addOpenHandler(QStringLiteral("ListboxMarkers"), [this] { ListboxMarkers_Open(); });
    connect(f.ListboxMarkers, &lbMarkersList::MouseDown, this,
            [this](int x, int y) { ListboxMarkers_MouseDown(x, y); });
    connect(f.ListboxMarkers, &lbMarkersList::ConstructContextualMenu, this,
            [this](int x, int y) { ListboxMarkers_ConstructContextualMenu(x, y); });
    connect(f.ListboxMarkers, &lbMarkersList::Change, this, &Window1Markers::ListboxMarkers_Change);
    connect(f.ListboxMarkers, &lbMarkersList::MouseExit, this, &Window1Markers::ListboxMarkers_MouseExit);
    layout.addOpenHandler(QStringLiteral("LabelAddVardelosHint"), [this] { LabelAddVardelosHint_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime"), [this] { LabelMarkerTime_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime1"), [this] { LabelMarkerTime1_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime2"), [this] { LabelMarkerTime2_Open(); });
    layout.addOpenHandler(QStringLiteral("LabelMarkerTime3"), [this] { LabelMarkerTime3_Open(); });
    connect(f.LabelMarkerTime3, &FormLabel::MouseDown, this,
            [this](int x, int y) { LabelMarkerTime3_MouseDown(x, y); });
}

void Window1Markers::UpdateMarkersToListbox() {
    Window1State& s = w.state();
    Window1Form& f = w.form();
    s.mMarkersToDraw.clear();
    if (s.LoadedTrack && s.LoadedTrack->dbIndexID > 0) {
        for (const Marker& m : Marker::loadForTrack(s.LoadedTrack->dbIndexID))
            if (m.markerTypeVisability())
                s.mMarkersToDraw << std::make_shared<Marker>(m);
    }
    const bool fades = mPreferences && mPreferences->pUseFadeTimesForMarkers;
    lbMarkersList* list = f.ListboxMarkers;
    const QSignalBlocker blocker(list);
    list->clearContents();
    list->setRowCount(static_cast<int>(s.mMarkersToDraw.size()));
    for (int row = 0; row < s.mMarkersToDraw.size(); ++row) {
        const Marker& m = *s.mMarkersToDraw[row];
        list->setItem(row, 0, new QTableWidgetItem(m.markerPositionDisplay()));
        list->setItem(row, 1, new QTableWidgetItem(m.markerTypeName()));
        list->setItem(row, 2, new QTableWidgetItem(m.markerLabel));
        list->setItem(row, 3, new QTableWidgetItem(fades ? m.cMarkerFadeDisplay() : QString()));
        if (m.mSelected)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    rebuildLookups();
    f.LabelAddVardelosHint->setVisible(s.mMarkersToDraw.isEmpty());
    f.LabelMarkerTime3->setVisible(fades);
}

void Window1Markers::rebuildLookups() {
    dMkrToDrawPixelPosition_ArrayIndex.clear();
    dMkrToDrawPositionInSeconds_ArrayValue.clear();
    const auto& markers = w.state().mMarkersToDraw;
    for (int i = 0; i < markers.size(); ++i) {
        dMkrToDrawPixelPosition_ArrayIndex.insert(markers[i]->cMarkerPositionInPixels(), i);
        dMkrToDrawPositionInSeconds_ArrayValue.insert(
            QString::number(markers[i]->markerPositionSeconds, 'f', 1), i);
    }
}

void Window1Markers::SaveSelectedMarkersToClass() {
    auto& markers = w.state().mMarkersToDraw;
    const lbMarkersList* list = w.form().ListboxMarkers;
    for (int row = 0; row < markers.size(); ++row) {
        const QTableWidgetItem* cell = list->item(row, 0);
        markers[row]->mSelected = cell && cell->isSelected();
        markers[row]->UpdateDBSelectionStatus();
    }
}

void Window1Markers::DeSelectAllMarkers() {
    for (auto& m : w.state().mMarkersToDraw)
        m->mSelected = false;
    const QSignalBlocker blocker(w.form().ListboxMarkers);
    w.form().ListboxMarkers->clearSelection();
    w.form().canvasTimeline1->update();
}

void Window1Markers::selectAllMarkers() {
    {
        const QSignalBlocker blocker(w.form().ListboxMarkers);
        w.form().ListboxMarkers->selectAll();
    }
    SaveSelectedMarkersToClass();
    w.form().canvasTimeline1->update();
}

bool Window1Markers::ListboxMarkers_EditSelectAll() {
    selectAllMarkers();
    return true;
}

void Window1Markers::LozengeButtonAction(qint64 markerTypeId) {
    (void)markerTypeId;
    // Marker creation belongs to the marker list's own work; while a label
    // entry is open a press only lets the bar's highlight clear.
    w.form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
}

void Window1Markers::LozengeButtonSolo(qint64 markerTypeId) {
    (void)markerTypeId;
    if (w.CloseAllOtherWindows())
        log(QStringLiteral("CloseAllOtherWindows closed the label entry"));
    w.form().TimerClearLozengeHighlight->setRunMode(ModeTimer::Single);
}

void Window1Markers::arrowKeyAction(bool up) {
    lbMarkersList* list = w.form().ListboxMarkers;
    if (list->rowCount() == 0)
        return;
    const int current = list->currentRow();
    const int row = std::clamp(current < 0 ? 0 : current + (up ? -1 : 1), 0, list->rowCount() - 1);
    list->clearSelection();
    list->selectRow(row);
    list->scrollToItem(list->item(row, 0));
}

std::optional<Color> Window1Markers::firstSelectedMarkerColor() const {
    const auto& markers = w.state().mMarkersToDraw;
    const lbMarkersList* list = w.form().ListboxMarkers;
    for (int row = 0; row < markers.size(); ++row)
        if (const QTableWidgetItem* cell = list->item(row, 0); cell && cell->isSelected())
            return markers[row]->markerColor();
    return std::nullopt;
}

std::optional<Color> Window1Markers::selectRowForPlayback(int row) {
    const auto& markers = w.state().mMarkersToDraw;
    lbMarkersList* list = w.form().ListboxMarkers;
    if (row < 0 || row >= markers.size() || row >= list->rowCount())
        return std::nullopt;
    const QTableWidgetItem* cell = list->item(row, 0);
    if (cell && cell->isSelected())
        return std::nullopt;
    list->clearSelection();
    list->selectRow(row);
    list->scrollToItem(list->item(row, 0));
    return markers[row]->markerColor();
}

// ---- handlers ----

void Window1Markers::ListboxMarkers_Open() {
    w.form().ListboxMarkers->setFont(KitFont::system(15));
}

bool Window1Markers::ListboxMarkers_MouseDown(int, int) {
    w.state().SyncMarkers = false;
    return false;
}

void Window1Markers::ListboxMarkers_MouseExit() {
    w.state().SyncMarkers = true;
}

bool Window1Markers::ListboxMarkers_ConstructContextualMenu(int, int) {
    w.state().SyncMarkers = false;
    return false;
}

void Window1Markers::ListboxMarkers_Change() {
    SaveSelectedMarkersToClass();
    w.form().canvasTimeline1->update();
    w.transport().AltKeyBwdFwdColoring();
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

bool Window1Markers::LabelMarkerTime3_MouseDown(int, int) {
    // The default-fade entry belongs to the marker list's own work.
    return true;
}
