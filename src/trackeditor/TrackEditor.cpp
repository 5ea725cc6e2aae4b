#include "trackeditor/TrackEditor.h"

#include "controls/SecondaryMenuBar.h"
#include "core/global/Services.h"
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/frame/QtMoviePlayer.h"
#include "player/PipelinePlayer.h"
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
    if (gFactory)
        return gFactory(role);
    // The routed-audio player is never seen: it has no video surface.
    if (PipelinePlayer::isChosen()) {
        // The pipeline player takes the pixel aspect from its film's caps;
        // the player whose sound may be heard is told the audio stream to
        // play, the one the waveform is made of.
        auto* player = new PipelinePlayer(role != MoviePlayerRole::PrimaryLeft);
        if (role == MoviePlayerRole::Primary)
            PlayerFileProbe::attach(player, PlayerFileProbe::Sound::MayBeHeard);
        return player;
    }
    auto* player = new QtMoviePlayer(role != MoviePlayerRole::PrimaryLeft);
    // Every player's view takes the shape of its film's pixels; the player whose
    // sound may be heard also finds the audio stream to hear.
    PlayerFileProbe::attach(player, role == MoviePlayerRole::Primary ? PlayerFileProbe::Sound::MayBeHeard
                                                                      : PlayerFileProbe::Sound::Silent);
    return player;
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
