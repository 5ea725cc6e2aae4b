#pragma once

#include "core/global/Enumerations.h"

#include <QString>

// Every option of the console export. One shared instance lives in
// ModuleGlobal::currentExportSettings: the start window creates it, the
// preferences file fills twelve of its fields, the export window edits it and
// the export writer reads it. A new object holds the defaults.
class ExportSettings {
public:
    // Stored in the preferences file.
    bool VardeloNameAsInfoColumn = true;
    ModuleGlobal::ExportTypes ExportType = ModuleGlobal::ExportTypeSpreadsheet;
    qint64 FirstSequencePoolID = 1;
    qint64 FirstTimecodePoolID = 1;
    ModuleGlobal::ExportTypesVardelos pVardeloExport = ModuleGlobal::SingleExecAllVardelos;
    qint64 pGlobalNegativeOffsetFrames = 0; // latency compensation in whole frames
    bool PrefixCueName = false;
    ModuleGlobal::ExportTimecodes pTimecodeExport = ModuleGlobal::ExportTimecodePerTrack;
    ModuleGlobal::ExportTypesTracks pTrackExport = ModuleGlobal::ExportTracksSingleExec;
    bool SetCueAppearance = false;
    bool SetPoolAppearance = false;
    bool UseTimecodePool = true;

    // Working fields of the export window and the export run; never stored.
    bool ErrorsExist = false;
    QString tcExportFrameRate; // "<rate> FPS" of the timecode object being built, or empty
    QString TimecodeName = QStringLiteral("TC Vardelos");
};
