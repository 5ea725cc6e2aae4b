#pragma once

#include <QString>
#include <QStringList>

class QDateTime;
class QXmlStreamWriter;

// Every fixed text of the console export in one place: file and folder
// names, the plug-in's fixed Lua lines, the timecode XML's names and the
// messages of a run. The command-line templates are built in
// XmlWriteTimecode from the words given here.
namespace ConsoleFormat {

// The console's folder tree and the two files of the plug-in.
inline constexpr auto kConsoleFolder = "gma2";
inline constexpr auto kOtherConsoleFolder = "dot2";
inline constexpr auto kPluginsFolder = "plugins";
inline constexpr auto kDescriptorFileName = "vardelos.xml";
inline constexpr auto kLuaFileName = "Vardelos_PLUGIN.lua";

// The folder dialog.
inline constexpr auto kDestinationDialogTitle = "Export to GrandMA2";
inline constexpr auto kDestinationDialogAccept = "Export";

// Messages of a run.
inline constexpr auto kNoMarkersMessage =
    "There were no Vardelos to export using the current settings. Objects will be empty.";
// Followed by the end of line and kImportCommandLine.
inline constexpr auto kImportHint = "Commandline to import the plugin is";
inline constexpr auto kImportCommandLine = "'Import vardelos At Plugin X'";
inline constexpr auto kExportFailedPrefix = "Export failed: ";

// The end of line after the header and after every body line of the Lua file.
inline constexpr auto kEndOfLine = "\n";

// Lines that the export run writes into the plug-in's body itself.
// Two hyphens and 34 times an asterisk and a blank: 70 characters.
QString separatorLine();
inline constexpr auto kSelectDriveLine = "CMD('SelectDrive1');";
inline constexpr auto kPauseLine = "gma.sleep(0.5);";
inline constexpr auto kTimecodeSectionTitle = "--TIMECODE IMPORTING";
// The console file and import name of a timecode object: prefix + pool number.
inline constexpr auto kTimecodeObjectNamePrefix = "Vardelos TC Object ";
// The console folder the timecode XML files pass through.
inline constexpr auto kImportExportFolder = "importexport/";

// The Lua file: the fixed header (lines joined by line feeds, without a
// final end of line), the function's closing line and the chunk's return.
QString luaFileHeader();
inline constexpr auto kLuaFunctionEnd = "end";
inline constexpr auto kLuaReturnLine = "return vardelosimporter;";

// The plug-in descriptor and the timecode XML share the MA root.
inline constexpr auto kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr auto kMaNamespace = "http://schemas.malighting.de/grandma2/xml/MA";
inline constexpr auto kMaSchemaLocation =
    "http://schemas.malighting.de/grandma2/xml/MA http://schemas.malighting.de/grandma2/xml/3.3.1/MA.xsd";
inline constexpr auto kMajorVersion = "3";
inline constexpr auto kMinorVersion = "8";
inline constexpr auto kStreamVersion = "0";
inline constexpr auto kShowFile = "Vardelos";
inline constexpr auto kPluginNamePrefix = "Vardelos ";

// Opens the MA root element with its namespaces and versions and writes the
// "Info" element stamped with `infoTime`; the caller writes the content and
// closes the root.
void writeMaRootStart(QXmlStreamWriter& xml, const QDateTime& infoTime);

// The date-time texts of the export: "yyyy-MM-dd HH:mm:ss" in names and
// sequence labels, with a "T" in place of the blank in XML datetime attributes.
inline constexpr auto kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
inline constexpr auto kXmlDateTimeFormat = "yyyy-MM-ddTHH:mm:ss";

} // namespace ConsoleFormat
