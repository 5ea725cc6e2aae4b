// Starts the program's start-up into its start window, presses "New
// Project" there and writes a picture of the main window that opens, for a
// person to look at. Fails when the real main window does not take over from
// the start window with the seven default marker types.
#include "app/AppObject.h"
#include "app/ApplicationStartup.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/lbMarkerTypes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: new_project_screenshot <picture.png>\n");
        return 2;
    }
    // Nothing of the user's own preferences is read or written.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    ApplicationStartup::prepareEnvironment();
    QApplication app(argc, argv);
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    int result = 0;
    {
        ApplicationStartup startup(app);
        AppObject::instance().setQuitFunction([] {});
        startup.start({});
        WindowSplash* splash = startup.startWindow().window();
        if (!splash || !QTest::qWaitForWindowExposed(splash, 30000))
            return fail("the start window did not show");

        QTest::mouseClick(splash->LeftButtonNew, Qt::LeftButton, Qt::NoModifier,
                          splash->LeftButtonNew->rect().center());
        Window1* window = Window1::existing();
        if (!window || !QTest::qWaitForWindowExposed(window, 30000))
            return fail("New Project showed no main window");
        if (!QTest::qWaitFor([&] { return !startup.startWindow().isStartWindowOpen(); }, 30000))
            result = fail("the start window stayed open");
        if (!QTest::qWaitFor([&] { return window->form().lbMarkerTypes1->lozenges().size() == 7; }, 30000))
            result = fail("the marker-type bar does not hold the seven default types");

        QDir().mkpath(QFileInfo(picture).absolutePath());
        const QPixmap shot = window->grab();
        if (shot.width() < 1200 || shot.height() < 630 || !shot.save(picture, "PNG"))
            result = fail("the main window could not be captured");
        else
            std::printf("%s (%dx%d)\n", qPrintable(picture), shot.width(), shot.height());

        // A new project without changes quits without a question.
        if (!AppObject::instance().requestQuit())
            result = fail("the quit was refused");
        QTest::qWait(100);
        AppObject::instance().setQuitFunction(nullptr);
    }
    return result;
}
