// The preferences window and the keyboard-shortcuts dialog as pictures:
// the preferences with timed backups on to a custom folder and fade timing
// on, and the shortcuts with one key used twice.
#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "preferences/Window3.h"
#include "preferences/WindowPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Shows the window, gives it at least 200 ms (20 rounds of 10 ms) of event handling so that
// pending layout and painting are done, then saves its picture. False means that the file could
// not be written. The window stays open and still belongs to the caller.
bool grab(QWidget* window, const QString& path) {
    window->show();
    window->raise();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // Saving a picture creates no folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool saved = window->grab().save(path);
    if (!saved)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before anything asks for a standard path, so that those paths lead to test folders
    // and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Counted after QApplication has taken its own options out of argc and argv, so only the two
    // paths remain.
    if (argc < 3) {
        std::fprintf(stderr, "usage: preferences_screenshot <preferences.png> <shortcuts.png>\n");
        return 2;
    }
    applyApplicationAppearance(app);
    QTemporaryDir dir;

    ModuleDatabase::dba_InitDB();
    ModuleDatabase::dbaCreateTables();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::currentExportSettings = new ExportSettings();
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    // Lies in the temporary folder, which is removed when main returns.
    prefs.pXMLPrefsLocation = dir.filePath(QStringLiteral("VardelosPrefs.xml"));
    ModuleDatabase::dbaCreateDefaultMarkerTypes();

    prefs.pAutoBackupIsRunning = true;
    prefs.pAutoBackupIntervalSeconds = 300;
    prefs.pAutoBackupLocation = QStringLiteral("Custom Location");
    ModuleGlobal::AutoBackupFolderItem = QStringLiteral("/home/ana/Shows/Gala backups");
    prefs.pUseFadeTimesForMarkers = true;
    prefs.pUseFadeTimeDefault = 1.5;
    prefs.pSkipFrames2 = 0;
    prefs.pSkipSeconds2 = 5;

    auto* preferences = WindowPreferences::instance();
    bool ok = grab(preferences, QString::fromLocal8Bit(argv[1]));
    delete preferences;

    auto* shortcuts = Window3::instance();
    // "p" for PlayPause, and "1" for Choreo as well as for the first action.
    shortcuts->Listbox1->selectRow(0);
    QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    // sendEvent returns only once the key is handled, so row 0 is still selected then; the event
    // stays on the stack.
    QApplication::sendEvent(shortcuts->Listbox1, &p);
    shortcuts->Listbox1->selectRow(1);
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(shortcuts->Listbox1, &one);
    shortcuts->Listbox1->clearSelection();
    // grab stands before && so that the second picture is tried even if the first failed; either
    // failure gives exit code 1.
    ok = grab(shortcuts, QString::fromLocal8Bit(argv[2])) && ok;
    delete shortcuts;
    return ok ? 0 : 1;
}
