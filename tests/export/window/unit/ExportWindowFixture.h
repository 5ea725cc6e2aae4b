#pragma once

#include "controls/Faders.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/ScriptedDialogs.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/window/NumberFieldBox.h"
#include "export/window/WindowExportMaster.h"
#include "export/writer/IExportDestinationChooser.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Answers the export's folder dialog with a set folder (empty: cancelled).
class ScriptedDestination : public IExportDestinationChooser {
public:
    QString chooseExportFolder(const QString& title, const QString& acceptCaption) override {
        askedTitle = title;
        askedAccept = acceptCaption;
        ++asked;
        return folder;
    }
    QString folder;
    QString askedTitle, askedAccept;
    int asked = 0;
};

// A fresh project, fresh shared export settings, scripted dialogs and a
// preferences file in a folder of the test's own. The window is made by
// open(), after the test has filled the project.
class ExportWindowFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    qint64 addTrack(qint64 sorting, const QString& name, QVariant page = QVariant(),
                    QVariant exec = QVariant(), qint64 exported = 1);
    qint64 addType(qint64 sorting, const QString& name, QVariant exec = QVariant(),
                   const QString& style = QStringLiteral("Goto"), QVariant fix = 0, qint64 enabled = 1,
                   const QString& colour = QStringLiteral("Color6_Blue"),
                   const QString& shape = QStringLiteral("Circle"));
    qint64 addMarker(qint64 track, qint64 type, double position);

    // A stored value as SQLite keeps it.
    static QVariant stored(const QString& table, qint64 id, const QString& column);
    static qint64 storedInt(const QString& table, qint64 id, const QString& column);

    // Makes and shows the window (offscreen), with the scripted destination.
    WindowExportMaster& open();
    // A mouse click in the middle of a drawn control.
    static void click(QWidget* control);
    // A mouse click in the middle of a list cell.
    static void clickCell(class QTableWidget* list, int row, int column);

    ExportSettings& settings() { return *ModuleGlobal::currentExportSettings; }

    ScriptedDialogs dialogs;
    ScriptedDestination destination;
    TempDir dir;
    QString prefsFile;
    std::unique_ptr<WindowExportMaster> window;
};

// A popup answer: the entry ended with Return (or Tab), storing the text.
PopupEntryResult enterReturn(const QString& text);
PopupEntryResult enterTab(const QString& text);
// A popup closed with Escape, the close mark or Ctrl+W.
PopupEntryResult escaped();
