#include "preferences/PreferencesFixture.h"

#include "controls/IDialogs.h"
#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlReadPrefs.h"
#include "preferences/AutoBackupTestFolderExists.h"
#include "preferences/Window3.h"
#include "preferences/WindowPreferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>

void PreferencesFixture::SetUp() {
    // The base comes first, because prefs() below already needs the global preferences.
    CoreFixture::SetUp();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    ModuleGlobal::currentExportSettings = new ExportSettings();
    prefs().pXMLPrefsLocation = prefsFile();
    PreferencesMainWindow::set(&mainWindowCalls);
    AutoBackup::setHost(&timer);
    Dialogs::set(&dialogs);
    FolderChooser::set(&chooser);
    ModuleGlobal::setPreferencesWindowOpener({});
}

void PreferencesFixture::TearDown() {
    deleteWindows();
    ModuleGlobal::setPreferencesWindowOpener({});
    FolderChooser::set(nullptr);
    Dialogs::set(nullptr);
    AutoBackup::setHost(nullptr);
    PreferencesMainWindow::set(nullptr);
    delete ModuleGlobal::currentExportSettings;
    ModuleGlobal::currentExportSettings = nullptr;
    CoreFixture::TearDown();
}

// Can be called at any time, also twice: deleting a null pointer does nothing.
void PreferencesFixture::deleteWindows() {
    delete WindowPreferences::existing();
    delete Window3::existing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PreferencesFixture::prefsFileWritten() const {
    return QFile::exists(prefsFile());
}

void PreferencesFixture::forgetPrefsFile() const {
    QFile::remove(prefsFile());
}

std::unique_ptr<XmlWritePrefs> PreferencesFixture::readPrefsFile() const {
    // The reader fills the globals; borrow them for the read.
    XmlWritePrefs* const kept = ModuleGlobal::mPreferences;
    ExportSettings* const keptExport = ModuleGlobal::currentExportSettings;
    // Kept as a copy of the text, since the reader writes into this global itself; the other two
    // are pointers and need only be turned elsewhere.
    const QString keptTarget = ModuleGlobal::AutoBackupFolderItem;
    auto read = std::make_unique<XmlWritePrefs>();
    ExportSettings exportSettings;
    ModuleGlobal::mPreferences = read.get();
    ModuleGlobal::currentExportSettings = &exportSettings;
    // A failed read is noted but does not leave the function, so the globals are always put back.
    // That matters most for exportSettings, which ends with this call.
    EXPECT_TRUE(XmlReadPrefs().parseFile(prefsFile()));
    ModuleGlobal::mPreferences = kept;
    ModuleGlobal::currentExportSettings = keptExport;
    ModuleGlobal::AutoBackupFolderItem = keptTarget;
    return read;
}

// The file is empty and is not loaded; what counts is that it exists and that globalDbFile names
// it.
QString PreferencesFixture::openProject() {
    const QString project = dir.file(QStringLiteral("Show.vdlop"));
    QFile f(project);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    ModuleGlobal::globalDbFile = project;
    return project;
}

namespace prefs_test {

void key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

void click(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The release names the left button as its cause but reports none still held, as Qt does for a
    // real click.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace prefs_test
