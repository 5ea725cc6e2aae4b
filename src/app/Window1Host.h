#pragma once

#include "app/IMainWindowHost.h"

class ModeTimer;

// The application object's hold on the real main window, Window1, through
// its single instance: showing creates the window when none exists, closing
// runs the window's own close handling (with its save question).
class Window1Host : public IMainWindowHost {
public:
    void showMainWindow() override;
    bool closeMainWindow() override;
    bool isMainWindowOpen() const override;
    void SetWindow1Title() override;
    void setUnsavedChangesMark(bool unsaved) override;
    void rearmAutoBackup() override;
    QWidget* mainWindowWidget() const override;

    // Sets the auto-backup timer up from the preferences, without a backup:
    // off while timed backups are off; unchanged while the project has no
    // file; otherwise off, the backup target worked out again, and, with a
    // target and an interval of at least a second, repeating at that
    // interval from now.
    static void armAutoBackupTimer(ModeTimer& timer);
};
