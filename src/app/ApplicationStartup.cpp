#include "app/ApplicationStartup.h"

#include "app/AppObject.h"
#include "app/MainWindowHooks.h"
#include "app/MenuRouter.h"
#include "controls/Appearance.h"
#include "controls/IDialogs.h"
#include "controls/WidgetUserMessages.h"
#include "core/global/Services.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

void ApplicationStartup::prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

ApplicationStartup::ApplicationStartup(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Vardelos"));
    QApplication::setApplicationVersion(AppObject::kAppVersion());
    // The start window and the main window hand over to each other; the
    // application ends only through its quit request.
    QApplication::setQuitOnLastWindowClosed(false);
    applyApplicationAppearance(app);

    installWidgetUserMessages();
    Services::setFileRevealer(&mRevealer);
    if (App().StageCode == 0)
        Services::setDevLog(&mDebugLog);

    AppObject& application = AppObject::instance();
    application.setDialogs(&mDialogs);
    application.setStartWindowHost(&mStartWindow);
    application.setMainWindowHost(&mMainWindow);
    application.setSystemDarkQuery([] { return systemIsInDarkMode(); });
    application.setDebugLogOpener([this] { mDebugLog.window(); });
    MenuRouter::instance().setApplicationHandler(&application);
    MainWindowHooks::install();
    // A quit that did not come through the quit request (the session ends)
    // is certain as well: the working folders go then too.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] {
        if (!App().Quitting)
            AppObject::instance().Event_CancelClose();
    });
}

ApplicationStartup::~ApplicationStartup() {
    AppObject& application = AppObject::instance();
    application.setDebugLogOpener(nullptr);
    application.setSystemDarkQuery(nullptr);
    application.setMainWindowHost(nullptr);
    application.setStartWindowHost(nullptr);
    application.setDialogs(nullptr);
    MenuRouter::instance().setApplicationHandler(nullptr);
    MainWindowHooks::uninstall();
    Services::setDevLog(nullptr);
    Services::setFileRevealer(nullptr);
    Services::setUserMessages(nullptr);
}

namespace {

// A project handed over while a modal window is up (a save question, the
// preferences) waits until it is closed: the open closes the main window,
// which must not go from under a dialog it owns.
void openHandedOver(const QString& file) {
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, qApp, [file] { openHandedOver(file); });
        return;
    }
    AppObject::instance().Event_OpenDocument(file);
}

} // namespace

bool ApplicationStartup::handToRunningProgram(const QStringList& arguments) {
    if (arguments.size() < 2)
        return false;
    return DocumentHandOver::handOver(QFileInfo(arguments.at(1)).absoluteFilePath());
}

void ApplicationStartup::start(const QStringList& arguments) {
    AppObject& application = AppObject::instance();
    application.Event_Open();
    mStartWindow.showStartWindow();
    mHandOver.listen([](const QString& file) {
        QTimer::singleShot(0, qApp, [file] { openHandedOver(QDir::cleanPath(file)); });
    });
    // A project file given as the argument opens as a project.
    if (arguments.size() > 1) {
        const QString file = QFileInfo(arguments.at(1)).absoluteFilePath();
        QTimer::singleShot(0, qApp, [file] { AppObject::instance().Event_OpenDocument(file); });
    }
}
