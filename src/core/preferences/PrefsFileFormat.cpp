/*
 * Describes the stored settings as two tables, each row pairing an attribute name with a pointer
 * to the member that holds the value and with the way its text is read. A pointer to member names
 * a field but no object, so whoever walks a table supplies the object. Small helpers build the
 * export rows and fill just the pointers that fit the row's kind. Both tables are built at the
 * first call and shared by later ones.
 */
#include "core/preferences/PrefsFileFormat.h"

namespace PrefsFileFormat {

// The reader picks its branch by the member's type and looks at the rule only to tell True from
// NotFalse, so the two must agree in each row. Limits apply to the parsed number before a qint64
// field drops its fraction: an interval of 1200 becomes 900, a backup count of 0 becomes 1. A row
// without limits is not clamped.
const QList<PreferenceAttribute>& preferenceAttributes() {
    using P = XmlWritePrefs;
    // The ranges: the interval up to the longest its option button offers (0, no timed backup,
    // is what the program stores itself when the backup folder is missing), the backup count as
    // its option button offers it, the volume as its slider, the fade time and the skips as
    // their two-digit fields, the row height between "Single" and "Double". The frame rate is a
    // choice the reader checks.
    static const QList<PreferenceAttribute> all = {
        {QLatin1StringView{"pAutoBackupIsRunning"}, Rule::True, &P::pAutoBackupIsRunning},
        {QLatin1StringView{"pAutoBackupIntervalSeconds"}, Rule::Number, &P::pAutoBackupIntervalSeconds, 0, 900},
        {QLatin1StringView{"pAutoBackupLocation"}, Rule::Text, &P::pAutoBackupLocation},
        {QLatin1StringView{"pAutobackupLocationShellPath"}, Rule::Text, &P::pAutobackupLocationShellPath},
        {QLatin1StringView{"pAutoBackupNumber"}, Rule::Number, &P::pAutoBackupNumber, 1, 10},
        {QLatin1StringView{"pAutoScrollCuelist"}, Rule::True, &P::pAutoScrollCuelist},
        {QLatin1StringView{"pClockColorChange"}, Rule::True, &P::pClockColorChange},
        {QLatin1StringView{"pLabelMarkersAtCreation"}, Rule::True, &P::pLabelMarkersAtCreation},
        {QLatin1StringView{"pShowOffset"}, Rule::True, &P::pShowOffset},
        {QLatin1StringView{"pTrackNumbering"}, Rule::Text, &P::pTrackNumbering},
        {QLatin1StringView{"pUseFadeTimesForMarkers"}, Rule::True, &P::pUseFadeTimesForMarkers},
        {QLatin1StringView{"pUseFadeTimeDefault"}, Rule::Number, &P::pUseFadeTimeDefault, 0, 99.9},
        {QLatin1StringView{"pMasterVolume"}, Rule::Number, &P::pMasterVolume, 0, 255},
        {QLatin1StringView{"pCheckForUpdatesAutomatically"}, Rule::True, &P::pCheckForUpdatesAutomatically},
        {QLatin1StringView{"pTrackDefaultFrameRate"}, Rule::Number, &P::pTrackDefaultFrameRate},
        {QLatin1StringView{"pSkipFrames1"}, Rule::Number, &P::pSkipFrames1, 0, 99},
        {QLatin1StringView{"pSkipSeconds1"}, Rule::Number, &P::pSkipSeconds1, 0, 99},
        {QLatin1StringView{"pSkipFrames2"}, Rule::Number, &P::pSkipFrames2, 0, 99},
        {QLatin1StringView{"pSkipSeconds2"}, Rule::Number, &P::pSkipSeconds2, 0, 99},
        {QLatin1StringView{"pSkipFrames3"}, Rule::Number, &P::pSkipFrames3, 0, 99},
        {QLatin1StringView{"pSkipSeconds3"}, Rule::Number, &P::pSkipSeconds3, 0, 99},
        {QLatin1StringView{"pPausePlaybackForLabelEntry"}, Rule::NotFalse, &P::pPausePlaybackForLabelEntry},
        {QLatin1StringView{"pExpandTimeline"}, Rule::NotFalse, &P::pExpandTimeline},
        {QLatin1StringView{"pSkipToStartOnTrackChange"}, Rule::NotFalse, &P::pSkipToStartOnTrackChange},
        {QLatin1StringView{"pRowHeight"}, Rule::Number, &P::pRowHeight, 20, 30},
    };
    return all;
}

namespace {

// The field is a template argument, so each enumeration field gets a function of its own with one
// common signature, which a plain function pointer can hold.
template <typename Enum, Enum ExportSettings::*Field> qint64 getEnum(const ExportSettings& s) {
    return static_cast<qint64>(s.*Field);
}

// The cast checks nothing: the caller must first make sure that value lies between 0 and the row's
// maxMember.
template <typename Enum, Enum ExportSettings::*Field> void setEnum(ExportSettings& s, qint64 value) {
    s.*Field = static_cast<Enum>(value);
}

// Only boolField is set here; the other pointers stay null, so kind must be tested before one of
// them is used.
ExportAttribute boolean(const char* name, bool ExportSettings::*field) {
    ExportAttribute a{QLatin1StringView{name}, ExportAttribute::Boolean};
    a.boolField = field;
    return a;
}

ExportAttribute integer(const char* name, qint64 ExportSettings::*field) {
    ExportAttribute a{QLatin1StringView{name}, ExportAttribute::Integer};
    a.intField = field;
    return a;
}

template <typename Enum, Enum ExportSettings::*Field>
ExportAttribute member(const char* name, qint64 maxMember) {
    // The highest member travels with the row because the accessors deal in qint64 and know no
    // bounds.
    ExportAttribute a{QLatin1StringView{name}, ExportAttribute::Member};
    a.maxMember = maxMember;
    a.getMember = &getEnum<Enum, Field>;
    a.setMember = &setEnum<Enum, Field>;
    return a;
}

} // namespace

const QList<ExportAttribute>& exportAttributes() {
    using E = ExportSettings;
    using namespace ModuleGlobal;
    // The reader visits just the fields listed here; a new stored option needs a row, and its
    // helper must match the field's type.
    static const QList<ExportAttribute> all = {
        boolean("VardeloNameAsInfoColumn", &E::VardeloNameAsInfoColumn),
        member<ExportTypes, &E::ExportType>("ExportType", kExportTypesMax),
        integer("FirstSequencePoolID", &E::FirstSequencePoolID),
        integer("FirstTimecodePoolID", &E::FirstTimecodePoolID),
        member<ExportTypesVardelos, &E::pVardeloExport>("pVardeloExport", kExportTypesVardelosMax),
        boolean("PrefixCueName", &E::PrefixCueName),
        member<ExportTimecodes, &E::pTimecodeExport>("pTimecodeExport", kExportTimecodesMax),
        member<ExportTypesTracks, &E::pTrackExport>("pTrackExport", kExportTypesTracksMax),
        boolean("SetCueAppearance", &E::SetCueAppearance),
        boolean("SetPoolAppearance", &E::SetPoolAppearance),
        boolean("UseTimecodePool", &E::UseTimecodePool),
        integer("pGlobalNegativeOffsetFrames", &E::pGlobalNegativeOffsetFrames),
    };
    return all;
}

} // namespace PrefsFileFormat
