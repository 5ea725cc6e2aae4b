// Starts the program's start-up into its start window, with three recent
// projects in a home folder of its own, and writes a picture of the window.
// Fails when the start window does not come up at its full size.
#include "app/ApplicationStartup.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_window_screenshot <picture.png>\n");
        return 2;
    }
    // Nothing of the user's own preferences is read or written.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    QApplication app(argc, argv);
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    QStringList recent;
    for (const char* name : {"Summer Tour 2024.vdlop", "Opening Night.vdlop", "Rehearsal.vdlop"}) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("Shows/") + QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        recent << path;
    }
    {
        XmlWritePrefs prefs;
        prefs.pRecentFiles = recent;
        prefs.writeXMLPrefs();
    }

    ApplicationStartup startup(app);
    startup.start({});
    int result = 1;
    // The picture is taken once the start window is on screen, however long
    // the start-up takes; a window that never shows fails.
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        QWidget* window = startup.startWindow().startWindowWidget();
        const bool shown = window && window->isVisible() && window->windowHandle() &&
                           window->windowHandle()->isExposed();
        if (!shown && !deadline.hasExpired())
            return;
        poll.stop();
        if (shown) {
            QDir().mkpath(QFileInfo(picture).absolutePath());
            const QPixmap shot = window->grab();
            if (shot.width() >= 900 && shot.height() >= 600 && shot.save(picture, "PNG"))
                result = 0;
        }
        if (result != 0)
            std::fprintf(stderr, "the start window could not be captured\n");
        App().Quitting = true;
        startup.startWindow().closeStartWindow();
        app.quit();
    });
    poll.start();
    app.exec();
    return result;
}
