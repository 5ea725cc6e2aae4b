/*
 * Keeps one pointer for each service the user interface may supply, so core code can reach windows
 * without depending on them. While nothing is set, messages() and mainWindow() return built-in
 * defaults, but the other three getters return null and their callers must check. The pointers are
 * not owned: whoever sets one keeps the object alive and sets null before it goes.
 */
#include "core/global/Services.h"

#include "core/global/SystemLog.h"

namespace {

// With no dialog to show, all three kinds of message become warnings in the system log.
class LogMessages final : public IUserMessages {
public:
    void messageDialog(const QString& text) override { SystemLog::warning(text); }
    void standardMessageBox(const QString& text) override { SystemLog::warning(text); }
    void messageBoxPro(const QString& text) override { SystemLog::warning(text); }
};

class NoMainWindow final : public IMainWindowView {
public:
    bool hasLoadedTrack() const override { return false; }
    qint64 loadedTrackId() const override { return 0; }
    // A new track has 30 frames per second.
    qint64 loadedTrackFrameRate() const override { return 30; }
    double playheadPositionInSeconds() const override { return 0.0; }
    int markerListScrollPosition() const override { return 0; }
    QString playheadDisplay(double) const override { return {}; }
};

LogMessages gLogMessages;
NoMainWindow gNoMainWindow;
IUserMessages* gMessages = nullptr;
IMainWindowView* gMainWindow = nullptr;
IDevLog* gDevLog = nullptr;
IFileRevealer* gRevealer = nullptr;
ITrackEditorOpener* gTrackEditorOpener = nullptr;
AppState gApp;

} // namespace

namespace Services {
void setUserMessages(IUserMessages* messages) { gMessages = messages; }
// Passing null to the setter brings the logging default back.
IUserMessages& messages() { return gMessages ? *gMessages : gLogMessages; }
void setMainWindowView(IMainWindowView* view) { gMainWindow = view; }
IMainWindowView& mainWindow() { return gMainWindow ? *gMainWindow : gNoMainWindow; }
void setDevLog(IDevLog* devLog) { gDevLog = devLog; }
IDevLog* devLog() { return gDevLog; }
void setFileRevealer(IFileRevealer* revealer) { gRevealer = revealer; }
IFileRevealer* fileRevealer() { return gRevealer; }
void setTrackEditorOpener(ITrackEditorOpener* opener) { gTrackEditorOpener = opener; }
ITrackEditorOpener* trackEditorOpener() { return gTrackEditorOpener; }
} // namespace Services

// Every caller shares this one object, so a change made through the reference is seen everywhere.
AppState& App() { return gApp; }
