#pragma once

// How the marker-type windows and the marker sync meet the main window.
// The application calls install() once at start-up.
namespace MarkerTypesWindow1 {

// Installs the main window that the settings window and the editor refresh
// (Window1MarkerTypesHost) and the marker sync pass of the main window's
// sync timer (Window1::hooks().SyncMarkersNow), which asks for a rebuild of
// the marker list only when it changed markers.
void install();
// Takes both away again.
void uninstall();

// The settings button at the end of the main window's marker-type bar
// (marker-type ID -1, pressed with or without Alt): the settings window
// with its left edge at the main window's left + the bar's
// XPosOfCentreOfSettingsButton + 10 and its top at the bar's top, modal
// within the main window.
void openSettingsWindow();

} // namespace MarkerTypesWindow1
