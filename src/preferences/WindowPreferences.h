#pragma once

#include <QDialog>
#include <QPointer>

class IconGenericButton;
class IconGenericCycleButton;
class PreferencesCanvas;
class QLabel;
class QLineEdit;
class XmlWritePrefs;

// The preferences window: every preference of ModuleGlobal::mPreferences on
// one fixed 900 x 662 page. Every edit goes into the preferences at once;
// there is no cancel. Closing the window (its close box, Escape or Ctrl+W)
// recomputes the step sizes, writes the preferences file and sets the
// auto-backup up again. At most one exists: instance() gives the open one
// or makes a new one, which loads the preferences as it is made.
class WindowPreferences : public QDialog {
    Q_OBJECT
public:
    // The open preferences window, or a new one (parented to parent, and
    // deleted when it closes).
    static WindowPreferences* instance(QWidget* parent = nullptr);
    // The open preferences window, or nullptr.
    static WindowPreferences* existing();
    ~WindowPreferences() override;

    // ---- the form, in creation order ----
    PreferencesCanvas* grpCanvasBackground = nullptr;
    IconGenericCycleButton* buttonAutoBackup = nullptr;
    QLabel* Label7 = nullptr;
    IconGenericButton* buttonExitLoadDefaults = nullptr;
    QLabel* LabelAutoBackup1 = nullptr;
    QLabel* LabelAutoBackup2 = nullptr;
    IconGenericCycleButton* buttonAutoBackupNumber = nullptr;
    IconGenericCycleButton* buttonAutoBackupLocation = nullptr;
    QLabel* LabelBackupLocation = nullptr;
    IconGenericButton* buttonChooseLocation = nullptr;
    IconGenericButton* buttonBackupNow = nullptr;
    IconGenericCycleButton* buttonAutoBackupOnOff = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    PreferencesCanvas* Canvas1 = nullptr;
    QLineEdit* TextField1 = nullptr;
    PreferencesCanvas* Canvas2 = nullptr;
    QLineEdit* TextField3 = nullptr;
    PreferencesCanvas* Canvas3 = nullptr;
    IconGenericCycleButton* buttonSkip1 = nullptr;
    IconGenericCycleButton* buttonSkip2 = nullptr;
    IconGenericCycleButton* buttonSkip3 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label17 = nullptr;
    IconGenericCycleButton* buttonLabelMarkersAtCreation = nullptr;
    QLabel* Label3 = nullptr;
    IconGenericCycleButton* buttonAutoScrollCuelist = nullptr;
    QLabel* Label1 = nullptr;
    IconGenericCycleButton* buttonClockColorChange = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TextField2 = nullptr;
    QLabel* Label18 = nullptr;
    IconGenericCycleButton* buttonTrackDefaultFrameRate = nullptr;
    IconGenericCycleButton* buttonTrackNumbering = nullptr;
    IconGenericCycleButton* buttonShowOffset = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label4 = nullptr;
    IconGenericCycleButton* buttonUseFadeTimesForMarkers = nullptr;
    QLabel* Label8 = nullptr;
    PreferencesCanvas* Canvas4 = nullptr;
    QLineEdit* TextField4 = nullptr;
    QLabel* Label20 = nullptr;
    IconGenericCycleButton* buttonPauseTrackForLabelEntry = nullptr;
    IconGenericCycleButton* buttonSkipToStart = nullptr;
    QLabel* Label21 = nullptr;
    IconGenericCycleButton* buttonAutoCheckForUpdates = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label5 = nullptr;
    IconGenericCycleButton* buttonVardeloRowHeight = nullptr;
    QLabel* Label22 = nullptr;

    // ---- window events ----
    void Event_Open();
    void Event_Close();
    // The close keys: Escape and Ctrl+W close the window. True when consumed.
    bool Event_KeyDown(QKeyEvent* event);

    // ---- methods ----
    void AutoBackupLocationVisability(bool visible);
    // Recomputes one skip row's pair of step sizes (1, 2 or 3; 0 for all
    // three) from its amount field and unit button, then repaints the main
    // window's step buttons.
    void CalculateSkipSettings(qint64 row);
    void ConfigureSpecialButtons();
    void LoadPrefsToWindow();
    // Every preference back to its default but the recent projects; the file
    // is written at once.
    void RestoreDefaults();
    void SetFolderLabelColour();
    void ToggleAutobackupSwitch();

    // ---- handlers of the controls ----
    void buttonAutoBackupOnOff_Pressed(const QString& option);
    void buttonAutoBackup_Pressed(const QString& option);
    void buttonAutoBackupNumber_Pressed(const QString& option);
    void buttonAutoBackupLocation_Pressed(const QString& option);
    void buttonChooseLocation_Pressed();
    void buttonBackupNow_Pressed();
    void buttonExitLoadDefaults_Pressed();
    void buttonLabelMarkersAtCreation_Pressed(const QString& option);
    void buttonPauseTrackForLabelEntry_Pressed(const QString& option);
    void buttonAutoScrollCuelist_Pressed(const QString& option);
    void buttonVardeloRowHeight_Pressed(const QString& option);
    void buttonClockColorChange_Pressed(const QString& option);
    void buttonUseFadeTimesForMarkers_Pressed(const QString& option);
    void buttonTrackDefaultFrameRate_Pressed(const QString& option);
    void buttonTrackNumbering_Pressed(const QString& option);
    void buttonShowOffset_Pressed(const QString& option);
    void buttonSkipToStart_Pressed(const QString& option);
    void buttonAutoCheckForUpdates_Pressed(const QString& option);
    void buttonSkip1_Pressed(const QString& option);
    void buttonSkip2_Pressed(const QString& option);
    void buttonSkip3_Pressed(const QString& option);
    void TextField1_TextChange();
    void TextField2_TextChange();
    void TextField3_TextChange();
    void TextField4_TextChange();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    explicit WindowPreferences(QWidget* parent);
    void buildForm();
    void connectHandlers();
    // Sets a field's text and runs its text-change handler once, also when
    // the text was already the same.
    void setFieldText(QLineEdit* field, const QString& text);
    // Selects an option by text; logs the button's message when none matches.
    void selectOption(IconGenericCycleButton* button, const QString& text, const char* buttonName);
    void loadSkipRow(int row);
    void writePrefs();
    void autoSaveTimerOff();
    static XmlWritePrefs& prefs();

    bool m_closed = false;
};
