/*
 * Moves one TRACK_LIST row between the database and memory, and starts the media jobs that probe,
 * convert and draw the track's files. Loading and a successful insert set dbIndexID, and the
 * update writes by it, so a track has to be loaded or stored before it can be updated. The job
 * methods create a job, start it and hand it back to the caller. Those that write routed audio
 * first make a working folder when zMediaStorageFolder is still empty, because the job writes into
 * it.
 */
#include "model/Track.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "model/LoadedTrackView.h"
#include "model/MediaFile.h"
#include "model/MediaTools.h"
#include "model/RoutedAudioFile.h"
#include "model/RoutedAudioRepair.h"
#include "model/RowUpdate.h"
#include "model/ToolRun.h"
#include "model/TrackFromFile.h"
#include "model/WaveformPicture.h"
#include "model/WorkingFolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <cmath>

namespace {

// Used by the load and the insert. UpdateDBRecord spells the table name in its own statement text,
// so a rename has to touch both.
const QString kTable = QStringLiteral("TRACK_LIST");

// Flags are stored as integers and only exactly 1 reads as true.
bool isExactlyOne(const QVariant& v) { return v.isValid() && !v.isNull() && DbValue::toDouble(v) == 1.0; }

// The file's modification date and time as locale text; empty when the file
// is not there to ask.
QString modificationText(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // The text depends on the locale settings of the machine, so it suits display and not sorting
    // or comparing across machines.
    return QLocale::system().toString(info.lastModified(), QLocale::ShortFormat);
}

// A zero-length blob (not NULL) stands for "no picture" in an update.
QByteArray pictureBlob(const TrackPicture& picture) {
    const QByteArray png = picture.pngBytes();
    // A default-constructed QByteArray is null, while this one is empty but not null.
    // LoadRecordFromDB skips empty blobs, so the picture is absent after the next load.
    return png.isEmpty() ? QByteArray("", 0) : png;
}

using RowUpdate::markChanged;

// Pairs a column with the setting whose routed file it stores. routedAudioFile() turns the setting
// into the member, so load, insert and update can each walk the table in one loop.
struct AudioColumn {
    const char* column;
    ModuleGlobal::TrackAudioSettings setting;
};
// The derived-audio columns in the order the row operations take them.
constexpr AudioColumn kAudioColumns[] = {
    {"TRACK_AUDIO_PRIMARY_LEFT", ModuleGlobal::TrackAudioSettingLeftSolo},
    {"TRACK_AUDIO_PRIMARY_RIGHT", ModuleGlobal::TrackAudioSettingRightSolo},
    {"TRACK_AUDIO_PRIMARY_LEFT_MONO", ModuleGlobal::TrackAudioSettingLeftMono},
    {"TRACK_AUDIO_PRIMARY_RIGHT_MONO", ModuleGlobal::TrackAudioSettingRightMono},
    {"TRACK_AUDIO_PRIMARY_STEREO", ModuleGlobal::TrackAudioSettingNativeStereo},
};

} // namespace

// ---- the row ----

bool Track::LoadRecordFromDB(qint64 trackID) {
    // Set before the lookup, so after a failed load the object already carries the requested ID
    // and an update would aim at that row.
    dbIndexID = trackID;
    const std::optional<DatabaseRow> found =
        ModuleDatabase::dbaReturnSingleRow(kTable, QString(), QStringLiteral("ID"), QVariant(trackID));
    if (!found) {
        SystemLog::warning(QStringLiteral("No track with ID ") + QString::number(trackID));
        return false;
    }
    // Refers into found, and the lambdas below capture it by reference, so they are usable only
    // within this call.
    const DatabaseRow& row = *found;
    // A hand-edited row may hold any double: every time is brought into the
    // program's time range as it is read.
    const auto timeColumn = [&row](const QString& column) {
        return ModuleGlobal::clampTime(row.doubleColumn(column));
    };

    // The plain columns are assigned whatever they hold, while file paths, routed paths and
    // pictures further down keep the object's value when their column is empty. A load therefore
    // mirrors the row exactly only on a fresh Track.
    trackName = row.stringColumn(QStringLiteral("TRACK_NAME"));
    tcFrameRate = row.intColumn(QStringLiteral("TRACK_FRAME_RATE"));
    tcOffset = timeColumn(QStringLiteral("TRACK_OFFSET"));
    // Seventeen significant digits identify a double exactly, so the log shows the loaded offset
    // without rounding.
    ModuleGlobal::log(QStringLiteral("tcOffsetLoadedFromDB = ") + QString::number(tcOffset, 'g', 17));

    // An override's value is read whether or not its flag is set, so switching an override off
    // does not lose the value behind it.
    tcOverideFrameRate = isExactlyOne(row.column(QStringLiteral("TRACK_OVERIDE_FRAME_RATE")));
    tcOverideFrameRateValue = row.intColumn(QStringLiteral("TRACK_OVERIDE_FRAME_RATE_VALUE"));
    tcOverideOffset = isExactlyOne(row.column(QStringLiteral("TRACK_OVERIDE_OFFSET")));
    tcOverideOffsetValue = row.stringColumn(QStringLiteral("TRACK_OVERIDE_OFFSET_VALUE"));

    // A slot's duration is read only with its file.
    const auto readSlot = [&row, &timeColumn](const char* pathColumn, const char* durationColumn, QString& file,
                                 double& duration) {
        const QString path = row.stringColumn(QLatin1String(pathColumn));
        if (path.isEmpty())
            return;
        file = path;
        duration = timeColumn(QLatin1String(durationColumn));
    };
    readSlot("TRACK_FILEPATH_PRIMARY", "TRACK_FILEPATH_PRIMARY_PROBE_DURATION", trackFilePrimary,
             trackFilePrimaryProbeDuration);
    readSlot("TRACK_FILEPATH_SECONDARY", "TRACK_FILEPATH_SECONDARY_PROBE_DURATION", trackFileSecondary,
             trackFileSecondaryProbeDuration);
    readSlot("TRACK_FILEPATH_TERTIARY", "TRACK_FILEPATH_TERTIARY_PROBE_DURATION", trackFileTertiary,
             trackFileTertiaryProbeDuration);
    // Read outside readSlot, so an offset is taken even when its slot has no file. UpdateDBRecord
    // writes 0.0 for such a slot.
    trackFileSecondaryOffset = timeColumn(QStringLiteral("TRACK_FILE_SECONDARY_OFFSET"));
    trackFileTertiaryOffset = timeColumn(QStringLiteral("TRACK_FILE_TERTIARY_OFFSET"));

    // Enumerations: a value outside the members leaves the property as it was.
    const double ltc = row.doubleColumn(QStringLiteral("LTC_STRIPE"));
    // Compared as doubles before the cast: 2.0 becomes the member with value 2, while 1.5 or 7
    // matches nothing and ltcStripe stays as it is.
    if (ltc == 0.0 || ltc == 1.0 || ltc == 2.0)
        ltcStripe = static_cast<ModuleGlobal::LTCStripes>(static_cast<qint64>(ltc));
    const double setting = row.doubleColumn(QStringLiteral("TRACK_AUDIO_SETTING"));
    // The floor test rejects fractions that the cast would cut off. For 2.7 the floor is 2.0, the
    // comparison fails and the setting is kept; without the test the cast would turn it into 2,
    // which could pass as a valid setting.
    if (setting == std::floor(setting) && MediaTools::isValidSetting(static_cast<qint64>(setting))) {
        trackAudioSetting = static_cast<ModuleGlobal::TrackAudioSettings>(static_cast<qint64>(setting));
        ModuleGlobal::log(MediaTools::settingLogName(trackAudioSetting));
    }

    for (const AudioColumn& a : kAudioColumns) {
        const QString path = row.stringColumn(QLatin1String(a.column));
        if (!path.isEmpty()) {
            // The accessor returns a reference to the member, so this writes straight into the
            // property, for example trackAudioLeft for TrackAudioSettingLeftSolo.
            routedAudioFile(a.setting) = path;
            // The project uses the working folder its routed files are in,
            // made by this program or not: no other program's quit may
            // delete it while this one runs.
            WorkingFolderLock::use(QFileInfo(path).absolutePath(), MediaTools::applicationFolder());
        }
    }

    sortingNumber = row.intColumn(QStringLiteral("SORTING_NUMBER"));
    // Neither StoreNewDBRecord nor UpdateDBRecord writes this column, so saving a track cannot put
    // this possibly older copy over the stored position.
    mLastPlayedPosition = timeColumn(QStringLiteral("PERSISTANT_USER_POSITION"));

    const auto readPicture = [&row](const char* column, TrackPicture& picture) {
        // An empty blob is what an update writes for a track without a picture, so it is passed
        // over here and never given to the PNG reader.
        const QByteArray blob = row.blobColumn(QLatin1String(column));
        if (!blob.isEmpty())
            picture = TrackPicture::fromPng(blob);
    };
    readPicture("TRACK_IMAGE_PRIMARY", trackImagePrimary);
    readPicture("TRACK_IMAGE_SECONDARY", trackImageSecondary);
    readPicture("TRACK_IMAGE_TERTIARY", trackImageTertiary);
    return true;
}

// Builds the row from what the object has and leaves out the columns of empty files, absent
// pictures and empty routed paths. UpdateDBRecord has to write empty values for files and pictures
// instead, because an earlier save may have filled those columns.
bool Track::StoreNewDBRecord() {
    DatabaseRow row;
    row.setTextColumn(QStringLiteral("TRACK_NAME"), trackName);
    row.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), tcFrameRate);
    row.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), tcOffset);
    row.setIntegerColumn(QStringLiteral("TRACK_OVERIDE_FRAME_RATE"), tcOverideFrameRate ? 1 : 0);
    row.setIntegerColumn(QStringLiteral("TRACK_OVERIDE_FRAME_RATE_VALUE"), tcOverideFrameRateValue);
    row.setIntegerColumn(QStringLiteral("TRACK_OVERIDE_OFFSET"), tcOverideOffset ? 1 : 0);
    row.setTextColumn(QStringLiteral("TRACK_OVERIDE_OFFSET_VALUE"), tcOverideOffsetValue);

    // This array and the two column arrays run in parallel: index i has to mean the same slot in
    // all three, so a reordering must change them together.
    const QString* const files[] = {&trackFilePrimary, &trackFileSecondary, &trackFileTertiary};
    static const char* const pathColumns[] = {"TRACK_FILEPATH_PRIMARY", "TRACK_FILEPATH_SECONDARY",
                                              "TRACK_FILEPATH_TERTIARY"};
    static const char* const dateColumns[] = {"TRACK_FILE_PRIMARY_MODIFICATION_DATETIME",
                                              "TRACK_FILE_SECONDARY_MODIFICATION_DATETIME",
                                              "TRACK_FILE_TERTIARY_MODIFICATION_DATETIME"};
    for (int i = 0; i < 3; ++i)
        if (!files[i]->isEmpty())
            row.setTextColumn(QLatin1String(pathColumns[i]), *files[i]);
    // A file that is set but not on disk still gets its path stored, together with an empty date,
    // because modificationText() returns an empty string for it.
    for (int i = 0; i < 3; ++i)
        if (!files[i]->isEmpty())
            row.setTextColumn(QLatin1String(dateColumns[i]), modificationText(*files[i]));
    // Durations and offsets are stored for empty slots too, with whatever the members hold, which
    // is 0.0 unless something set them.
    row.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), trackFilePrimaryProbeDuration);
    row.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_SECONDARY_PROBE_DURATION"), trackFileSecondaryProbeDuration);
    row.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_TERTIARY_PROBE_DURATION"), trackFileTertiaryProbeDuration);
    row.setDoubleColumn(QStringLiteral("TRACK_FILE_SECONDARY_OFFSET"), trackFileSecondaryOffset);
    row.setDoubleColumn(QStringLiteral("TRACK_FILE_TERTIARY_OFFSET"), trackFileTertiaryOffset);
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sortingNumber);
    if (trackImagePrimary.exists())
        row.setBlobColumn(QStringLiteral("TRACK_IMAGE_PRIMARY"), trackImagePrimary.pngBytes());
    if (trackImageSecondary.exists())
        row.setBlobColumn(QStringLiteral("TRACK_IMAGE_SECONDARY"), trackImageSecondary.pngBytes());
    if (trackImageTertiary.exists())
        row.setBlobColumn(QStringLiteral("TRACK_IMAGE_TERTIARY"), trackImageTertiary.pngBytes());
    // Routed paths are stored only beside a primary file, even when the members hold some.
    if (!trackFilePrimary.isEmpty())
        for (const AudioColumn& a : kAudioColumns)
            if (!routedAudioFile(a.setting).isEmpty())
                row.setTextColumn(QLatin1String(a.column), routedAudioFile(a.setting));
    // Both enumerations are stored by their integer value, so renumbering the members would change
    // the meaning of existing rows.
    row.setIntegerColumn(QStringLiteral("LTC_STRIPE"), ltcStripe);
    row.setIntegerColumn(QStringLiteral("TRACK_AUDIO_SETTING"), trackAudioSetting);

    const bool added = ModuleDatabase::dbaAddRow(kTable, row);
    if (added) {
        // SQLite keeps this ID for the latest insert on the connection, so another insert placed
        // before this line would give the wrong one. When the insert fails, dbIndexID keeps its
        // earlier value.
        dbIndexID = ModuleDatabase::myDB()->lastInsertRowId();
        ModuleGlobal::log(QStringLiteral("DB Row Added to TRACK_LIST at IndexID ") + QString::number(dbIndexID));
    }
    markChanged();
    return added;
}

// Collects the assignments and their values in two lists, joins them into one UPDATE and lets
// RowUpdate::byId run it. Only column names go into the statement text; values travel separately
// for the placeholders, so a track name with a quote in it cannot break the statement.
bool Track::UpdateDBRecord() {
    QStringList columns;
    QVariantList values;
    const auto set = [&](const QString& column, const QVariant& value) {
        // Both lists grow together, so the nth placeholder meets the nth value. The first two
        // calls give "TRACK_NAME = ?" and "TRACK_FRAME_RATE = ?", matched by trackName and
        // tcFrameRate.
        columns << column + QStringLiteral(" = ?");
        values << value;
    };
    set(QStringLiteral("TRACK_NAME"), trackName);
    set(QStringLiteral("TRACK_FRAME_RATE"), tcFrameRate);
    set(QStringLiteral("TRACK_OFFSET"), tcOffset);
    set(QStringLiteral("TRACK_OVERIDE_FRAME_RATE"), qint64(tcOverideFrameRate ? 1 : 0));
    set(QStringLiteral("TRACK_OVERIDE_FRAME_RATE_VALUE"), tcOverideFrameRateValue);
    set(QStringLiteral("TRACK_OVERIDE_OFFSET"), qint64(tcOverideOffset ? 1 : 0));
    set(QStringLiteral("TRACK_OVERIDE_OFFSET_value"), tcOverideOffsetValue);
    set(QStringLiteral("LTC_STRIPE"), qint64(ltcStripe));
    set(QStringLiteral("TRACK_AUDIO_SETTING"), qint64(trackAudioSetting));

    // The primary slot does not go through otherSlot because that also writes an offset column,
    // and a primary file has no offset property. The clearing branch uses QString(""), which is
    // empty but not null, unlike QString().
    if (!trackFilePrimary.isEmpty()) {
        set(QStringLiteral("TRACK_FILEPATH_PRIMARY"), trackFilePrimary);
        set(QStringLiteral("TRACK_FILE_PRIMARY_MODIFICATION_DATETIME"), modificationText(trackFilePrimary));
        set(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), trackFilePrimaryProbeDuration);
    } else {
        set(QStringLiteral("TRACK_FILEPATH_PRIMARY"), QString(""));
        set(QStringLiteral("TRACK_FILE_PRIMARY_MODIFICATION_DATETIME"), QString(""));
        set(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), 0.0);
    }
    // A removed secondary or tertiary file empties its whole group, offset included.
    const auto otherSlot = [&](const QString& slot, const QString& file, double offset, double duration) {
        // One test decides all four columns, whose names are built from the slot: SECONDARY gives
        // TRACK_FILEPATH_SECONDARY, TRACK_FILE_SECONDARY_OFFSET and so on. Only the row is zeroed;
        // the object's own offset and duration members stay as they are.
        const bool has = !file.isEmpty();
        set(QStringLiteral("TRACK_FILEPATH_") + slot, has ? file : QString(""));
        set(QStringLiteral("TRACK_FILE_") + slot + QStringLiteral("_MODIFICATION_DATETIME"),
            has ? modificationText(file) : QString(""));
        set(QStringLiteral("TRACK_FILE_") + slot + QStringLiteral("_OFFSET"), has ? offset : 0.0);
        set(QStringLiteral("TRACK_FILEPATH_") + slot + QStringLiteral("_PROBE_DURATION"), has ? duration : 0.0);
    };
    otherSlot(QStringLiteral("SECONDARY"), trackFileSecondary, trackFileSecondaryOffset,
              trackFileSecondaryProbeDuration);
    otherSlot(QStringLiteral("TERTIARY"), trackFileTertiary, trackFileTertiaryOffset, trackFileTertiaryProbeDuration);

    // A routed file that is none keeps its column; without a primary file
    // none of them is touched.
    if (!trackFilePrimary.isEmpty())
        for (const AudioColumn& a : kAudioColumns)
            if (!routedAudioFile(a.setting).isEmpty())
                set(QLatin1String(a.column), routedAudioFile(a.setting));
    set(QStringLiteral("SORTING_NUMBER"), sortingNumber);
    set(QStringLiteral("TRACK_IMAGE_PRIMARY"), pictureBlob(trackImagePrimary));
    set(QStringLiteral("TRACK_IMAGE_SECONDARY"), pictureBlob(trackImageSecondary));
    set(QStringLiteral("TRACK_IMAGE_TERTIARY"), pictureBlob(trackImageTertiary));
    // The SET list cannot be empty, since the name and timing columns are added without a
    // condition. The ID fills the last placeholder, and values is moved from, so it must not be
    // used after this.
    return RowUpdate::byId(QStringLiteral("UPDATE TRACK_LIST SET ") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE ID = ?"),
                           std::move(values), dbIndexID, QStringLiteral("track"));
}

// An unset slot answers false, so "not missing" does not mean that a file is there; a caller who
// needs the file has to test the path as well. The same holds for the two methods below.
bool Track::FileIsMissingPrimary() const { return !trackFilePrimary.isEmpty() && !mediaFileExists(trackFilePrimary); }
bool Track::FileIsMissingSecondary() const {
    return !trackFileSecondary.isEmpty() && !mediaFileExists(trackFileSecondary);
}
bool Track::FileIsMissingTertiary() const {
    return !trackFileTertiary.isEmpty() && !mediaFileExists(trackFileTertiary);
}

// ---- routed audio files ----

QString& Track::routedAudioFile(ModuleGlobal::TrackAudioSettings setting) {
    // Without a default label a compiler can warn when a setting is added to the enumeration and
    // not handled here.
    switch (setting) {
    case ModuleGlobal::TrackAudioSettingLeftMono:
        return trackAudioLeftMono;
    case ModuleGlobal::TrackAudioSettingRightMono:
        return trackAudioRightMono;
    case ModuleGlobal::TrackAudioSettingLeftSolo:
        return trackAudioLeft;
    case ModuleGlobal::TrackAudioSettingRightSolo:
        return trackAudioRight;
    case ModuleGlobal::TrackAudioSettingNativeStereo:
        // Native stereo shares the return after the switch with any value outside the members, so
        // the caller gets a reference to a real member in every case.
        break;
    }
    return trackAudioStereo;
}

const QString& Track::routedAudioFile(ModuleGlobal::TrackAudioSettings setting) const {
    // Lets both overloads share one switch. The cast is sound as long as the other overload only
    // picks a member and modifies nothing; the result leaves as a const reference.
    return const_cast<Track*>(this)->routedAudioFile(setting);
}

// ---- media processing ----

double Track::GetDuration(const QString& file, QString* errorText) {
    // A refused path never reaches ffprobe. This case and a failed probe both return 0.0, so a
    // caller who must tell them apart needs errorText.
    if (!MediaTools::isAcceptablePath(file)) {
        const QString text = QStringLiteral("Not an absolute local path: ") + file;
        SystemLog::warning(text);
        if (errorText)
            *errorText = text;
        return 0.0;
    }
    const ToolResult result = ToolRun::runBlocking(QStringLiteral("ffprobe"), MediaTools::durationProbeArguments(file));
    // Assigned after a successful run too, so text left over from an earlier call does not
    // survive.
    if (errorText)
        *errorText = result.errorText;
    if (!result.succeeded())
        return 0.0;
    if (!result.standardOutput.isEmpty())
        SystemLog::notice(QString::fromUtf8(result.standardOutput));
    return MediaTools::parseDuration(result.standardOutput);
}

// Makes a uniquely named folder from the clock and the primary file. zMediaStorageFolder changes
// only on success, so a failed call leaves an earlier folder in use.
bool Track::FFMPEG_DestinationSetter() {
    const QString appFolder = MediaTools::applicationFolder();
    // mkpath() also succeeds when the folder already exists, so only a real failure ends the call
    // here.
    if (!QDir().mkpath(appFolder)) {
        SystemLog::warning(QStringLiteral("Cannot make the folder ") + appFolder);
        return false;
    }
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // A name taken by an earlier folder moves on by a microsecond.
    for (qint64 step = 0; step < 1000; ++step) {
        // The step is added in whole microseconds and turned into seconds only here: 5000000 with
        // step 3 gives 5.000003. The loop's limit of 1000 tries ends the search when no name can
        // be claimed.
        const QString name = MediaTools::mediaFolderName(static_cast<double>(micros + step) / 1e6, trackFilePrimary);
        SystemLog::notice(name);
        QDir app(appFolder);
        if (app.exists(name))
            continue;
        // The folder is this program's while it holds the folder's lock,
        // taken before the folder is made: the quit of another program
        // beside this one leaves it alone.
        if (!WorkingFolderLock::claim(app.filePath(name)))
            continue;
        if (!app.mkdir(name)) {
            // The lock is already held at this point, so it is given back before leaving;
            // otherwise the name would stay claimed for a folder that was never made.
            WorkingFolderLock::release(app.filePath(name));
            break;
        }
        // The claim is deliberately not released on success, as it has to last while the folder is
        // in use.
        zMediaStorageFolder = app.filePath(name);
        SystemLog::notice(QDir::toNativeSeparators(zMediaStorageFolder));
        return true;
    }
    SystemLog::warning(QStringLiteral("Cannot make a media folder in ") + appFolder);
    return false;
}

RoutedAudioFile* Track::FFMPEG_CreateAudioFiles(const QString& source, ModuleGlobal::TrackAudioSettings setting,
                                               QObject* parent) {
    // The job is created even when no folder could be made, so the caller gets a job to wait for
    // in either case.
    if (zMediaStorageFolder.isEmpty())
        FFMPEG_DestinationSetter();
    auto* job = new RoutedAudioFile(source, setting, zMediaStorageFolder, parent);
    // The caller can connect only after this method returns. That works because finished() arrives
    // later on this thread and not from within start().
    job->start();
    return job;
}

WaveformPicture* Track::FFMPEG_CreateWaveform(const QString& mediaFile, bool placeholder, QObject* parent) {
    auto* job = new WaveformPicture(mediaFile, placeholder, parent);
    // Drawn of the stream the routed files are made of, or flat for a film
    // without sound; a placeholder needs the duration alone.
    if (!placeholder)
        job->probeSoundFirst();
    job->start();
    return job;
}

QImage Track::FFMPEG_EmergencyWaveform(int width, int height) { return MediaTools::emergencyWaveform(width, height); }

RoutedAudioRepair* Track::MissingSpecialAudioFixer(QObject* parent) {
    // Native stereo is never repaired here, even when its routed file is gone.
    if (trackAudioSetting == ModuleGlobal::TrackAudioSettingNativeStereo)
        return nullptr;
    const QString& current = routedAudioFile(trackAudioSetting);
    // Only the current setting's file is looked at; missing files of the other settings are not
    // noticed.
    if (mediaFileExists(current))
        return nullptr;
    ModuleGlobal::log(MediaTools::routedPropertyName(trackAudioSetting) + QStringLiteral(" FILE IS MISSING"));
    // Done before the job is built, so the track handed to it already has its folder when one
    // could be made.
    if (zMediaStorageFolder.isEmpty())
        FFMPEG_DestinationSetter();
    auto* job = new RoutedAudioRepair(*this, parent);
    job->start();
    return job;
}

// ---- creation and edit entry ----

TrackFromFile* Track::CreateNewtrackFromFile(const QString& file, QObject* parent) {
    auto* job = new TrackFromFile(file, parent);
    job->start();
    return job;
}

void Track::EditTrack() {
    ILoadedTrackView* view = ModelServices::loadedTrackView();
    if (view)
        view->pauseTransport();
    // Set before the editor opens, so it is already true while openTrackEditor() runs. It is set
    // without a view too, where only the warning follows.
    ModuleGlobal::global_trackEditPressed = true;
    ModuleGlobal::log(QStringLiteral("global_trackEditPressed = True"));
    if (view)
        view->openTrackEditor();
    else
        SystemLog::warning(QStringLiteral("No main window to open the track editor from"));
}
