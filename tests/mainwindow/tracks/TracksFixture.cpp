/*
 * Builds the surroundings for the track tests and the rows they work on. SetUp() puts in place a
 * recording editor opener, a temporary application folder and two window hooks that note what was
 * asked and answer from the fixture's members. A test fills in those members before the load that
 * needs them and reads the records afterwards. The helpers write rows straight to the database,
 * without going through the window.
 */
#include "mainwindow/tracks/TracksFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "model/MediaTools.h"

#include <QFile>
#include <QFileInfo>

void RecordingEditorOpener::openNewTrackEditor() {
    // The flag is copied at the moment of the call, so a later change to it does not alter the
    // record.
    openings << ModuleGlobal::global_trackEditPressed;
}

void TracksFixture::SetUp() {
    Window1Fixture::SetUp();
    MediaTools::setApplicationFolderOverride(appFolder.path());
    Services::setTrackEditorOpener(&opener);
    Window1::hooks().MissingMediaLocator = [this](const QString& file, double) {
        const QString name = QFileInfo(file).fileName();
        locatorAsked << name;
        // A name without a prepared answer gives an empty string, which the load takes as not
        // found.
        return locatorAnswers.value(name);
    };
    Window1::hooks().MissingMediaSearch01 = [this](QWidget* within) {
        ++scans;
        scannedWithin = within;
        return true;
    };
}

void TracksFixture::TearDown() {
    // The base is torn down while the opener and the folder are still in place.
    Window1Fixture::TearDown();
    Services::setTrackEditorOpener(nullptr);
    MediaTools::setApplicationFolderOverride(QString());
}

QString TracksFixture::mediaFile(const QString& name) {
    const QString path = media.file(name);
    QFile f(path);
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("media");
    return path;
}

qint64 TracksFixture::addMediaTrack(const QString& name, qint64 sortingNumber, const QString& primaryFile,
                                    const QString& secondaryFile, const QString& tertiaryFile,
                                    double duration, qint64 frameRate) {
    const qint64 id = addTrack(name, sortingNumber, primaryFile, duration, frameRate);
    EXPECT_TRUE(ModuleDatabase::dbaUpdateSQL(
        "UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, TRACK_FILEPATH_SECONDARY_PROBE_DURATION = ?, "
        "TRACK_FILEPATH_TERTIARY = ?, TRACK_FILEPATH_TERTIARY_PROBE_DURATION = ? WHERE ID = ?",
        {secondaryFile, duration, tertiaryFile, duration, id}));
    // Cleared so that a test finding it set knows the cause came after this call.
    App().SaveNeeded = false;
    return id;
}

qint64 TracksFixture::addMarker(qint64 trackId, double position) {
    const RowSetPtr types = ModuleDatabase::dbaReturnRowSet("MARKER_TYPES", "SORTING_NUMBER", {}, {});
    EXPECT_TRUE(types && !types->isEmpty());
    // Falls back to 0 instead of dereferencing a missing row set; the check above has already
    // failed the test.
    const qint64 type = types && !types->isEmpty() ? types->intColumn("ID") : 0;
    DatabaseRow row;
    row.setIntegerColumn("TRACK_LIST_INDEX_LOOKUP", trackId);
    row.setIntegerColumn("MARKER_TYPE_INDEX_LOOKUP", type);
    row.setDoubleColumn("POSITION", position);
    row.setTextColumn("NOTE", "m");
    EXPECT_TRUE(ModuleDatabase::dbaAddRow("MARKERS", row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID("MARKERS");
}

qint64 TracksFixture::markerCount(qint64 trackId) const {
    return ModuleDatabase::dbaReturnRowCount("MARKERS", "TRACK_LIST_INDEX_LOOKUP", trackId);
}

QVariant TracksFixture::trackColumn(qint64 trackId, const QString& column) const {
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet("TRACK_LIST", {}, "ID", trackId);
    // An unknown id gives an invalid QVariant.
    if (!rows || rows->isEmpty())
        return {};
    return rows->column(column);
}
