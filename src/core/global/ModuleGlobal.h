#pragma once

#include "core/global/Enumerations.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

class XmlWritePrefs;
class ExportSettings;

// The application's global module: state every window shares, the palettes,
// the font, the development log, and small helpers.
namespace ModuleGlobal {

// 0xRRGGBB with an alpha byte above, 0 meaning opaque.
using Color = quint32;

// Marker palette, stored by name in MARKER_TYPES.MARKER_TYPE_COLOR.
constexpr Color Color1_Yellow = 0xCFB228;
constexpr Color Color2_Orange = 0xFF7052;
constexpr Color Color3_Red = 0xD52F3F;
constexpr Color Color4_Pink = 0xD52FD5;
constexpr Color Color5_Purple = 0x7540EE;
constexpr Color Color6_Blue = 0x2F61D5;
constexpr Color Color7_Cyan = 0x3FB6DC;
constexpr Color Color8_Green = 0x26D256;

struct PaletteEntry {
    const char* name;
    Color color;
};
// The eight marker colours in palette order.
extern const PaletteEntry kMarkerPalette[8];

// Interface palette.
constexpr Color uiColour1_BlackWindowBackground = 0x000000;
constexpr Color uiColour2_DarkWindowBackground = 0x161616;
constexpr Color uiColour3_LightWindowBackground1 = 0xECECEC;
constexpr Color uiColour4_ButtonSave = 0x325A82;
constexpr Color uiColour5_ButtonCancel = 0x343638;
constexpr Color uiColour6_ButtonDelete = 0xA63B3B;
constexpr Color uiColour11_DarkToolbarBackground = 0x1A1A1A;
constexpr Color uiColour12_DarkSurroundBackground = 0x0B0B0B;
constexpr Color cTextColor = 0xE3E3E3;

// Shared state. "None" for a file is the empty path.
extern Color ui_ColorOfTheDay;
extern QString cFontName;
extern bool AutoBackupChangesToSave;
extern QString AutoBackupFolderItem;
extern ExportSettings* currentExportSettings;
extern QHash<qint64, QString> dKSC_AppDictionary_asciiKey_name;
extern QHash<qint64, qint64> dKSC_LozengeDict_asciiKey_DBIndex;
extern QHash<qint64, Color> dMarkerTypeColor;
extern QHash<qint64, QString> dMarkerTypeShape;
extern QHash<qint64, qint64> dMkrToDrawPixelPosition_ArrayIndex;
extern QHash<QString, qint64> dMkrToDrawPositionInSeconds_ArrayValue;
extern QString fileToLoad;
extern bool ForceDarkModeAlways;
extern bool global_trackEditPressed;
extern QString globalDbFile;
extern double gMasterVolume;
extern qint64 maxWaveformResolutionLength;
extern XmlWritePrefs* mPreferences;
extern bool Window1IsOpen;
extern bool zUpdatesCheckedInThisSession;

// Puts every shared property back to its start value (used at start and by tests).
void resetState();

// The project name: the project file's name without ".vdlop"; empty without a file.
QString globalSaveAsName();

// The development log: only in a development build (stage code 0), to the
// system log and as the new top row of the debug log window.
void log(const QString& text);

// A message in the application's own one-button dialog.
void MessageBoxPro(const QString& text);

// The palette entry of a colour name, whatever its letter case; null for
// any other name.
const PaletteEntry* findPaletteEntry(const QString& name);
// The palette colour of a name; any other name gives Color5_Purple.
Color GetColor(const QString& name);
// Same hue and alpha, saturation and HSV value scaled.
Color Brightness(Color color, double valueFactor, double saturationFactor);

// Opens the track editor to add a new track.
void NewTrack();
// Shows a file in the desktop's file manager.
void ShowInFinder(const QString& filePath);
// The file name cut before its first ".".
QString StripFileExtension(const QString& filePath);

// Where ffmpeg and ffprobe live: "ffmpeg/bin" next to the executable when it
// holds them, else the program found on PATH. Empty when neither has it.
QString MediaToolPath(const QString& toolName);

// Timecode arithmetic. A frame format is 24, 25, 30, or 1000 (milliseconds).
// Every time the program works with lies within plus or minus this many
// seconds (about 31 years): a hand-edited project or sync file may hold any
// double, and beyond this the frame and field arithmetic would overflow.
constexpr double kTimeLimitSeconds = 1.0e9;
// A time brought into that range: NaN gives 0, anything beyond the limit
// (infinities included) the limit of its sign.
double clampTime(double seconds);
double HHMMSSFFToSeconds(qint64 hours, qint64 minutes, qint64 seconds, qint64 frames, qint64 frameFormat);
QString secondsToHHMMSSFF(double seconds, qint64 frameFormat);
// Snaps to the nearest frame of the main window's loaded track.
double RoundToFrame(double seconds);
double RoundToFrame(double seconds, qint64 frameFormat);
// A ruler label: the main window's clock text with a leading "00:" dropped.
QString TimelineTickDisplay(double seconds);

// Character rules for names and labels that end up in the console export.
bool IllegalCharacterKeyDownTest(const QString& keyText);
QString IllegalCharacterCleaner(const QString& text);
// Whether IllegalCharacterCleaner keeps a UTF-16 unit.
bool IllegalCharacterKept(char16_t c);

} // namespace ModuleGlobal
