// Starts the program's start-up into its start window, with three recent
// projects in a home folder of its own, and writes a picture of the window.
#include "app/ApplicationStartup.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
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
    QTimer::singleShot(1500, &app, [&] {
        QWidget* window = startup.startWindow().startWindowWidget();
        if (window && window->isVisible()) {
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
    app.exec();
    return result;
}
