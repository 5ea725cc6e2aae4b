/*
 * Keeps the parts the track editor can have swapped, a host, a player factory and a file chooser,
 * in file-level variables. Each getter falls back to a built-in default while its variable is
 * unset. The pointers are borrowed: whoever passes one in keeps it alive until it is replaced or
 * reset with nullptr.
 */
#include "trackeditor/TrackEditor.h"

#include "controls/SecondaryMenuBar.h"
#include "core/global/Services.h"
#include "mainwindow/frame/Window1.h"
#include "trackeditor/MediaFileChooser.h"
#include "trackeditor/Window1TrackEditorHost.h"
#include "trackeditor/WindowTrackEditor.h"

namespace {

// Opens a new editor; the editor reads global_trackEditPressed itself.
class TrackEditorOpener : public ITrackEditorOpener {
public:
    void openNewTrackEditor() override { WindowTrackEditor::openEditor(); }
};

TrackEditorOpener gOpener;
Window1TrackEditorHost gWindow1Host;
MediaFileChooser gDesktopChooser;
ITrackEditorHost* gHost = nullptr;
MoviePlayerFactory gFactory;
IMediaFileChooser* gChooser = nullptr;

} // namespace

namespace TrackEditor {

void install() {
    Services::setTrackEditorOpener(&gOpener);
}

void uninstall() {
    // Clears the entry only while this opener still holds it, so one registered later by other
    // code stays.
    if (Services::trackEditorOpener() == &gOpener)
        Services::setTrackEditorOpener(nullptr);
}

void setHost(ITrackEditorHost* host) {
    gHost = host;
}
ITrackEditorHost& host() {
    return gHost ? *gHost : gWindow1Host;
}

void setPlayerFactory(MoviePlayerFactory factory) {
    gFactory = std::move(factory);
}

MoviePlayer* makePlayer(MoviePlayerRole role) {
    // An empty std::function tests false, which selects the real player.
    if (gFactory)
        return gFactory(role);
    // The main window's real players.
    return Window1::realPlayer(role);
}

void setFileChooser(IMediaFileChooser* chooser) {
    gChooser = chooser;
}
IMediaFileChooser& fileChooser() {
    return gChooser ? *gChooser : gDesktopChooser;
}

void installMenuBar(QMainWindow* window) {
    SecondaryMenuBar::install(window, SecondaryMenuBar::Kind::OnlyCopyPaste);
}

} // namespace TrackEditor
