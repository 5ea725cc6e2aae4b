#pragma once

#include "core/global/Enumerations.h"
#include "player/PlayerClock.h"
#include "model/Track.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <optional>

class ContainerTimecodeEntry;
class DurationProbe;
class IconDragDropDelete;
class IconDragDropFile;
class IconGenericButton;
class IconMute;
class IconTransportPlayPause;
class IconTransportSkipToEnd;
class IconTransportSkipToStart;
class MediaJob;
class MoviePlayer;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QThread;
class RoutedAudioFile;
class TrackMediaProcessing;
class UITrackProgressBar;
class UITrackProgressLabels;

// The track editor: adds a track ("Add") or edits the main window's current
// track ("Save"). Every control edits the window's own CurrentTrack; nothing
// reaches the project before the Add/Save button, and closing the window any
// other way discards the edits.
//
// The media work never blocks the window: a file put into a slot is probed
// with ffprobe in the background, and a new primary file is turned into its
// routed audio files and waveform picture by a TrackMediaProcessing run
// whose progress shows in the slot-1 drop zone. A run writes into a media
// folder of its own; its results reach CurrentTrack only when it ends.
// Cancel (and closing the window) stops the running program, removes that
// folder and puts the media of the track back as they were before the run.
// A folder that a finished run made, or that the track used before, is
// removed as soon as no stored track and no open editor can use it: when a
// later run replaces it, when the track is stored, when the window closes.
// A failed step is reported and the slot is laid out all the same, so the
// user can retry, replace the file or store the track without it. The
// Add/Save button waits for every run.
class WindowTrackEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit WindowTrackEditor(QWidget* parent = nullptr);
    ~WindowTrackEditor() override;

    // A new editor, shown; nullptr (after a message) when the track to edit
    // cannot be read. The window deletes itself when it closes.
    static WindowTrackEditor* openEditor();

    // The window's top-left corner that centres `size` on `mainWindow`,
    // computed in floating point and cut toward zero.
    static QPoint centredOrigin(const QRect& mainWindow, const QSize& size);
    // The slot's media counts as audio: its path ends in mp3, swa, wav or
    // caf (letter case ignored).
    static bool isAudioPath(const QString& path);

    // ---- state ----
    Track CurrentTrack;
    bool mIsPlaying = false;
    double mPositionInSeconds = 0.0;
    QString moviePlayer1NativeFilePath;
    QString moviePlayer2NativeFilePath;
    QString moviePlayer3NativeFilePath;
    // Edit mode could not read the track to edit.
    bool loadFailed() const { return mLoadFailed; }
    // A probe, a processing run, a routed-file repair or the search for a
    // moved primary file is under way (the Add/Save button waits).
    bool isBusy() const;
    bool processingIsRunning() const;

    // ---- the form, in creation order (rectangles in window coordinates) ----
    QWidget* content = nullptr;
    QWidget* CanvasBackground = nullptr;
    QLabel* LabelTrackName = nullptr;
    QLineEdit* TextFieldTrackName = nullptr;
    IconDragDropFile* IconDragDropFile2 = nullptr;
    IconDragDropFile* IconDragDropFile3 = nullptr;
    MoviePlayer* MoviePlayer1 = nullptr;
    MoviePlayer* MoviePlayer2 = nullptr;
    MoviePlayer* MoviePlayer3 = nullptr;
    QLabel* LabelPreview = nullptr;
    QLabel* LabelFPS = nullptr;
    QLabel* LabelOffset = nullptr;
    IconDragDropFile* IconDragDropFile1 = nullptr;
    IconGenericButton* UIProgressCancelBtn = nullptr;
    QLabel* UIProgressLabel = nullptr;
    QProgressBar* UIProgress = nullptr;
    // An opaque plain panel right beneath drop zone 1, shown while the zone
    // and its progress display are: the zone's panel is translucent, and a
    // film in slot 1 (a Re-draw) would show through it and the notice.
    QWidget* ProgressBackdrop = nullptr;
    QTimer TimerDrawProgressBeforeThread;
    QLabel* LabelTitle1 = nullptr;
    IconMute* IconSoloPrimaryLeft = nullptr;
    IconMute* IconSoloPrimaryRight = nullptr;
    QLabel* LabelAudioL = nullptr;
    QLabel* LabelAudioR = nullptr;
    IconMute* IconMono = nullptr;
    IconTransportSkipToStart* IconTransportSkipToStart1 = nullptr;
    IconTransportSkipToEnd* IconTransportSkipToEnd1 = nullptr;
    IconTransportPlayPause* IconTransportPlayPause1 = nullptr;
    MoviePlayer* MoviePlayer1Left = nullptr;
    QSlider* VolumeSlider = nullptr;
    UITrackProgressLabels* UITrackProgressLabels1 = nullptr;
    UITrackProgressBar* UITrackProgressBar1 = nullptr;
    QTimer TimerClockUpdaterSlow;
    ContainerTimecodeEntry* ContainerTimecodeEntry2 = nullptr;
    QLabel* LabelTitle2 = nullptr;
    QLabel* LabelTitle3 = nullptr;
    QLabel* LabelOffsetSecondary = nullptr;
    ContainerTimecodeEntry* ContainerTimecodeEntry1 = nullptr;
    ContainerTimecodeEntry* ContainerTimecodeEntry3 = nullptr;
    IconGenericButton* OffsetPlusMinusSecondary = nullptr;
    QLabel* LabelOffsetTertiary = nullptr;
    IconGenericButton* OffsetPlusMinusTertiary = nullptr;
    IconDragDropDelete* IconDragDropDelete1 = nullptr;
    IconDragDropDelete* IconDragDropDelete2 = nullptr;
    IconDragDropDelete* IconDragDropDelete3 = nullptr;
    IconGenericButton* PushButton1 = nullptr;
    IconMute* IconShowInFinder1 = nullptr;
    IconMute* IconReDrawWaveform = nullptr;
    IconMute* IconShowInFinder2 = nullptr;
    IconMute* IconShowInFinder3 = nullptr;
    QLabel* LabelMissing1 = nullptr;
    QLabel* LabelMissing2 = nullptr;
    QLabel* LabelMissing3 = nullptr;
    QComboBox* PopupMenuFrameRate = nullptr;

    // ---- window ----
    void Event_Open();
    // Space plays or pauses, Escape closes; no key is consumed.
    bool Event_KeyDown(const QString& key);

    // ---- media slots ----
    // Puts a file into the slot of `player`: from the open dialog when
    // askUser is set, else `file`.
    void FileOpenHandling(MoviePlayer* player, bool askUser, const QString& file);
    void DeleteButtonHandling(MoviePlayer* player);
    void PromoteSecondaryToPrimary();
    void PromoteTertiaryToPrimary();
    void PromoteTertiaryToSecondary();
    // Lays out the slot of `player` and derives the drop zones and the
    // promote captions of all three slots from CurrentTrack.
    void MoviePlayerVisability(MoviePlayer* player, bool visible, const QString& file);
    int XPos_AllMoviePlayers() const;
    int YPos_MoviePlayer1() const;
    int YPos_MoviePlayer2() const;
    int YPos_MoviePlayer3() const;
    // 1, 2 or 3 for the slots' players; 0 for any other.
    int slotOf(const MoviePlayer* player) const;
    MoviePlayer* playerOfSlot(int slot) const;

    // ---- media processing ----
    // Starts the processing of the primary file after the 100 ms that let
    // the progress display draw (a run under way is stopped first).
    void StartMediaProcessing();
    void TimerDrawProgressBeforeThread_Action();
    void UIProgressCancelBtn_Pressed();
    void IconReDrawWaveform_Pressed();

    // ---- loading and storing ----
    void LoadUIFromClass();
    // Add or Save by the button's caption. False, with the window left open,
    // while media work is under way or when the row could not be written.
    bool PushButton1ActionAfterThread();

    // ---- preview transport ----
    void TransportController(ModuleGlobal::TransportControls command);
    void UpdateMoviePosition(double seconds);
    // Where the preview's clock stands: while it runs, its place within
    // MoviePlayer1's film; else MoviePlayer1's position.
    double clockPosition() const;
    // The clock the preview's players run on.
    const PlayerClock& clock() const { return m_clock; }
    void TimerClockUpdaterSlow_Action();
    void IconTransportPlayPause1_Pressed();
    void VolumeSlider_ValueChanged(int value);

    // ---- audio routing ----
    void IconSoloPrimaryLeft_Pressed();
    void IconSoloPrimaryRight_Pressed();
    void AudioSettingInterpreter();
    void UpdateAudioFromSetting();
    void UpdateAudioVolume();
    // MoviePlayer1 is heard: native stereo, in which it plays the file's
    // chosen audio stream itself (PlayerFileProbe).
    bool primaryIsHeard() const;

    // ---- offsets and frame rate ----
    void ContainerTimecodeEntry1_TimecodeChanged(double seconds);
    void ContainerTimecodeEntry2_TimecodeChanged(double seconds);
    void ContainerTimecodeEntry3_TimecodeChanged(double seconds);
    void OffsetPlusMinusSecondary_Pressed();
    void OffsetPlusMinusTertiary_Pressed();
    void PopupMenuFrameRate_Change();
    // The popup row of a frame format (0 to 3), -1 for any other format.
    static int frameRateRow(qint64 frameFormat);

signals:
    // A processing run ended (finished, failed or cancelled); succeeded
    // only when every step made its file.
    void processingEnded(bool succeeded);
    // A progress step was shown.
    void progressShown(int value);
    // The track was written and handed to the main window.
    void trackStored(qint64 trackId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Play, and a seek or a new routed file while playing: the clock
    // starts at mPositionInSeconds at once and every player that holds a
    // file joins it at its offset, one whose file begins later waiting for
    // it on the clock.
    void startOnClock();
    PlayerClock m_clock;
    // What the media of the track were before a change that a processing
    // run has yet to confirm.
    struct MediaSnapshot {
        QString files[3];
        double durations[3] = {0.0, 0.0, 0.0};
        QString nativePaths[3];
        QString routed[5];
        QString folder;
        TrackPicture picture;
        QString name;
    };

    void CreateControls();
    void connectControls();
    void runOpenHandlers();
    QLabel* makeLabel(const QString& text, const QRect& rect, Qt::Alignment alignment);
    // Places a form control given in window coordinates inside its parent.
    void place(QWidget* widget, QWidget* formParent, const QRect& windowRect);

    void TextFieldTrackName_TextChange();
    void slotButtonPressed(int slot);
    void nameFromFile(const QString& file);

    void acceptIntoSlot(int slot, const QString& file);
    void startSlotProbe(int slot, const QString& file);
    void slotProbeFinished(int slot, DurationProbe* probe);
    void refuseFile(int slot, const QString& reason);
    void notSupportedMessage(const QString& reason);

    MediaSnapshot takeSnapshot() const;
    void restoreSnapshot(const MediaSnapshot& snapshot);
    void beginPrimaryRun();
    void startProcessing();
    void processingFinished(bool succeeded);
    // Stops every job of the current run; its media folder is removed.
    void stopRun();
    void hideProgressDisplay();
    void removeRunFolder();
    // The media folders of CurrentTrack's routed files and its own folder.
    QStringList foldersOfCurrentTrack() const;
    void rememberFolders(const QStringList& folders);
    // Removes every remembered folder that no stored track and no open
    // editor's track (its media now or before a run) can use any longer.
    void releaseUnusedFolders();
    void updateBusyControls();
    QString nextMediaFolder(QString* errorText);

    void searchMissingPrimary(const QString& missingFile, double storedDuration);
    void repairRoutedFile(ModuleGlobal::TrackAudioSettings setting);

    bool mLoadFailed = false;
    bool mClosing = false;
    bool mHasOpened = false;
    bool mSettingName = false;
    // Processing of slot 1: the probe of a newly accepted primary file, then
    // the processing run; mRunArmed while the 100 ms timer runs.
    bool mRunArmed = false;
    bool mRunForNewFile = false;
    QPointer<DurationProbe> mPrimaryProbe;
    QPointer<TrackMediaProcessing> mProcessing;
    QString mRunFolder;
    // Media folders this window's track has used: those of the track as
    // loaded and every one a run or a repair made. Only these are ever
    // removed by the window.
    QStringList mKnownFolders;
    std::optional<MediaSnapshot> mBeforeRun;
    bool mNameTakenFromFile = false;
    // Probes of slots 2 and 3.
    QPointer<DurationProbe> mSlotProbe[4];
    // The routed file of one audio setting made again.
    QPointer<RoutedAudioFile> mRepair;
    QStringList mRepairsTried;
    // The search for a moved primary file.
    QPointer<QThread> mSearch;
    quint64 mSearchGeneration = 0;
};
