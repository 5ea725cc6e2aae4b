#pragma once

#include <QtGlobal>
#include <functional>

// What the preferences window changes in the main window at once: the
// marker list's row height and times, the track list's number prefixes, the
// clock and the step buttons. The application installs the main window's
// implementation (Window1PreferencesMainWindow); tests install a fake.
class IPreferencesMainWindow {
public:
    virtual ~IPreferencesMainWindow() = default;
    // Gives every row of the marker list this height, in pixels.
    virtual void setMarkerRowHeight(qint64 pixels) = 0;
    // Rewrites the track list's number column from pTrackNumbering.
    virtual void UpdatePrefixPreference() = 0;
    // Rebuilds the marker list (its times follow pShowOffset).
    virtual void UpdateMarkersToListbox() = 0;
    // Makes the clock refresh draw the clock and timeline again at its next
    // tick (it redraws when the playhead seems to have moved).
    virtual void forceClockRedraw() = 0;
    // Repaints the step-back and step-forward buttons, which show the step sizes.
    virtual void repaintStepButtons() = 0;
};

// The main window's implementation, through Window1::existing(): without
// an open main window every call does nothing.
class Window1PreferencesMainWindow : public IPreferencesMainWindow {
public:
    void setMarkerRowHeight(qint64 pixels) override;
    void UpdatePrefixPreference() override;
    void UpdateMarkersToListbox() override;
    void forceClockRedraw() override;
    void repaintStepButtons() override;

    // The track list's prefix rewrite (lbSourceList::UpdatePrefixPreference
    // of the main window's track panel); nothing happens while unset.
    std::function<void()> updateTrackPrefixes;
};

namespace PreferencesMainWindow {
// Installs the implementation (nullptr restores the main window's).
void set(IPreferencesMainWindow* mainWindow);
// The installed implementation; the main window's when none is.
IPreferencesMainWindow& get();
// The main window's implementation, to complete (updateTrackPrefixes).
Window1PreferencesMainWindow& window1();
} // namespace PreferencesMainWindow
