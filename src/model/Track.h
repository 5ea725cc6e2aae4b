#pragma once

#include "core/global/Enumerations.h"
#include "model/TrackPicture.h"

#include <QString>
#include <QtGlobal>

class QObject;
class RoutedAudioFile;
class RoutedAudioRepair;
class TrackFromFile;
class WaveformPicture;

// One TRACK_LIST row in memory: a plain carrier, filled from its row, changed
// by the windows and written back by ID. It keeps no link to its row between
// the calls. A file is its absolute path; "none" is the empty path.
class Track {
public:
    // ---- stored properties (TRACK_LIST columns) ----
    qint64 dbIndexID = 0;
    QString trackName;
    qint64 sortingNumber = 0;
    qint64 tcFrameRate = 30;
    double tcOffset = 0.0;
    bool tcOverideFrameRate = false;
    qint64 tcOverideFrameRateValue = 0;
    bool tcOverideOffset = false;
    QString tcOverideOffsetValue;
    QString trackFilePrimary;
    double trackFilePrimaryProbeDuration = 0.0;
    QString trackFileSecondary;
    double trackFileSecondaryProbeDuration = 0.0;
    double trackFileSecondaryOffset = 0.0;
    QString trackFileTertiary;
    double trackFileTertiaryProbeDuration = 0.0;
    double trackFileTertiaryOffset = 0.0;
    ModuleGlobal::LTCStripes ltcStripe = ModuleGlobal::LTCStripeNone;
    ModuleGlobal::TrackAudioSettings trackAudioSetting = ModuleGlobal::TrackAudioSettingNativeStereo;
    QString trackAudioStereo;
    QString trackAudioLeftMono;
    QString trackAudioRightMono;
    QString trackAudioLeft;
    QString trackAudioRight;
    TrackPicture trackImagePrimary;
    TrackPicture trackImageSecondary;
    TrackPicture trackImageTertiary;
    // Read from PERSISTANT_USER_POSITION; the track list writes that column.
    double mLastPlayedPosition = 0.0;
    // The folder of this object's routed audio files; never stored.
    QString zMediaStorageFolder;

    // ---- the row ----

    // Fills the object from the row with that ID. False (the object
    // unchanged but for dbIndexID) when there is no such row or the query
    // failed; the query shows its own error.
    bool LoadRecordFromDB(qint64 trackID);
    // Inserts the object as a new row; on success dbIndexID becomes its ID.
    // Sets the unsaved-changes and backup flags whether or not it succeeded.
    bool StoreNewDBRecord();
    // Writes the object over the row dbIndexID. False when there is no such
    // row (nothing is written, no flag set) or on a database error (shown as
    // "DB Error: ..."; the flags are set as after a write).
    bool UpdateDBRecord();

    // A slot's file is set and no file exists there at the moment of the read.
    bool FileIsMissingPrimary() const;
    bool FileIsMissingSecondary() const;
    bool FileIsMissingTertiary() const;

    // ---- routed audio files ----

    // The property that holds the routed file of a setting.
    QString& routedAudioFile(ModuleGlobal::TrackAudioSettings setting);
    const QString& routedAudioFile(ModuleGlobal::TrackAudioSettings setting) const;

    // ---- media processing (ffprobe, ffmpeg) ----
    // The runs are asynchronous: each operation returns a started job whose
    // finished() signal comes later on this thread; the job belongs to the
    // parent given, or to the caller without one. The object itself is
    // never touched by a job: the caller applies the job's result (the jobs'
    // applyTo), so a Track may go away while its job runs.

    // The duration in seconds that ffprobe reports, 0 when the probe failed
    // or reported none. Blocks the calling thread for at most the ffprobe
    // limit (30 s); the asynchronous form is DurationProbe.
    static double GetDuration(const QString& file, QString* errorText = nullptr);
    // Makes a new media folder for this object and sets zMediaStorageFolder.
    // False when the folder cannot be made.
    bool FFMPEG_DestinationSetter();
    // Writes the routed file of a setting from a source file into this
    // object's media folder (made first when it has none).
    RoutedAudioFile* FFMPEG_CreateAudioFiles(const QString& source, ModuleGlobal::TrackAudioSettings setting,
                                            QObject* parent = nullptr);
    // The waveform picture of a media file, or the placeholder of its size.
    static WaveformPicture* FFMPEG_CreateWaveform(const QString& mediaFile, bool placeholder,
                                                  QObject* parent = nullptr);
    static QImage FFMPEG_EmergencyWaveform(int width, int height);
    // Re-creates the routed file of the current setting when it is missing
    // (settings 1 to 4). nullptr when there is nothing to do.
    RoutedAudioRepair* MissingSpecialAudioFixer(QObject* parent = nullptr);

    // ---- creation and edit entry ----

    // Makes a complete new track from a media file and stores it (see
    // TrackFromFile).
    static TrackFromFile* CreateNewtrackFromFile(const QString& file, QObject* parent = nullptr);
    // Pauses the main window's playback and opens the track editor on the
    // main window's current track.
    static void EditTrack();
};
