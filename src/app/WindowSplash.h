#pragma once

#include "app/IMenuHandler.h"
#include "app/IStartWindowHost.h"
#include "core/global/ModuleGlobal.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class ContainerRecentFiles;
class IconSimpleBackgroundButton;
class QLabel;
class QPainter;

// The start window: title art and version on the left, up to nine recent
// projects above the "New Project" and "Open..." buttons on the right. Every
// opening rebuilds the working state: a new empty working database with its
// tables, new export settings, the preferences read again, and the seven
// default marker types.
class WindowSplash : public QMainWindow, public IMenuHandler {
    Q_OBJECT
public:
    WindowSplash();

    // The accent colour for a draw of 1 to 4: pink, cyan, green, pink.
    static ModuleGlobal::Color ColourOfTheDay(int draw);
    // Where the draws come from (a uniform 1 to 4 unless a test sets its own).
    static void setColourDraw(std::function<int()> draw);

    QWidget* grpCanvasBackgroundRight = nullptr;
    QLabel* LabelRecentProjects = nullptr;
    IconSimpleBackgroundButton* LeftButtonNew = nullptr;
    IconSimpleBackgroundButton* RightButtonOpen = nullptr;
    QWidget* grpCanvasBackgroundLeft = nullptr;
    QLabel* Label2 = nullptr;
    QList<ContainerRecentFiles*> recentRows() const { return mRows; }

    // Drops the unsaved-changes flag of the window's empty project before a
    // button or a recent-project row starts another; a project that a main
    // window still shows keeps it.
    static void forgetEmptyProjectChanges();

    // IMenuHandler: FileNewProject and FileOpenProject.
    bool hasMenuHandler(const QString& itemName) const override;
    bool handleMenuItem(const QString& itemName) override;

    // Set while the host closes the window (the main window opened, or the
    // application quits); any other close asks the application to quit.
    bool closingFromHost = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Event_Open();
    void buildRecentRows();
    void grpCanvasBackgroundLeft_Paint(QPainter& g, const QSize& size);
    void paintStartButton(IconSimpleBackgroundButton* button, QPainter& g, const QString& text, bool divider);
    void LeftButtonNew_PressedUp(bool inside);
    void RightButtonOpen_PressedUp(bool inside);
    static void followPointer(IconSimpleBackgroundButton* button, int x, int y);

    QList<ContainerRecentFiles*> mRows;
};

// The single instance of the start window.
class StartWindowHost : public IStartWindowHost {
public:
    void showStartWindow() override;
    void closeStartWindow() override;
    bool isStartWindowOpen() const override;
    QWidget* startWindowWidget() const override { return mWindow; }
    WindowSplash* window() const { return mWindow; }

private:
    QPointer<WindowSplash> mWindow;
};
