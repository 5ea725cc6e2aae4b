#pragma once

#include <QtGlobal>

// Values shared between windows and stored in project files and the
// preferences file by their bare numbers: never renumber a member.
namespace ModuleGlobal {

enum TransportControls : qint64 {
    TransportControlPlay = 0,
    TransportControlPause = 1,
    TransportControlSkipToEnd = 2,
    TransportControlSkipToStart = 3,
    TransportControlSkipBackwards1 = 4,
    TransportControlSkipForwards1 = 5,
    TransportControlSkipBackwards2 = 6,
    TransportControlSkipForwards2 = 7,
    TransportControlSkipBackwards3 = 8,
    TransportControlSkipForwards3 = 9,
    TransportControlPlaybackEnded = 10,
    TransportControlSkipToStartAndPlay = 11,
};

enum TrackAudioSettings : qint64 {
    TrackAudioSettingNativeStereo = 0,
    TrackAudioSettingLeftMono = 1,
    TrackAudioSettingRightMono = 2,
    TrackAudioSettingLeftSolo = 3,
    TrackAudioSettingRightSolo = 4,
};

enum LTCStripes : qint64 {
    LTCStripeNone = 0,
    LTCStripeIsRight = 1,
    LTCStripeIsLeft = 2,
};

enum ExportTypes : qint64 {
    ExportTypeSpreadsheet = 0,
    ExportTypeGrandMA2 = 1,
    ExportTypeGrandMA3 = 2,
};

enum ExportTypesVardelos : qint64 {
    SingleExecAllVardelos = 0,
    ExecPerVardelo = 1,
};

enum ExportTimecodes : qint64 {
    ExportTimecodeTrigTimeOnly = 0,
    ExportTimecodeMergeTracks = 1,
    ExportTimecodePerTrack = 2,
};

enum ExportTypesTracks : qint64 {
    ExportTracksSingleExec = 0,
    ExportTracksExecPerTrack = 1,
    ExportTracksSinglePage = 2,
    ExportTracksPagePerTrack = 3,
};

// Declared for the shortcut record and the entry popup; no member is in use.
enum KBShortcuts : qint64 {
    KBShortcutNone = 0,
};

enum PopupEntryTypes : qint64 {
    PopupEntryTypeNone = 0,
};

// Highest member of each enumeration that the preferences file stores, for
// the reader's range check.
constexpr qint64 kExportTypesMax = ExportTypeGrandMA3;
constexpr qint64 kExportTypesVardelosMax = ExecPerVardelo;
constexpr qint64 kExportTimecodesMax = ExportTimecodePerTrack;
constexpr qint64 kExportTypesTracksMax = ExportTracksPagePerTrack;

} // namespace ModuleGlobal
