#pragma once

#include "app/IMainWindowHost.h"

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
    QWidget* mainWindowWidget() const override;
    bool handleMainWindowMenuItem(const QString& itemName) override;
};
