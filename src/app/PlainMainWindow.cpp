/*
 * Puts up a simple main window, a centred label with the project's name, and gives the application
 * a host object that creates, shows and closes it. Menu commands arrive as item names; the window
 * claims six and hands the work to AppObject and ModuleGlobal. The window deletes itself after
 * closing, so the host keeps it in a QPointer, and both showing and closing treat a hidden window
 * as already gone.
 */
#include "app/PlainMainWindow.h"

#include "app/AppObject.h"
#include "app/IStartWindowHost.h"
#include "app/MainMenuBar.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"

#include <QCloseEvent>
#include <QLabel>

namespace {
// Keep this list in step with the branches of handleMenuItem(): a name found only here would be
// claimed by hasMenuHandler() and then come back unhandled.
const QStringList kHandled = {
    QStringLiteral("FileNewTrack"),       QStringLiteral("FileNewProject"), QStringLiteral("FileOpenProject"),
    QStringLiteral("FileRecentProjects"), QStringLiteral("FileSave"),       QStringLiteral("FileSaveAs"),
};
}

PlainMainWindow::PlainMainWindow() {
    setObjectName(QStringLiteral("Window1"));
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::instance().installOn(this);
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1500, 876);
    setMinimumSize(1200, 630);
    // Must follow setCentralWidget(), because updateTitle() reaches the label through
    // centralWidget().
    updateTitle();
}

void PlainMainWindow::updateTitle() {
    QString title = QStringLiteral("Vardelos ") + AppObject::kAppVersion();
    const QString project = ModuleGlobal::globalSaveAsName();
    title += QStringLiteral(" - ") + (project.isEmpty() ? QStringLiteral("Untitled") : project);
    // Qt replaces "[*]" with its unsaved mark while windowModified is set, so the placeholder has
    // to stay in every title.
    setWindowTitle(title + QStringLiteral("[*]"));
    if (auto* label = qobject_cast<QLabel*>(centralWidget()))
        label->setText(project.isEmpty() ? QStringLiteral("Untitled") : project);
    setWindowModified(App().SaveNeeded);
}

bool PlainMainWindow::hasMenuHandler(const QString& itemName) const {
    return kHandled.contains(itemName);
}

bool PlainMainWindow::handleMenuItem(const QString& itemName) {
    AppObject& app = AppObject::instance();
    if (itemName == QLatin1String("FileNewTrack")) {
        ModuleGlobal::NewTrack();
        return true;
    }
    if (itemName == QLatin1String("FileOpenProject")) {
        app.fileOpenMenu();
        return true;
    }
    if (itemName == QLatin1String("FileSave")) {
        app.fileSaveAs(App().AllowSave);
        return true;
    }
    if (itemName == QLatin1String("FileSaveAs")) {
        app.fileSaveAs(false);
        return true;
    }
    if (itemName == QLatin1String("FileNewProject") || itemName == QLatin1String("FileRecentProjects")) {
        const QString question =
            itemName == QLatin1String("FileNewProject")
                ? QStringLiteral("Do you want to save before starting a new project")
                : QStringLiteral("Do you want to save before displaying recent projects?");
        // Returning true here means the command was dealt with, not that the project was left.
        if (!app.questionBeforeLeavingProject(question))
            return true;
        // The order matters: a refused close returns false and stops the chain, so the start
        // window does not appear beside a project that is still open.
        if (app.mainWindowHost() && app.mainWindowHost()->closeMainWindow() && app.startWindowHost())
            app.startWindowHost()->showStartWindow();
        return true;
    }
    return false;
}

void PlainMainWindow::closeEvent(QCloseEvent* event) {
    // An ignored event leaves the window visible, which is how closeMainWindow() recognises a
    // refusal.
    if (!AppObject::instance().Window1CloseAllowed(App().Quitting)) {
        event->ignore();
        return;
    }
    event->accept();
}

void PlainMainWindowHost::showMainWindow() {
    // A window closed by the user waits for its deletion: it is gone.
    if (mWindow && !mWindow->isVisible())
        mWindow.clear();
    if (!mWindow) {
        mWindow = new PlainMainWindow();
        // The open handling: the start window goes, the remembered frame
        // comes back.
        AppObject& app = AppObject::instance();
        if (app.startWindowHost())
            app.startWindowHost()->closeStartWindow();
        ModuleGlobal::Window1IsOpen = true;
        // With no remembered height the window keeps the constructor's 1500 by 876.
        if (app.Window1Height > 0)
            app.RecallWindow1Dimentions();
    }
    mWindow->updateTitle();
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

bool PlainMainWindowHost::closeMainWindow() {
    if (!mWindow)
        return true;
    if (!mWindow->isVisible()) {
        mWindow.clear();
        return true;
    }
    // close() runs closeEvent() before it returns, and other code may touch mWindow meanwhile;
    // this copy still tracks the same window and turns null if it is destroyed.
    QPointer<PlainMainWindow> window = mWindow;
    window->close();
    // A cancelled close leaves it open; a closed one is deleted soon.
    if (window && window->isVisible())
        return false;
    mWindow.clear();
    return true;
}

bool PlainMainWindowHost::isMainWindowOpen() const {
    return mWindow && mWindow->isVisible();
}

QRect PlainMainWindowHost::mainWindowFrame() const {
    return mWindow ? mWindow->geometry() : QRect();
}

void PlainMainWindowHost::setMainWindowFrame(const QRect& frame) {
    // A frame without height is ignored, so an unset rectangle cannot collapse the window.
    if (mWindow && frame.height() > 0)
        mWindow->setGeometry(frame);
}

void PlainMainWindowHost::SetWindow1Title() {
    if (mWindow)
        mWindow->updateTitle();
}

void PlainMainWindowHost::setUnsavedChangesMark(bool unsaved) {
    if (mWindow)
        mWindow->setWindowModified(unsaved);
}
