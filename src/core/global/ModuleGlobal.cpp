/*
 * Holds the program's shared state as plain globals, with helpers for names, colours, logging and
 * finding media tools. Whatever needs a window goes through Services. The debug log, file revealer
 * and track editor opener may be absent, and then that step is skipped, while message boxes always
 * have a receiver.
 */
#include "core/global/ModuleGlobal.h"

#include "core/global/Services.h"
#include "core/global/SystemLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace ModuleGlobal {

const PaletteEntry kMarkerPalette[8] = {
    {"Color1_Yellow", Color1_Yellow}, {"Color2_Orange", Color2_Orange}, {"Color3_Red", Color3_Red},
    {"Color4_Pink", Color4_Pink},     {"Color5_Purple", Color5_Purple}, {"Color6_Blue", Color6_Blue},
    {"Color7_Cyan", Color7_Cyan},     {"Color8_Green", Color8_Green},
};

Color ui_ColorOfTheDay = Color7_Cyan;
QString cFontName = QStringLiteral("Avenir");
bool AutoBackupChangesToSave = true;
QString AutoBackupFolderItem;
ExportSettings* currentExportSettings = nullptr;
QHash<qint64, QString> dKSC_AppDictionary_asciiKey_name;
QHash<qint64, qint64> dKSC_LozengeDict_asciiKey_DBIndex;
QHash<qint64, Color> dMarkerTypeColor;
QHash<qint64, QString> dMarkerTypeShape;
QHash<qint64, qint64> dMkrToDrawPixelPosition_ArrayIndex;
QHash<QString, qint64> dMkrToDrawPositionInSeconds_ArrayValue;
QString fileToLoad;
bool ForceDarkModeAlways = true;
bool global_trackEditPressed = false;
QString globalDbFile;
double gMasterVolume = 128.0;
qint64 maxWaveformResolutionLength = 40000;
XmlWritePrefs* mPreferences = nullptr;
bool Window1IsOpen = false;
bool zUpdatesCheckedInThisSession = false;

// The start values stand both here and in the definitions above, so a change to one must be made
// in the other. The pointers currentExportSettings and mPreferences keep their values.
void resetState() {
    ui_ColorOfTheDay = Color7_Cyan;
    cFontName = QStringLiteral("Avenir");
    AutoBackupChangesToSave = true;
    AutoBackupFolderItem.clear();
    dKSC_AppDictionary_asciiKey_name.clear();
    dKSC_LozengeDict_asciiKey_DBIndex.clear();
    dMarkerTypeColor.clear();
    dMarkerTypeShape.clear();
    dMkrToDrawPixelPosition_ArrayIndex.clear();
    dMkrToDrawPositionInSeconds_ArrayValue.clear();
    fileToLoad.clear();
    ForceDarkModeAlways = true;
    global_trackEditPressed = false;
    globalDbFile.clear();
    gMasterVolume = 128.0;
    maxWaveformResolutionLength = 40000;
    Window1IsOpen = false;
    zUpdatesCheckedInThisSession = false;
}

QString globalSaveAsName() {
    if (globalDbFile.isEmpty())
        return {};
    QString name = QFileInfo(globalDbFile).fileName();
    const int at = name.indexOf(QLatin1String(".vdlop"));
    // 6 is the length of ".vdlop": "Show.vdlop" becomes "Show".
    if (at >= 0)
        name.remove(at, 6);
    return name;
}

void log(const QString& text) {
    if (App().StageCode != 0)
        return;
    SystemLog::info(text);
    // The system log gets the bare text; only the window's row is given a time here.
    if (IDevLog* devLog = Services::devLog())
        devLog->insertTopRow(QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" : ") + text);
}

void MessageBoxPro(const QString& text) { Services::messages().messageBoxPro(text); }

const PaletteEntry* findPaletteEntry(const QString& name) {
    for (const PaletteEntry& entry : kMarkerPalette)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

Color GetColor(const QString& name) {
    const PaletteEntry* entry = findPaletteEntry(name);
    return entry ? entry->color : Color5_Purple;
}

// Converts to hue, saturation and value, scales the last two and converts back. For example
// 0x325A82 (50, 90, 130) with factors 0.5 and 1 has hue 210, keeps saturation 80/130 and halves
// its value to 65/255, which gives (25, 45, 65), or 0x192D41.
Color Brightness(Color color, double valueFactor, double saturationFactor) {
    // HSV on the 0 to 1 scale, done here so the core needs no GUI library.
    const double r = ((color >> 16) & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = (color & 0xFF) / 255.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double delta = maxC - minC;
    double h = 0.0;
    // A grey has no hue and would divide by zero below. It keeps h = 0, and as its saturation is 0
    // too, no saturation factor can tint it.
    if (delta > 0.0) {
        if (maxC == r)
            h = std::fmod((g - b) / delta, 6.0);
        else if (maxC == g)
            h = (b - r) / delta + 2.0;
        else
            h = (r - g) / delta + 4.0;
        h *= 60.0;
        // Happens when red is largest and blue exceeds green: 0xD52F3F gives (47 - 63) / 166 * 60,
        // about -5.8, which becomes 354.2.
        if (h < 0.0)
            h += 360.0;
    }
    // Black has maxC 0, so the test avoids a division by zero.
    const double s = maxC > 0.0 ? delta / maxC : 0.0;
    const double ns = std::clamp(s * saturationFactor, 0.0, 1.0);
    const double nv = std::clamp(maxC * valueFactor, 0.0, 1.0);
    const double c = nv * ns;
    // c is the largest channel's height above the smallest, x the middle one's. The smallest stays
    // 0 below until m lifts all three to the wanted value.
    const double x = c * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
    const double m = nv - c;
    double r1 = 0, g1 = 0, b1 = 0;
    if (h < 60)
        r1 = c, g1 = x;
    else if (h < 120)
        r1 = x, g1 = c;
    else if (h < 180)
        g1 = c, b1 = x;
    else if (h < 240)
        g1 = x, b1 = c;
    else if (h < 300)
        r1 = x, b1 = c;
    else
        r1 = c, b1 = x;
    // Rounding to nearest returns the same colour for factors of 1, where truncating could lose a
    // step. The clamp keeps a tiny overshoot from spilling into the neighbouring byte.
    const auto byte = [](double v) { return static_cast<Color>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return (color & 0xFF000000u) | (byte(r1 + m) << 16) | (byte(g1 + m) << 8) | byte(b1 + m);
}

void NewTrack() {
    // Cleared before the editor opens, so the opener already sees the flag as false; it is cleared
    // even without an opener.
    global_trackEditPressed = false;
    if (ITrackEditorOpener* opener = Services::trackEditorOpener())
        opener->openNewTrackEditor();
}

void ShowInFinder(const QString& filePath) {
    if (IFileRevealer* revealer = Services::fileRevealer())
        revealer->reveal(filePath);
}

// The folder is dropped as well: "/a/Song.v2.wav" gives "Song".
QString StripFileExtension(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString MediaToolPath(const QString& toolName) {
    // applicationDirPath() needs an application object; without one, only PATH is searched.
    if (QCoreApplication::instance()) {
        const QString bundled = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("ffmpeg/bin/") + toolName);
        const QFileInfo info(bundled);
        // A folder of that name, or a file without execute permission, falls through to the PATH
        // search.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(toolName);
}

} // namespace ModuleGlobal
