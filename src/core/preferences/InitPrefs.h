#pragma once

namespace ModuleGlobal {

// Builds a fresh ModuleGlobal::mPreferences with its defaults and reads the
// preferences file into it and into ModuleGlobal::currentExportSettings
// (created with its defaults when there is none yet). Without a file, one
// with the defaults is written. A file that cannot be read whole is reported,
// kept beside the original as "VardelosPrefs.xml.damaged", and read as far as
// it goes. Returns false when the file could not be read whole or written.
bool InitPrefs();

} // namespace ModuleGlobal
