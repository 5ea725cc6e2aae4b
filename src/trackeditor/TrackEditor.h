#pragma once

#include "mainwindow/frame/Window1Form.h"

#include <functional>

class IMediaFileChooser;
class ITrackEditorHost;
class QMainWindow;

// How the track editor window is opened and what it is given. Start-up calls
// install(): ModuleGlobal::NewTrack and the main window's openTrackEditor()
// then open a new editor through Services::trackEditorOpener(), and the
// editor reads ModuleGlobal::global_trackEditPressed once to choose between
// adding a track and editing the main window's current one.
namespace TrackEditor {

// Installs the editor as Services::trackEditorOpener().
void install();
// Removes it again (the editors that are open stay open).
void uninstall();

// The main window the editor reports to (nullptr: the real main window).
void setHost(ITrackEditorHost* host);
ITrackEditorHost& host();
// How the editor makes its four preview players (empty: real players).
void setPlayerFactory(MoviePlayerFactory factory);
MoviePlayer* makePlayer(MoviePlayerRole role);
// The open dialog of the media slots (nullptr: the desktop's dialog).
void setFileChooser(IMediaFileChooser* chooser);
IMediaFileChooser& fileChooser();
// Gives a new editor window its menu bar (the application's copy-and-paste
// bar, through SecondaryMenuBar); without an installer the window has none.
void installMenuBar(QMainWindow* window);

} // namespace TrackEditor
