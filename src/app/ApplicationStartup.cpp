#include "app/ApplicationStartup.h"

#include "app/AppObject.h"
#include "app/IMainWindowHost.h"
#include "app/IStartWindowHost.h"
#include "app/MainWindowHooks.h"
#include "app/MenuRouter.h"
#include "controls/Appearance.h"
#include "controls/IDialogs.h"
#include "controls/WidgetUserMessages.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/MediaEnvironment.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void ApplicationStartup::prepareEnvironment() {
    prepareMediaEnvironment();
}

namespace {

QtMessageHandler gHandlerBeforeStart = nullptr;

void handleStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (gHandlerBeforeStart)
            gHandlerBeforeStart(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    std::fprintf(stderr, "Vardelos could not start: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

ApplicationStartup::PlatformStartGuard::PlatformStartGuard() {
    gHandlerBeforeStart = qInstallMessageHandler(handleStartMessage);
}

ApplicationStartup::PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(gHandlerBeforeStart);
    gHandlerBeforeStart = nullptr;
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

// The window the user worked in last: the one a later start brings forward.
QPointer<QWidget> gFrontWindow;

void bringFrontWindowForward() {
    AppObject& application = AppObject::instance();
    QWidget* window = QApplication::activeModalWidget();
    if (!window && gFrontWindow && gFrontWindow->isVisible())
        window = gFrontWindow;
    if (!window && application.mainWindowHost())
        window = application.mainWindowHost()->mainWindowWidget();
    if (!window && application.startWindowHost()) {
        // No window open: the start window is the program's window then.
        if (!application.startWindowHost()->isStartWindowOpen())
            application.Event_NewDocument();
        window = application.startWindowHost()->startWindowWidget();
    }
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// A file name as given, made absolute in this program's working folder,
// byte for byte: a name that is text is also cleaned as QFileInfo does.
QByteArray absoluteFileName(const QByteArray& given) {
    QByteArray name = given;
    if (!name.startsWith('/')) {
        char folder[PATH_MAX + 1];
        if (::getcwd(folder, sizeof folder))
            name = QByteArray(folder) + '/' + name;
    }
    const QString text = QFile::decodeName(name);
    if (QFile::encodeName(text) != name)
        return name;
    return QFile::encodeName(QFileInfo(text).absoluteFilePath());
}

// Opens a project named by its bytes. The program names files by text; a
// name whose bytes are no text in the system's encoding would become
// another name (each such byte a replacement character), which may be
// another file. Such a name is refused, saying why.
void openNamedFile(const QByteArray& name) {
    const QString path = QFile::decodeName(name);
    if (QFile::encodeName(path) != name) {
        SystemLog::warning(QStringLiteral("Not opened, its name is not UTF-8: ") + path);
        ModuleGlobal::MessageBoxPro(ModuleDatabase::cannotOpenMessage(
            path, QStringLiteral("its name is not valid UTF-8 text, so it cannot be opened exactly as named; "
                                 "rename the file to open it")));
        return;
    }
    AppObject::instance().Event_OpenDocument(path);
}

// A project handed over while a modal window is up (a save question, the
// preferences) waits until it is closed: the open closes the main window,
// which must not go from under a dialog it owns.
void openHandedOver(const QByteArray& file) {
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, qApp, [file] { openHandedOver(file); });
        return;
    }
    openNamedFile(file);
}

// Told on standard error, and in a message box when there is a screen to
// show it on: a start from the file manager has no terminal.
void tellUser(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    applyApplicationAppearance(*qApp);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Vardelos"), text, QMessageBox::Ok);
    box.exec();
}

QString quoted(const QByteArray& path) {
    return QLatin1Char('"') + QFile::decodeName(path) + QLatin1Char('"');
}

} // namespace

QByteArrayList ApplicationStartup::rawArguments(int argc, char** argv) {
    QByteArrayList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

std::optional<int> ApplicationStartup::handToRunningProgram(DocumentHandOver& handOver,
                                                            const QByteArrayList& arguments) {
    DocumentHandOver::Request request;
    if (arguments.size() > 1) {
        request.kind = DocumentHandOver::Kind::Open;
        request.path = absoluteFileName(arguments.at(1));
    }
    const bool open = request.kind == DocumentHandOver::Kind::Open;
    switch (handOver.deliver(request)) {
    case DocumentHandOver::Outcome::Claimed:
        return std::nullopt;
    case DocumentHandOver::Outcome::Alone:
        std::fprintf(stderr, "Vardelos has no private runtime folder to meet other starts in; "
                             "this one runs by itself.\n");
        return std::nullopt;
    case DocumentHandOver::Outcome::Taken:
        return 0;
    case DocumentHandOver::Outcome::Refused:
        tellUser(QStringLiteral("Vardelos is already running and could not take %1.").arg(quoted(request.path)));
        return 1;
    case DocumentHandOver::Outcome::Unanswered:
        tellUser(open ? QStringLiteral("Vardelos is already running but busy. It will open %1 when it is free.")
                            .arg(quoted(request.path))
                      : QStringLiteral("Vardelos is already running but busy. "
                                       "It will come to the front when it is free."));
        return 1;
    case DocumentHandOver::Outcome::Unreachable:
        break;
    }
    tellUser(open ? QStringLiteral("Vardelos is already running but does not answer, so it could not be "
                                   "handed %1. Open it again when Vardelos is free.")
                        .arg(quoted(request.path))
                  : QStringLiteral("Vardelos is already running but does not answer."));
    return 1;
}

void ApplicationStartup::serveHandOver(const DocumentHandOver::Request& request) {
    // Served from the event loop, after the sender has its answer.
    QTimer::singleShot(0, qApp, [request] {
        bringFrontWindowForward();
        if (request.kind == DocumentHandOver::Kind::Open)
            openHandedOver(request.path);
    });
}

void ApplicationStartup::start(const QByteArrayList& arguments, DocumentHandOver* handOver) {
    AppObject& application = AppObject::instance();
    application.Event_Open();
    mStartWindow.showStartWindow();
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now)
            gFrontWindow = now->window();
    });
    if (handOver) {
        const bool listening = handOver->listen(&ApplicationStartup::serveHandOver);
        if (!listening)
            std::fprintf(stderr, "Vardelos cannot listen for later starts; they will not reach it.\n");
        // Once quitting is certain, later starts wait for this program to end
        // and then start by themselves.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, handOver, &DocumentHandOver::stopListening);
    }
    // A project file given as the argument opens as a project.
    if (arguments.size() > 1) {
        const QByteArray file = absoluteFileName(arguments.at(1));
        QTimer::singleShot(0, qApp, [file] { openNamedFile(file); });
    }
}
