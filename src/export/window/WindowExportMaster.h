#pragma once

#include <QDialog>

class ExportSettings;
class ExportWindowBackground;
class Faders;
class IExportDestinationChooser;
class IconGenericButton;
class IconGenericCycleButton;
class IconMute;
class NumberFieldBox;
class QLabel;
class QLineEdit;
class QTimer;
class SegmentedButton;
class lbMarkerTypeExportNew;
class lbTrackListExportNew;

// The export window: the user picks the console, the tracks and marker types,
// the grouping into sequences and executors, colours, pool numbers and the
// latency offset, and starts the export. Every option is written straight
// into the shared ModuleGlobal::currentExportSettings, every tick and number
// straight into the project; closing the window writes the preferences file,
// which keeps the export settings. A window lives for one opening.
class WindowExportMaster : public QDialog {
    Q_OBJECT
public:
    explicit WindowExportMaster(QWidget* parent = nullptr);
    ~WindowExportMaster() override;

    // How a press of Export ended.
    enum class ExportStart {
        Refused,       // a check failed and said why
        NoMarkerTypes, // the project has no marker types: nothing to do
        Cancelled,     // the folder choice was cancelled: nothing written
        Exported,
        Failed, // the writer reported its failure
    };

    // Where the export goes; the folder dialog when none is set.
    IExportDestinationChooser* DestinationChooser = nullptr;

    // ---- the window's methods ----
    // Refreshes every control from the shared settings and makes the settings
    // consistent (see the comments in the implementation).
    void UpdateUI();
    // The range labels, the timecode destination row and the latency unit.
    void UpdateLabels();
    // The track grouping from the two grouping buttons; in the combined
    // grouping every enabled marker type plays "Goto".
    void ReCalcuateExportTypes();
    // Whether the timecode choice can fire the enabled marker types' playbacks;
    // says why not when it cannot.
    bool IdiotCheck();
    // The last sequence and timecode pool numbers the export will take.
    qint64 SequenceQuantity() const;
    qint64 TimecodeQuantity() const;

    // ---- handlers ----
    ExportStart IconGenericButtonExport_Pressed();
    void buttonLoadDefaults_Pressed();

    // ---- the form ----
    ExportWindowBackground* Background = nullptr;
    QLabel* Label1 = nullptr;
    IconMute* IconSelectAll = nullptr;
    IconMute* IconSelectNone = nullptr;
    lbTrackListExportNew* lbTrackListExport1 = nullptr;
    lbMarkerTypeExportNew* lbMarkerTypeExportNew1 = nullptr;
    QLabel* Label2 = nullptr;
    IconMute* IconSelectAllMarkerTypes = nullptr;
    IconMute* IconSelectNoneMarkerTypes = nullptr;
    QLabel* Label3 = nullptr;
    IconGenericCycleButton* buttonVardeloPlaybacks = nullptr;
    QLabel* Label5 = nullptr;
    IconGenericCycleButton* buttonTrackPlaybacks = nullptr;
    Faders* FadersVardelos = nullptr;
    Faders* FadersTracks = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    IconGenericCycleButton* buttonAppearancePools = nullptr;
    IconGenericCycleButton* buttonAppearanceCues = nullptr;
    IconGenericCycleButton* buttonInfoColumn = nullptr;
    IconGenericCycleButton* buttonTimecodePool = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* TextField2 = nullptr;
    NumberFieldBox* Canvas2 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QWidget* Line1 = nullptr;
    QWidget* Line2 = nullptr;
    QWidget* Line3 = nullptr;
    IconGenericButton* IconGenericButtonExport = nullptr;
    QWidget* Line5 = nullptr;
    SegmentedButton* SegmentedButton1 = nullptr;
    NumberFieldBox* Canvas1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* TextField1 = nullptr;
    QLabel* Label8 = nullptr;
    IconGenericButton* buttonLoadDefaults = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* TextField3 = nullptr;
    NumberFieldBox* Canvas3 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QTimer* TimerUpdateLabels = nullptr;

    static constexpr int kWidth = 1128;
    static constexpr int kHeight = 666;

protected:
    // Every way of closing ends here: the preferences file is written once.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void connectHandlers();
    void Event_Open();
    static ExportSettings& settings();

    void buttonVardeloPlaybacks_Pressed(const QString& option);
    void buttonTrackPlaybacks_Pressed(const QString& option);
    void buttonAppearancePools_Pressed(const QString& option);
    void buttonAppearanceCues_Pressed(const QString& option);
    void buttonInfoColumn_Pressed(const QString& option);
    void buttonTimecodePool_Pressed(const QString& option);
    void SegmentedButton1_Pressed(int segment);

    bool mClosed = false;
};
