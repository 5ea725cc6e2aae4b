// Opens the marker-type settings window and the editor of one marker type
// over a small project and saves a picture of each, for a person to look
// at. Usage: markertypes_screenshot <folder>
// Writes marker_type_settings.png and marker_type_editor.png.

#include "controls/Appearance.h"
#include "controls/KitColor.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/sync/XmlMarkerExport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Keeps the event loop running for 300 milliseconds, so that a window just opened gets its pending
// layout and paint events before its picture is taken.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Inserts one row into MARKER_TYPES and returns its ID. The ID is that of the last row created, so
// nothing may be inserted between the two database calls. For sync, 1 is a type that broadcasts
// and 2 one that listens.
qint64 addType(qint64 sorting, const QString& name, const QString& color, const QString& shape,
               qint64 visible, qint64 editable, qint64 sync, const QString& path) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), color);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"), shape);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_VISABILITY"), visible);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EDITABLE"), editable);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), sync);
    // Without a path the column is left out of the row and keeps the table's default.
    if (!path.isEmpty())
        row.setTextColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), path);
    ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row);
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
}

// The window's own picture over the dark surround, as it shows on screen.
bool save(QWidget* window, const QString& path) {
    const QPixmap shot = window->grab();
    // 40 more in each direction with the shot drawn at 20, 20 leaves a margin of 20 on all sides:
    // a window of 300 by 200 gives a picture of 340 by 240.
    QPixmap picture(shot.size() + QSize(40, 40));
    picture.fill(kitColor(ModuleGlobal::uiColour12_DarkSurroundBackground));
    QPainter p(&picture);
    p.drawPixmap(20, 20, shot);
    // The painter has to finish before the pixmap it paints on is saved.
    p.end();
    return picture.save(path);
}

} // namespace

int main(int argc, char** argv) {
    // Switches QStandardPaths to its separate test locations. It comes before the preferences and
    // the database are set up, so that any path they ask it for is already a test one.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    applyApplicationAppearance(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    // The order matters: the tables must exist before the default types go in, and the updates
    // below find those types by name.
    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleDatabase::dba_InitDB();
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_VISABILITY = 0 WHERE MARKER_TYPE_NAME = ?"),
        {QStringLiteral("Video")});
    ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = 0 WHERE MARKER_TYPE_NAME = ?"),
        {QStringLiteral("Pyro")});
    // The folder is deleted when this object goes out of scope at the end of main, so it is there
    // for as long as the windows are shown.
    QTemporaryDir sync;
    const QString hits = QDir(sync.path()).filePath(QStringLiteral("Hits.xml"));
    // Gives the broadcasting type a real file at its path; the listening type added below gets a
    // path at which no file has been created.
    XmlMarkerExport::writeStarterFile(hits, QStringLiteral("Hits"));
    const qint64 hitsId = addType(8, QStringLiteral("Hits"), QStringLiteral("Color5_Purple"),
                                  QStringLiteral("SquarePoint"), 1, 1, 1, hits);
    addType(9, QStringLiteral("Rock 'n' Roll"), QStringLiteral("Color1_Yellow"), QStringLiteral("Triangle"),
            1, 0, 2, QDir(sync.path()).filePath(QStringLiteral("Rock 'n' Roll.xml")));

    auto* settings = WindowSettings01MarkerTypes::openAt(nullptr, QPoint(80, 60));
    settle();
    const bool settingsSaved =
        save(settings, QDir(folder).filePath(QStringLiteral("marker_type_settings.png")));

    settings->openEditor(hitsId);
    WindowMarkerDetailsPanel* panel = WindowMarkerDetailsPanel::existing();
    settle();
    // The panel pointer is checked first because there may be no editor open; that counts as a
    // failed picture.
    const bool editorSaved =
        panel && save(panel, QDir(folder).filePath(QStringLiteral("marker_type_editor.png")));

    // Checked only after both attempts, so a failure of the first picture does not prevent the
    // second.
    if (!settingsSaved || !editorSaved) {
        std::fprintf(stderr, "could not save the pictures into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("saved marker_type_settings.png and marker_type_editor.png into %s\n", qPrintable(folder));
    return 0;
}
