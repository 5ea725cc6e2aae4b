#pragma once

#include "controls/ScriptedDialogs.h"
#include "core/autobackup/IAutoBackupHost.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "preferences/IFolderChooser.h"
#include "preferences/IPreferencesMainWindow.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QKeyEvent>
#include <QList>
#include <QStringList>
#include <memory>

#include <ostream>

class QWidget;

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The main window as the preferences window sees it: each call recorded.
class RecordingMainWindow : public IPreferencesMainWindow {
public:
    void setMarkerRowHeight(qint64 pixels) override {
        calls << QStringLiteral("rowHeight ") + QString::number(pixels);
    }
    void UpdatePrefixPreference() override { calls << QStringLiteral("prefixes"); }
    void UpdateMarkersToListbox() override { calls << QStringLiteral("markerList"); }
    void forceClockRedraw() override { calls << QStringLiteral("clock"); }
    void repaintStepButtons() override { ++stepRepaints; }
    QStringList calls;
    int stepRepaints = 0;
};

// The main window's backup timer and the backup confirmation, recorded.
class RecordingAutoBackupHost : public IAutoBackupHost {
public:
    void autoSaveTimerOff() override { calls << QStringLiteral("off"); }
    void autoSaveTimerRepeat(int periodMs) override {
        calls << QStringLiteral("repeat ") + QString::number(periodMs);
    }
    void confirmForcedBackup(const QString& target) override { calls << QStringLiteral("confirm ") + target; }
    QStringList calls;
};

// Answers the folder chooser from a script; an empty script cancels.
class ScriptedFolderChooser : public IFolderChooser {
public:
    QString chooseFolder(const FolderChooserRequest& request) override {
        requests << request;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QList<FolderChooserRequest> requests;
};

// A fresh working database with the default marker types, preferences
// whose file lies in a temporary folder, and recording stand-ins for the
// main window, the backup timer, the dialogs and the folder chooser.
class PreferencesFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    XmlWritePrefs& prefs() { return *ModuleGlobal::mPreferences; }
    QString prefsFile() const { return dir.file(QStringLiteral("VardelosPrefs.xml")); }
    bool prefsFileWritten() const;
    void forgetPrefsFile() const;
    // The preferences as the file holds them.
    std::unique_ptr<XmlWritePrefs> readPrefsFile() const;
    // Gives the project a file "Show.vdlop" in the temporary folder.
    QString openProject();
    // Deletes the two windows if they are left, and what waits to be deleted.
    static void deleteWindows();

    TempDir dir;
    RecordingMainWindow mainWindowCalls;
    RecordingAutoBackupHost timer;
    ScriptedDialogs dialogs;
    ScriptedFolderChooser chooser;
};

namespace prefs_test {
// Sends one key press (and its release) to a widget.
void key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier);
// A click in the middle of a drawn control.
void click(QWidget* w);
} // namespace prefs_test
