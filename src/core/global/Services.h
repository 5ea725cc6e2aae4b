#pragma once

#include <QString>
#include <QtGlobal>

// The few places where the core calls back up into the windows. The
// application installs the real implementations; tests install fakes. With
// none installed the core still works headless (messages go to the log).

// The three kinds of dialog the data layer reports through.
class IUserMessages {
public:
    virtual ~IUserMessages() = default;
    // The framework's message dialog (row insert errors, "not connected").
    virtual void messageDialog(const QString& text) = 0;
    // The framework's standard message box (removal and backup errors).
    virtual void standardMessageBox(const QString& text) = 0;
    // The application's own one-button dialog (MessageBoxPro).
    virtual void messageBoxPro(const QString& text) = 0;
};

// What the core reads of the main window: its loaded track, playhead, clock
// text and marker-list scroll position.
class IMainWindowView {
public:
    virtual ~IMainWindowView() = default;
    virtual bool hasLoadedTrack() const = 0;
    virtual qint64 loadedTrackId() const = 0;
    virtual qint64 loadedTrackFrameRate() const = 0;
    virtual double playheadPositionInSeconds() const = 0;
    virtual int markerListScrollPosition() const = 0;
    // The clock text of a time for the loaded track (offset added when shown).
    virtual QString playheadDisplay(double seconds) const = 0;
};

// The debug log window's list (development builds only).
class IDevLog {
public:
    virtual ~IDevLog() = default;
    virtual void insertTopRow(const QString& line) = 0;
};

// Shows a file in the desktop's file manager.
class IFileRevealer {
public:
    virtual ~IFileRevealer() = default;
    virtual void reveal(const QString& filePath) = 0;
};

// Opens the track editor for a new track.
class ITrackEditorOpener {
public:
    virtual ~ITrackEditorOpener() = default;
    virtual void openNewTrackEditor() = 0;
};

namespace Services {
void setUserMessages(IUserMessages* messages);
IUserMessages& messages();
void setMainWindowView(IMainWindowView* view);
// Never null: without a main window it answers "no track loaded".
IMainWindowView& mainWindow();
void setDevLog(IDevLog* devLog);
IDevLog* devLog();
void setFileRevealer(IFileRevealer* revealer);
IFileRevealer* fileRevealer();
void setTrackEditorOpener(ITrackEditorOpener* opener);
ITrackEditorOpener* trackEditorOpener();
} // namespace Services

// The application object's flags and version data that the data layer sets
// and reads. The application object owns their meaning; they live here so
// that the layers below the windows can reach them.
struct AppState {
    bool SaveNeeded = false;
    bool AllowSave = false;
    // Set while the save question's save was handled (used by the shell).
    bool SaveHandled = false;
    bool Quitting = false;
    int MajorVersion = 0;
    int MinorVersion = 82;
    int NonReleaseVersion = 133;
    int StageCode = VARDELOS_STAGE_CODE;
};

AppState& App();
