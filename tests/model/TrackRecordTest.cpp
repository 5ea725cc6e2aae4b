/*
 * Checks how a Track travels to and from its TRACK_LIST row: StoreNewDBRecord inserts it,
 * LoadRecordFromDB reads it and UpdateDBRecord rewrites it. A typical test writes through one of
 * these, then either looks at the row itself through cell and typeOf or loads it into a second
 * Track. Where a test needs a row the Track would not write, exec sets the columns with plain SQL
 * first. App().SaveNeeded and ModuleGlobal::AutoBackupChangesToSave are shared by the whole
 * program and storing sets both, so a test that watches what an update does to them clears them
 * after the store.
 */
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <functional>

namespace {

// The picture is wider than it is high, and one off-centre pixel differs from the rest in colour
// and alpha, so a swapped size, a shifted or flipped picture or a lost alpha channel shows in a
// comparison.
QImage smallPicture(QRgb colour) {
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(colour);
    image.setPixel(1, 1, qRgba(1, 2, 3, 200));
    return image;
}

// PNG bytes that Qt's default encoder would not write (no compression), so a
// re-encode on update would show.
QByteArray uncompressedPng(const QImage& image) {
    // The buffer writes straight into this array, so the array is declared first and outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(0);
    writer.setText(QStringLiteral("Origin"), QStringLiteral("test fixture"));
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Adds ready-made tracks to the model fixture: one with everything set, and one stored with
// nothing set.
class TrackRecord : public ModelFixture {
protected:
    // Makes a real file in the temporary folder, because storing reads the file's modification
    // time and loading checks that the file is there. The content is no real media; the tests here
    // need only a file that exists. The same name gives the same path, so a second call overwrites
    // the first file.
    QString touch(const QString& name) {
        const QString path = temp.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes reach the disk at the latest when f is destroyed on return, so the caller gets
        // the path of a finished file.
        f.write("media");
        return path;
    }
    // A track with every stored property set to something other than its default.
    Track fullTrack() {
        // The three slot files exist on disk, while the routed audio paths are only compared as
        // text and need no file. The slots get different durations, and offsets of opposite sign
        // (-1.5 and 2.75), so that values written to the wrong slot or without their sign are
        // noticed.
        Track t;
        t.trackName = QStringLiteral("Opening & Intro");
        t.sortingNumber = 7;
        t.tcFrameRate = 25;
        t.tcOffset = 3600.5;
        t.tcOverideFrameRate = true;
        t.tcOverideFrameRateValue = 24;
        t.tcOverideOffset = true;
        t.tcOverideOffsetValue = QStringLiteral("01:00:00:00");
        t.trackFilePrimary = touch(QStringLiteral("primary.mov"));
        t.trackFilePrimaryProbeDuration = 213.456;
        t.trackFileSecondary = touch(QStringLiteral("secondary.mov"));
        t.trackFileSecondaryProbeDuration = 100.25;
        t.trackFileSecondaryOffset = -1.5;
        t.trackFileTertiary = touch(QStringLiteral("tertiary.mov"));
        t.trackFileTertiaryProbeDuration = 50.125;
        t.trackFileTertiaryOffset = 2.75;
        t.ltcStripe = ModuleGlobal::LTCStripeIsLeft;
        t.trackAudioSetting = ModuleGlobal::TrackAudioSettingLeftSolo;
        t.trackAudioStereo = QStringLiteral("/media/AudioStereo.wav");
        t.trackAudioLeftMono = QStringLiteral("/media/AudioLeftMono.wav");
        t.trackAudioRightMono = QStringLiteral("/media/AudioRightMono.wav");
        t.trackAudioLeft = QStringLiteral("/media/AudioLeftSolo.wav");
        t.trackAudioRight = QStringLiteral("/media/AudioRightSolo.wav");
        // The three fills are opaque (255), half transparent (128) and fully transparent (0), so
        // the pictures also cover how alpha survives the PNG encoding.
        t.trackImagePrimary = TrackPicture::fromImage(smallPicture(qRgba(10, 20, 30, 255)));
        t.trackImageSecondary = TrackPicture::fromImage(smallPicture(qRgba(40, 50, 60, 128)));
        t.trackImageTertiary = TrackPicture::fromImage(smallPicture(qRgba(70, 80, 90, 0)));
        // This position and the media folder below are not written by a store; the round trip test
        // expects a loaded track to have neither.
        t.mLastPlayedPosition = 42.0;
        t.zMediaStorageFolder = QStringLiteral("/media");
        return t;
    }
    // Stores a track as constructed and returns its row id. The tests use such a row as a blank to
    // be altered by SQL.
    qint64 storedFreshTrack() {
        Track t;
        // An ASSERT cannot be used in a function that returns a value. After a failed store the id
        // stays at the 0 it started with, which is what a caller would then get.
        EXPECT_TRUE(t.StoreNewDBRecord());
        return t.dbIndexID;
    }
};

// These defaults matter beyond the constructor: a load leaves them standing where the row holds a
// value it does not know.
TEST_F(TrackRecord, NewTrackHoldsTheDefaults) {
    const Track t;
    EXPECT_EQ(t.tcFrameRate, 30);
    EXPECT_EQ(t.dbIndexID, 0);
    EXPECT_EQ(t.sortingNumber, 0);
    EXPECT_TRUE(t.trackName.isEmpty());
    EXPECT_EQ(t.tcOffset, 0.0);
    EXPECT_FALSE(t.tcOverideFrameRate);
    EXPECT_FALSE(t.tcOverideOffset);
    EXPECT_EQ(t.ltcStripe, ModuleGlobal::LTCStripeNone);
    EXPECT_EQ(t.trackAudioSetting, ModuleGlobal::TrackAudioSettingNativeStereo);
    EXPECT_TRUE(t.trackFilePrimary.isEmpty());
    EXPECT_FALSE(t.trackImagePrimary.exists());
    // A slot without a path counts as unused, not as missing.
    EXPECT_FALSE(t.FileIsMissingPrimary());
    EXPECT_FALSE(t.FileIsMissingSecondary());
    EXPECT_FALSE(t.FileIsMissingTertiary());
}

// Text, pictures and dates that a track lacks stay NULL, while numbers are written even when they
// are 0.
TEST_F(TrackRecord, StoringAFreshTrackLeavesTheAbsentColumnsNull) {
    const qint64 id = storedFreshTrack();
    ASSERT_GT(id, 0);
    const QStringList nullColumns = {
        "TRACK_FILEPATH_PRIMARY", "TRACK_FILEPATH_SECONDARY", "TRACK_FILEPATH_TERTIARY",
        "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME", "TRACK_FILE_SECONDARY_MODIFICATION_DATETIME",
        "TRACK_FILE_TERTIARY_MODIFICATION_DATETIME", "TRACK_IMAGE_PRIMARY", "TRACK_IMAGE_SECONDARY",
        "TRACK_IMAGE_TERTIARY", "TRACK_AUDIO_PRIMARY_LEFT", "TRACK_AUDIO_PRIMARY_RIGHT",
        "TRACK_AUDIO_PRIMARY_LEFT_MONO", "TRACK_AUDIO_PRIMARY_RIGHT_MONO", "TRACK_AUDIO_PRIMARY_STEREO",
        "PERSISTANT_USER_POSITION", "TRACK_EXPORT_EXEC_ID", "TRACK_EXPORT_PAGE", "LTC_STRIPE_IS_RIGHT"};
    for (const QString& c : nullColumns) {
        // Names the column in a failure, since the check is the same line for all of them.
        SCOPED_TRACE(c.toStdString());
        EXPECT_EQ(typeOf("TRACK_LIST", id, c), "null");
    }
    const QStringList zeroColumns = {"TRACK_FILEPATH_PRIMARY_PROBE_DURATION", "TRACK_FILEPATH_SECONDARY_PROBE_DURATION",
                                     "TRACK_FILEPATH_TERTIARY_PROBE_DURATION", "TRACK_FILE_SECONDARY_OFFSET",
                                     "TRACK_FILE_TERTIARY_OFFSET", "TRACK_OFFSET", "LTC_STRIPE",
                                     "TRACK_AUDIO_SETTING", "TRACK_OVERIDE_FRAME_RATE", "TRACK_OVERIDE_OFFSET",
                                     "SORTING_NUMBER"};
    for (const QString& c : zeroColumns) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_NE(typeOf("TRACK_LIST", id, c), "null");
        EXPECT_EQ(cell("TRACK_LIST", id, c).toDouble(), 0.0);
    }
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_EXPORT").toLongLong(), 1); // the schema's default
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FRAME_RATE").toLongLong(), 30);
    // An empty name is written as empty text, unlike the empty file paths, which stay NULL.
    EXPECT_EQ(typeOf("TRACK_LIST", id, "TRACK_NAME"), "text");
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// Loads into a second Track, so that each value compared has come out of the row and not from the
// object that wrote it.
TEST_F(TrackRecord, StoreThenLoadGivesEveryStoredPropertyBack) {
    Track original = fullTrack();
    ASSERT_TRUE(original.StoreNewDBRecord());
    Track loaded;
    ASSERT_TRUE(loaded.LoadRecordFromDB(original.dbIndexID));
    EXPECT_EQ(loaded.dbIndexID, original.dbIndexID);
    EXPECT_EQ(loaded.trackName, original.trackName);
    EXPECT_EQ(loaded.sortingNumber, 7);
    EXPECT_EQ(loaded.tcFrameRate, 25);
    EXPECT_DOUBLE_EQ(loaded.tcOffset, 3600.5);
    EXPECT_TRUE(loaded.tcOverideFrameRate);
    EXPECT_EQ(loaded.tcOverideFrameRateValue, 24);
    EXPECT_TRUE(loaded.tcOverideOffset);
    EXPECT_EQ(loaded.tcOverideOffsetValue, "01:00:00:00");
    EXPECT_EQ(loaded.trackFilePrimary, original.trackFilePrimary);
    EXPECT_EQ(loaded.trackFileSecondary, original.trackFileSecondary);
    EXPECT_EQ(loaded.trackFileTertiary, original.trackFileTertiary);
    EXPECT_DOUBLE_EQ(loaded.trackFilePrimaryProbeDuration, 213.456);
    EXPECT_DOUBLE_EQ(loaded.trackFileSecondaryProbeDuration, 100.25);
    EXPECT_DOUBLE_EQ(loaded.trackFileTertiaryProbeDuration, 50.125);
    EXPECT_DOUBLE_EQ(loaded.trackFileSecondaryOffset, -1.5);
    EXPECT_DOUBLE_EQ(loaded.trackFileTertiaryOffset, 2.75);
    EXPECT_EQ(loaded.ltcStripe, ModuleGlobal::LTCStripeIsLeft);
    EXPECT_EQ(loaded.trackAudioSetting, ModuleGlobal::TrackAudioSettingLeftSolo);
    // Goes through the audio settings 0 to 4 and compares the file each one routes to, which
    // covers the five audio paths without naming them. The setting is printed on failure.
    for (int s = 0; s < 5; ++s) {
        const auto setting = static_cast<ModuleGlobal::TrackAudioSettings>(s);
        EXPECT_EQ(loaded.routedAudioFile(setting), original.routedAudioFile(setting)) << s;
    }
    // Both sides are brought to one format, because QImage takes pictures of different formats as
    // unequal even when their pixels agree.
    EXPECT_EQ(loaded.trackImagePrimary.image().convertToFormat(QImage::Format_ARGB32),
              original.trackImagePrimary.image().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(loaded.trackImageSecondary.image().convertToFormat(QImage::Format_ARGB32),
              original.trackImageSecondary.image().convertToFormat(QImage::Format_ARGB32));
    // Here the encoded bytes are compared, which is stricter than comparing pixels: the stored
    // blob must be exactly the PNG the original holds.
    EXPECT_EQ(loaded.trackImageTertiary.pngBytes(), original.trackImageTertiary.pngBytes());
    EXPECT_EQ(loaded.mLastPlayedPosition, 0.0); // a new row has no remembered position
    EXPECT_TRUE(loaded.zMediaStorageFolder.isEmpty());
    EXPECT_FALSE(loaded.FileIsMissingPrimary());
    // The modification texts come from the files at the moment of writing.
    EXPECT_FALSE(cell("TRACK_LIST", loaded.dbIndexID, "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME").toString().isEmpty());
}

// The routed audio files belong to the primary file: without one, a path set on the track is left
// out of the new row.
TEST_F(TrackRecord, StoringWithoutAPrimaryFileWritesNoRoutedAudioColumn) {
    Track t;
    t.trackAudioLeftMono = QStringLiteral("/media/AudioLeftMono.wav");
    ASSERT_TRUE(t.StoreNewDBRecord());
    EXPECT_EQ(typeOf("TRACK_LIST", t.dbIndexID, "TRACK_AUDIO_PRIMARY_LEFT_MONO"), "null");
}

// A caller must go by the returned bool: neither the id nor the changed flags tell a failed store
// from a good one.
TEST_F(TrackRecord, AFailedStoreKeepsTheIdAndStillMarksTheProjectChanged) {
    // Without its table the insert is bound to fail.
    ModuleDatabase::myDB()->execute(QStringLiteral("DROP TABLE TRACK_LIST"));
    Track t;
    // An id other than 0 shows that a failure neither resets nor replaces it.
    t.dbIndexID = 99;
    EXPECT_FALSE(t.StoreNewDBRecord());
    EXPECT_EQ(t.dbIndexID, 99);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
    // A failed store reports through the dialog messages, whereas a failed update goes to the
    // standard ones.
    ASSERT_EQ(messages.dialog.size(), 1);
    EXPECT_TRUE(messages.dialog.first().startsWith("DB Error: "));
}

// Storing inserts even when the track already has an id, and the track then follows the newer row.
// Changes to an existing row have to go through UpdateDBRecord.
TEST_F(TrackRecord, StoringTwiceMakesTwoRows) {
    Track t;
    ASSERT_TRUE(t.StoreNewDBRecord());
    const qint64 first = t.dbIndexID;
    ASSERT_TRUE(t.StoreNewDBRecord());
    EXPECT_NE(t.dbIndexID, first);
    EXPECT_EQ(rowCount("TRACK_LIST"), 2);
}

// One stored value and what a load must make of it: the value is put into the column by SQL, and
// holds is asked about the track loaded afterwards. An invalid QVariant stands for NULL.
struct LoadCase {
    const char* what;
    const char* column;
    QVariant stored;
    std::function<bool(const Track&)> holds;
};

// A value outside the known range is passed over without failing the load: LTC_STRIPE 2 is taken
// but 3 and -1 are not, and TRACK_AUDIO_SETTING 4 is taken but 5 is not. An override flag is true
// only for exactly 1, so 2, -1, NULL and 1.5 all read as false; 1.5 would catch a reader that cuts
// the fraction off first.
TEST_F(TrackRecord, LoadTakesOnlyTheValuesItKnows) {
    const std::vector<LoadCase> cases = {
        {"LTC 3 leaves the default", "LTC_STRIPE", QVariant(qint64(3)),
         [](const Track& t) { return t.ltcStripe == ModuleGlobal::LTCStripeNone; }},
        {"LTC -1 leaves the default", "LTC_STRIPE", QVariant(qint64(-1)),
         [](const Track& t) { return t.ltcStripe == ModuleGlobal::LTCStripeNone; }},
        {"LTC 2 is taken", "LTC_STRIPE", QVariant(qint64(2)),
         [](const Track& t) { return t.ltcStripe == ModuleGlobal::LTCStripeIsLeft; }},
        {"audio setting 5 leaves the default", "TRACK_AUDIO_SETTING", QVariant(qint64(5)),
         [](const Track& t) { return t.trackAudioSetting == ModuleGlobal::TrackAudioSettingNativeStereo; }},
        {"audio setting 4 is taken", "TRACK_AUDIO_SETTING", QVariant(qint64(4)),
         [](const Track& t) { return t.trackAudioSetting == ModuleGlobal::TrackAudioSettingRightSolo; }},
        {"override flag 2 is false", "TRACK_OVERIDE_FRAME_RATE", QVariant(qint64(2)),
         [](const Track& t) { return !t.tcOverideFrameRate; }},
        {"override flag -1 is false", "TRACK_OVERIDE_FRAME_RATE", QVariant(qint64(-1)),
         [](const Track& t) { return !t.tcOverideFrameRate; }},
        {"override flag 1 is true", "TRACK_OVERIDE_FRAME_RATE", QVariant(qint64(1)),
         [](const Track& t) { return t.tcOverideFrameRate; }},
        {"override flag NULL is false", "TRACK_OVERIDE_OFFSET", QVariant(),
         [](const Track& t) { return !t.tcOverideOffset; }},
        {"offset override flag 1.5 is false", "TRACK_OVERIDE_OFFSET", QVariant(1.5),
         [](const Track& t) { return !t.tcOverideOffset; }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a row of its own, so a value set by one case cannot affect the next.
        const qint64 id = storedFreshTrack();
        // The column name is joined into the statement because SQL parameters can stand only for
        // values; the value and the id are bound.
        exec(QStringLiteral("UPDATE TRACK_LIST SET ") + c.column + QStringLiteral(" = ? WHERE ID = ?"),
             {c.stored, QVariant(id)});
        Track t;
        ASSERT_TRUE(t.LoadRecordFromDB(id));
        EXPECT_TRUE(c.holds(t));
    }
}

// The two numbers of a slot are treated differently on load: the stored duration of 7 is ignored
// when the path is empty and stays 0.0, but the offset of 3.5 is read regardless.
TEST_F(TrackRecord, AnEmptySlotPathLeavesItsDurationButNotItsOffset) {
    const qint64 id = storedFreshTrack();
    exec("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = '', TRACK_FILEPATH_SECONDARY_PROBE_DURATION = 7, "
         "TRACK_FILE_SECONDARY_OFFSET = 3.5 WHERE ID = ?",
         {QVariant(id)});
    Track t;
    ASSERT_TRUE(t.LoadRecordFromDB(id));
    EXPECT_TRUE(t.trackFileSecondary.isEmpty());
    EXPECT_EQ(t.trackFileSecondaryProbeDuration, 0.0);
    EXPECT_DOUBLE_EQ(t.trackFileSecondaryOffset, 3.5);
}

// The track takes the id asked for even though the load fails, and keeps its other values. After a
// false result it therefore mixes old content with an id that has no row.
TEST_F(TrackRecord, AMissingRowLoadsNothingButTheId) {
    Track t;
    t.trackName = QStringLiteral("kept");
    EXPECT_FALSE(t.LoadRecordFromDB(1234));
    EXPECT_EQ(t.dbIndexID, 1234);
    EXPECT_EQ(t.trackName, "kept");
}

// Deleting the file after the store leaves the row pointing at nothing. The load still succeeds
// and keeps the path, and only the missing flag tells the difference.
TEST_F(TrackRecord, ADeletedPrimaryFileLoadsAsMissing) {
    Track t;
    t.trackFilePrimary = touch(QStringLiteral("gone.wav"));
    ASSERT_TRUE(t.StoreNewDBRecord());
    ASSERT_TRUE(QFile::remove(t.trackFilePrimary));
    Track loaded;
    ASSERT_TRUE(loaded.LoadRecordFromDB(t.dbIndexID));
    EXPECT_EQ(loaded.trackFilePrimary, t.trackFilePrimary);
    EXPECT_TRUE(loaded.FileIsMissingPrimary());
    EXPECT_FALSE(loaded.FileIsMissingSecondary());
}

// Removing a slot's file resets its whole group in the row: path and date become empty text,
// offset and duration 0.
TEST_F(TrackRecord, UpdateEmptiesTheGroupOfARemovedSecondaryFile) {
    Track t = fullTrack();
    ASSERT_TRUE(t.StoreNewDBRecord());
    t.trackFileSecondary.clear();
    t.trackFileSecondaryOffset = 9.0; // not written without its file
    t.trackFileSecondaryProbeDuration = 8.0;
    // The store above has set this flag, so it must be cleared for the check at the end to speak
    // of the update.
    App().SaveNeeded = false;
    ASSERT_TRUE(t.UpdateDBRecord());
    const qint64 id = t.dbIndexID;
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILEPATH_SECONDARY").toString(), "");
    // The value check above would pass for NULL too, as an invalid QVariant also gives an empty
    // string. The type shows that an update writes empty text where a first store leaves NULL.
    EXPECT_EQ(typeOf("TRACK_LIST", id, "TRACK_FILEPATH_SECONDARY"), "text");
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILE_SECONDARY_MODIFICATION_DATETIME").toString(), "");
    // Neither the stored -1.5 nor the 9.0 still held by the track may end up here.
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILE_SECONDARY_OFFSET").toDouble(), 0.0);
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILEPATH_SECONDARY_PROBE_DURATION").toDouble(), 0.0);
    // The tertiary slot still has its file and keeps its values.
    EXPECT_DOUBLE_EQ(cell("TRACK_LIST", id, "TRACK_FILE_TERTIARY_OFFSET").toDouble(), 2.75);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// With the primary file gone, its own group is emptied but the routed audio columns are not
// touched at all: the row keeps the old left path, and the new one set below is not written.
TEST_F(TrackRecord, UpdateWithoutAPrimaryFileKeepsTheRoutedAudioColumns) {
    Track t = fullTrack();
    ASSERT_TRUE(t.StoreNewDBRecord());
    t.trackFilePrimary.clear();
    t.trackAudioLeft = QStringLiteral("/elsewhere/AudioLeftSolo.wav");
    ASSERT_TRUE(t.UpdateDBRecord());
    const qint64 id = t.dbIndexID;
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILEPATH_PRIMARY").toString(), "");
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME").toString(), "");
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_FILEPATH_PRIMARY_PROBE_DURATION").toDouble(), 0.0);
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_AUDIO_PRIMARY_LEFT").toString(), "/media/AudioLeftSolo.wav");
}

// An empty routed path means "leave the column", not "clear it", so the old right mono path stays
// in the row while the changed left mono path is written.
TEST_F(TrackRecord, UpdateKeepsTheColumnOfARoutedFileThatIsNoneNow) {
    Track t = fullTrack();
    ASSERT_TRUE(t.StoreNewDBRecord());
    t.trackAudioRightMono.clear();
    t.trackAudioLeftMono = QStringLiteral("/new/AudioLeftMono.wav");
    ASSERT_TRUE(t.UpdateDBRecord());
    EXPECT_EQ(cell("TRACK_LIST", t.dbIndexID, "TRACK_AUDIO_PRIMARY_RIGHT_MONO").toString(),
              "/media/AudioRightMono.wav");
    EXPECT_EQ(cell("TRACK_LIST", t.dbIndexID, "TRACK_AUDIO_PRIMARY_LEFT_MONO").toString(), "/new/AudioLeftMono.wav");
}

TEST_F(TrackRecord, UpdateWritesAnEmptyBlobForAPictureThatIsNone) {
    Track t = fullTrack();
    ASSERT_TRUE(t.StoreNewDBRecord());
    t.trackImageSecondary.clear();
    ASSERT_TRUE(t.UpdateDBRecord());
    // A removed picture becomes a blob of no bytes, where a track stored without one has NULL. The
    // load below takes it as no picture.
    EXPECT_EQ(typeOf("TRACK_LIST", t.dbIndexID, "TRACK_IMAGE_SECONDARY"), "blob");
    EXPECT_TRUE(cell("TRACK_LIST", t.dbIndexID, "TRACK_IMAGE_SECONDARY").toByteArray().isEmpty());
    Track loaded;
    ASSERT_TRUE(loaded.LoadRecordFromDB(t.dbIndexID));
    EXPECT_FALSE(loaded.trackImageSecondary.exists());
    EXPECT_TRUE(loaded.trackImagePrimary.exists());
}

// The PNG goes into the row by SQL, so its bytes are not those the program's own encoder would
// produce, and any needless encoding on the way back changes them.
TEST_F(TrackRecord, APictureThatWasNotReplacedIsWrittenBackByteForByte) {
    const QByteArray original = uncompressedPng(smallPicture(qRgba(200, 100, 50, 255)));
    const qint64 id = storedFreshTrack();
    exec("UPDATE TRACK_LIST SET TRACK_IMAGE_PRIMARY = ? WHERE ID = ?", {QVariant(original), QVariant(id)});
    Track t;
    ASSERT_TRUE(t.LoadRecordFromDB(id));
    // Decoding the picture before the update matters: it shows that merely looking at it does not
    // make the update encode it again.
    ASSERT_EQ(t.trackImagePrimary.width(), 8); // it decodes
    t.trackName = QStringLiteral("renamed");
    ASSERT_TRUE(t.UpdateDBRecord());
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_IMAGE_PRIMARY").toByteArray(), original);
    // A replaced picture is encoded anew.
    t.trackImagePrimary = TrackPicture::fromImage(smallPicture(qRgba(0, 0, 255, 255)));
    ASSERT_TRUE(t.UpdateDBRecord());
    QImage stored;
    // The new blob is compared by its pixels, since its exact bytes depend on the encoder. Pixel
    // (0, 0) has the fill colour; only (1, 1) differs in smallPicture.
    ASSERT_TRUE(stored.loadFromData(cell("TRACK_LIST", id, "TRACK_IMAGE_PRIMARY").toByteArray()));
    EXPECT_EQ(stored.pixel(0, 0), qRgba(0, 0, 255, 255));
}

// Another row is present so that an update with a wrong condition would have something to hit.
TEST_F(TrackRecord, UpdateOfAMissingRowWritesNothingAndSetsNoFlag) {
    Track other = fullTrack();
    ASSERT_TRUE(other.StoreNewDBRecord());
    // Taken after the store, which changes the data itself; from here on the number must stand
    // still.
    const quint64 before = ModuleDatabase::dataVersion();
    App().SaveNeeded = false;
    ModuleGlobal::AutoBackupChangesToSave = false;
    Track t = fullTrack();
    t.dbIndexID = other.dbIndexID + 100;
    t.trackName = QStringLiteral("must not land anywhere");
    EXPECT_FALSE(t.UpdateDBRecord());
    EXPECT_EQ(ModuleDatabase::dataVersion(), before);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
    // A row that does not exist is no database error: the update returns false without a message.
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(TrackRecord, AnUpdateErrorIsShownAndStillMarksTheProjectChanged) {
    const qint64 id = storedFreshTrack();
    // The trigger makes SQLite abort the update with a known text, which must then come back in
    // the message. It fires per row, so the track has to have an existing row; otherwise the
    // update would quietly find nothing.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON TRACK_LIST BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Track t;
    ASSERT_TRUE(t.LoadRecordFromDB(id));
    App().SaveNeeded = false;
    EXPECT_FALSE(t.UpdateDBRecord());
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_EQ(messages.standard.first(), "DB Error: refused");
    EXPECT_TRUE(App().SaveNeeded);
}

// The update writes only the columns the track owns. The four set here hold values a fresh row
// does not have, so a reset to NULL or to the default of 1 would show.
TEST_F(TrackRecord, UpdateLeavesTheColumnsOfOthersAlone) {
    const qint64 id = storedFreshTrack();
    exec("UPDATE TRACK_LIST SET TRACK_EXPORT = 0, TRACK_EXPORT_PAGE = 3, PERSISTANT_USER_POSITION = 12.5, "
         "LTC_STRIPE_IS_RIGHT = 1 WHERE ID = ?",
         {QVariant(id)});
    Track t;
    ASSERT_TRUE(t.LoadRecordFromDB(id));
    EXPECT_DOUBLE_EQ(t.mLastPlayedPosition, 12.5);
    // The position is loaded with the track but not written back by an update, so the row keeps
    // 12.5.
    t.mLastPlayedPosition = 99.0;
    ASSERT_TRUE(t.UpdateDBRecord());
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_EXPORT").toLongLong(), 0);
    EXPECT_EQ(cell("TRACK_LIST", id, "TRACK_EXPORT_PAGE").toLongLong(), 3);
    EXPECT_DOUBLE_EQ(cell("TRACK_LIST", id, "PERSISTANT_USER_POSITION").toDouble(), 12.5);
    EXPECT_EQ(cell("TRACK_LIST", id, "LTC_STRIPE_IS_RIGHT").toLongLong(), 1);
}

// EditTrack is static and needs no loaded track here; it acts on the fake view that the fixture
// has installed.
TEST_F(TrackRecord, EditTrackPausesAndOpensTheEditorInEditMode) {
    ModuleGlobal::global_trackEditPressed = false;
    Track::EditTrack();
    EXPECT_EQ(view.pauses, 1);
    EXPECT_EQ(view.editorsOpened, 1);
    EXPECT_TRUE(ModuleGlobal::global_trackEditPressed);
}

} // namespace
