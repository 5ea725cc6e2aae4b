// Opens the export window over a small project (three tracks, five marker
// types, one marker type per sequence, a page per track, two doubled pages)
// and writes a picture of it.
#include "controls/Appearance.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/window/WindowExportMaster.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The exec number is a QVariant and is stored as given, so a caller can also pass an empty one for
// NULL.
void addType(qint64 sorting, const char* name, const char* colour, const char* shape, QVariant exec,
             const char* style, qint64 fix, qint64 enabled) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), QString::fromLatin1(name));
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), QString::fromLatin1(colour));
    row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"), QString::fromLatin1(shape));
    row.setColumn(QStringLiteral("MARKER_TYPE_EXPORT_EXEC_ID"), exec);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE"), QString::fromLatin1(style));
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EXPORT_FIX"), fix);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EXPORT_ENABLE"), enabled);
    ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row);
}

void addTrack(qint64 sorting, const char* name, qint64 page, qint64 exec, qint64 exported) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("TRACK_NAME"), QString::fromLatin1(name));
    row.setIntegerColumn(QStringLiteral("TRACK_EXPORT_PAGE"), page);
    row.setIntegerColumn(QStringLiteral("TRACK_EXPORT_EXEC_ID"), exec);
    row.setIntegerColumn(QStringLiteral("TRACK_EXPORT"), exported);
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_window_screenshot <picture.png>\n");
        return 2;
    }
    // Nothing of the user's own preferences is read or written.
    QTemporaryDir home;
    // Set before QApplication exists, so that no path is worked out from the real home first. The
    // temporary folder is declared before the application and deletes itself when main returns.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt prefers XDG_DATA_HOME to the default below HOME, so a value inherited from the user's
    // session would otherwise still win.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    QApplication app(argc, argv);
    applyApplicationAppearance(app);
    // Resolved now, so a relative name keeps referring to the folder the program was started in.
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    // The order matters: the tables must exist before rows are added, and the rows and global
    // settings are in place before the window is built.
    ModuleDatabase::dba_InitDB();
    ModuleDatabase::dbaCreateTables();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::currentExportSettings = new ExportSettings();
    ModuleGlobal::ui_ColorOfTheDay = ModuleGlobal::Color7_Cyan;
    ExportSettings& s = *ModuleGlobal::currentExportSettings;
    s.pVardeloExport = ModuleGlobal::ExecPerVardelo;
    s.pTrackExport = ModuleGlobal::ExportTracksPagePerTrack;
    s.SetCueAppearance = true;
    s.FirstSequencePoolID = 101;
    s.FirstTimecodePoolID = 5;
    s.pGlobalNegativeOffsetFrames = 2;

    addType(1, "Intro Hits", "Color1_Yellow", "Circle", 1, "Goto", 0, 1);
    addType(2, "Strobes", "Color3_Red", "Triangle", 2, "Temp", 1, 1);
    addType(3, "Blackouts", "Color6_Blue", "Square", 3, "Go", 0, 1);
    addType(4, "Lasers", "Color8_Green", "SquarePoint", 4, "Temp", 0, 1);
    // The one type that is not enabled, so the picture also shows such a row.
    addType(5, "Spare", "Color5_Purple", "Circle", 0, "Goto", 0, 0);
    addTrack(1, "Opening", 1, 1, 1);
    // Shares page 2 with the next track; these are the two doubled pages.
    addTrack(2, "Verse Medley", 2, 1, 1);
    addTrack(3, "Finale", 2, 1, 1);
    // Stored but not marked for export, hence three tracks in the project but four rows.
    addTrack(4, "Encore (not exported)", 4, 1, 0);

    // Stays 1, the failure code, unless the picture has been saved.
    int result = 1;
    WindowExportMaster window;
    window.show();
    // Fires inside app.exec(), leaving the window 1.5 seconds to lay out and paint. Capturing by
    // reference works because main stays in exec until then.
    QTimer::singleShot(1500, &app, [&] {
        // QPixmap::save does not create missing folders.
        QDir().mkpath(QFileInfo(picture).absolutePath());
        const QPixmap shot = window.grab();
        // At least the nominal size rather than exactly it, since on a screen with a pixel ratio
        // of 2 the grab is twice as large. The size is tested first, so a picture that is too
        // small is not written.
        if (shot.width() >= WindowExportMaster::kWidth && shot.height() >= WindowExportMaster::kHeight &&
            shot.save(picture, "PNG"))
            result = 0;
        else
            std::fprintf(stderr, "the export window could not be captured\n");
        // Reached on success and on failure, so a failed capture does not leave the program
        // running.
        app.quit();
    });
    app.exec();
    return result;
}
