#pragma once

#include "app/IMainWindowHost.h"
#include "app/IMenuHandler.h"

#include <QMainWindow>
#include <QPointer>

// A main window that shows the project's name and carries the main menu
// bar with the project commands. It stands in until the full main window
// takes over the same host interface.
class PlainMainWindow : public QMainWindow, public IMenuHandler {
    Q_OBJECT
public:
    PlainMainWindow();

    void updateTitle();

    bool hasMenuHandler(const QString& itemName) const override;
    bool handleMenuItem(const QString& itemName) override;

    // Set while the host closes the window itself.
    bool closingFromHost = false;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class PlainMainWindowHost : public IMainWindowHost {
public:
    void showMainWindow() override;
    bool closeMainWindow() override;
    bool isMainWindowOpen() const override;
    QRect mainWindowFrame() const override;
    void setMainWindowFrame(const QRect& frame) override;
    void SetWindow1Title() override;
    void setUnsavedChangesMark(bool unsaved) override;
    void rearmAutoBackup() override {}
    QWidget* mainWindowWidget() const override { return mWindow; }

private:
    QPointer<PlainMainWindow> mWindow;
};
