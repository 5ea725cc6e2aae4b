#pragma once

#include <QtGlobal>

namespace ModuleGlobal {

// Builds a fresh ModuleGlobal::mPreferences with its defaults and reads the
// preferences file into it and into ModuleGlobal::currentExportSettings
// (created with its defaults when there is none yet). Without a file, one
// with the defaults is written. A file that cannot be read whole is reported,
// kept beside the original as "VardelosPrefs.xml.damaged", and read as far as
// it goes. A file that is not a regular file, is larger than
// kLargestPreferencesFile or beyond XmlInputScan::kPreferencesFile (a
// document type declaration, too many attributes, too long a text) is
// reported, moved aside under that name and not read: the settings keep
// their defaults. Returns false when the file could not be read whole or
// written.
bool InitPrefs();

// The largest preferences file read (1 MB); a file the program writes is a
// few kilobytes.
inline constexpr long long kLargestPreferencesFile = 1024 * 1024;

} // namespace ModuleGlobal
