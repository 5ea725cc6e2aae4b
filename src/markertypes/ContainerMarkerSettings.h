#pragma once

#include "core/global/ModuleGlobal.h"

#include <QLabel>
#include <QString>
#include <QWidget>

class IconGenericButton;
class IconGenericCycleButton;
class MarkerTypeNameField;
class lbMarkerSettingsDetails;

// The editor of one marker type (or of a new one): its name, its colour and
// shape in the picker, its sync mode (Off, Broadcast, Listen) with its sync
// file, and Cancel, Delete and Save (Add for a new type). Nothing reaches
// the project database before Save, Add or Delete. It fills the panel
// WindowMarkerDetailsPanel, whose title tells it to take the type to edit
// from the settings window (WindowSettings01MarkerTypes::mDBindexID).
class ContainerMarkerSettings : public QWidget {
    Q_OBJECT
public:
    explicit ContainerMarkerSettings(QWidget* parent = nullptr);

    // MARKER_TYPES ID of the type being edited; -1 for a new type.
    qint64 mMarkerTypeDBIndexOnOpen = 0;
    // The type's name as loaded; empty for a new type.
    QString mMarkerTypeNameOnOpen;
    // MARKER_TYPE_CLOUDSYNC and MARKER_TYPE_CLOUDSYNC_FILEPATH as loaded
    // (an empty path for none).
    qint64 dbSyncSetting = 0;
    QString dbSyncTarget;
    // The sync file chosen while the editor is open; this is what saving
    // stores. Empty for none.
    QString SyncTarget;
    // The row of the type could not be read: the editor only offers Cancel.
    bool mLoadFailed = false;

    // ---- the form ----
    QWidget* grpCanvasBackground = nullptr;
    QWidget* Canvas1 = nullptr;
    MarkerTypeNameField* TextField1 = nullptr;
    lbMarkerSettingsDetails* lbMarkerSettingsDetails1 = nullptr;
    QLabel* Label3 = nullptr;
    IconGenericButton* IconGenericButtonCancel = nullptr;
    IconGenericButton* IconGenericButtonDelete = nullptr;
    IconGenericButton* IconGenericButtonSave = nullptr;
    IconGenericCycleButton* buttonSyncOptions = nullptr;
    IconGenericButton* ButtonSyncTarget = nullptr;
    QLabel* LabelIcon = nullptr;
    QLabel* Label4 = nullptr;

    // The palette's choice: the colour name of the chosen cell of row 0,
    // the shape name of the chosen cell of row 1 (columns 2 to 5), and the
    // chosen colour (black when none is chosen).
    QString mChosenColor() const;
    QString mChosenShape() const;
    ModuleGlobal::Color mActualChosenColor() const;

    // Fills the form for the type to edit, or sets it up for a new type.
    void LoadUI();
    // The checks, then the insert of a new type or the update of the
    // existing one, then the refreshes. False (editor left open with the
    // user's entries) when a check refuses or a write fails.
    bool SaveAction();
    // Asks when the type has markers, then DeleteAction.
    void IconGenericButtonDelete_Pressed();
    // Deletes the type and all of its markers. False (editor left open)
    // when that failed.
    bool DeleteAction();
    void IconGenericButtonCancel_Pressed();
    void lbMarkerSettingsDetails1_CellClick(int row, int column);
    void buttonSyncOptions_Pressed(const QString& option);
    void ButtonSyncTarget_Pressed();
    // Writes the starter sync file of a new broadcast; false (with the
    // reason shown) when it could not be written.
    bool CreateEmptyXmlFile(const QString& path, const QString& markerTypeName);

    // The name a new broadcast file takes: the type's name on opening, else
    // the typed name, else "New Marker" (what Add will call the type).
    QString broadcastBaseName() const;

private:
    void setTarget(const QString& path);
    void clearTarget(const QString& caption);
    void repaintChoice();
    void closeHost();
    void refreshAfterSave();
    QString startFolder() const;
};
