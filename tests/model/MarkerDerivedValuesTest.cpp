/*
 * Checks the values a marker works out when asked: its time and fade texts, its pixel on the
 * timeline, its escaped texts, and what it takes from its type and track. Some tests fill in a
 * bare Marker, others store a track and a marker and load the marker back. The answers depend on
 * shared state outside the marker, namely the preferences, the loaded track in the view and the
 * database rows. Several tests therefore change that state while keeping the same Marker and ask
 * again.
 */
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/Marker.h"
#include "model/MarkerLookup.h"

namespace {

class MarkerValues : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // The default types must exist before any test runs, since tests refer to them by id, such
        // as 2 for "Audio".
        ModuleDatabase::dbaCreateDefaultMarkerTypes();
    }
    // A stored track with an offset, loaded, and one marker on it at a time.
    Marker markerAt(double seconds, qint64 frameRate, double trackOffset, qint64 typeId = 1) {
        Track t;
        t.trackName = QStringLiteral("Show & Tell");
        t.tcFrameRate = frameRate;
        t.tcOffset = trackOffset;
        EXPECT_TRUE(t.StoreNewDBRecord());
        loadTrack(t);
        // Stored directly: creation would round the position to a frame.
        exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP, M_SELECTED) "
             "VALUES (?, ?, ?, 'False')",
             {QVariant(t.dbIndexID), QVariant(seconds), QVariant(typeId)});
        return Marker::loadForTrack(t.dbIndexID).first();
    }
};

// One row of the time table. The text in what names the row in a failure message.
struct DisplayCase {
    const char* what;
    double position;
    qint64 frameRate;
    double trackOffset;
    bool showOffset;
    const char* expected;
};

TEST_F(MarkerValues, PositionDisplayTable) {
    // The whole seconds give hours, minutes and seconds, and the rest is multiplied by the rate
    // and rounded. 3723.52 at 25 is 1 h 2 min 3 s and 0.52 * 25 = 13 frames. 0.99 at 24 is 23.76,
    // which rounds to a full 24 and so becomes the next second. With the offset shown, 10.0 - 10.5
    // is -0.5 s, or 15 frames at 30 behind a minus sign. Hours do not wrap at 24.
    const DisplayCase cases[] = {
        {"25 fps", 3723.52, 25, 0.0, false, "01:02:03:13"},
        {"30 fps", 3723.5, 30, 0.0, false, "01:02:03:15"},
        {"milliseconds", 3723.5, 1000, 0.0, false, "01:02:03.500"},
        {"12.36 at 25", 12.36, 25, 0.0, false, "00:00:12:09"},
        {"24 fps", 61.5, 24, 0.0, false, "00:01:01:12"},
        {"offset shown", 10.0, 30, 3600.0, true, "01:00:10:00"},
        {"offset not shown", 10.0, 30, 3600.0, false, "00:00:10:00"},
        {"100 hours", 360001.0, 25, 0.0, false, "100:00:01:00"},
        {"unknown rate shows frames 00", 1.5, 29, 0.0, false, "00:00:01:00"},
        // A full frame carries into the seconds; negatives are sign and magnitude.
        {"0.99 s at 24 carries", 0.99, 24, 0.0, false, "00:00:01:00"},
        {"1.9996 s in ms carries", 1.9996, 1000, 0.0, false, "00:00:02.000"},
        {"59.99 s carries into the minute", 3599.99, 30, 0.0, false, "01:00:00:00"},
        {"negative total", 10.0, 30, -10.5, true, "-00:00:00:15"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The preference is a shared global, so it is set for each row and not left over from the
        // row before.
        ModuleGlobal::mPreferences->pShowOffset = c.showOffset;
        const Marker m = markerAt(c.position, c.frameRate, c.trackOffset);
        EXPECT_EQ(m.markerPositionDisplay(), QString::fromLatin1(c.expected));
    }
}

TEST_F(MarkerValues, TheDisplayUsesTheLoadedTracksFrameRate) {
    ModuleGlobal::mPreferences->pShowOffset = false;
    const Marker m = markerAt(1.5, 25, 0.0);
    // The copy keeps the track's id and changes just the rate. The marker is not loaded again, yet
    // its display switches from frames to milliseconds.
    Track other = *view.track;
    other.tcFrameRate = 1000;
    loadTrack(other);
    EXPECT_EQ(m.markerPositionDisplay(), "00:00:01.500");
}

TEST_F(MarkerValues, FadeDisplayTable) {
    // Fades are rounded to one decimal, then a trailing ".0" and a leading zero are dropped. 0.96
    // becomes 1.0 and shows as "1", while 0.04 and -0.04 round to zero and show nothing, not even
    // a sign. Large values are written out without an exponent.
    const struct {
        double fade;
        const char* expected;
    } cases[] = {{2.0, "2"},    {2.5, "2.5"}, {0.5, ".5"},  {12.34, "12.3"}, {0.0, ""},
                 {10.0, "10"},  {0.04, ""},   {0.96, "1"},  {123.45, "123.5"},
                 {-1.5, "-1.5"}, {-0.5, "-.5"}, {-0.04, ""}, {-2.0, "-2"}, {1e9, "1000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fade);
        Marker m;
        m.markerFade = c.fade;
        EXPECT_EQ(m.cMarkerFadeDisplay(), QString::fromLatin1(c.expected));
    }
}

TEST_F(MarkerValues, PixelPositionOnTheTimeline) {
    Track t;
    t.dbIndexID = 1;
    t.trackFilePrimaryProbeDuration = 120.0;
    t.trackImagePrimary = TrackPicture::fromImage(QImage(4, 4, QImage::Format_ARGB32));
    loadTrack(t);
    // The picture is 754 * 2 = 1508 pixels wide for 120 s. 30 s lies at 1508 * 30 / 120 = 377,
    // less the scroll of 100 gives 277. 1 s lies at about 12.57, which gives -87: a marker left of
    // the view keeps its negative position and is not cut off at 0.
    view.zoom = 2.0;
    view.width = 754.0;
    view.scroll = 100;
    Marker m;
    m.markerPositionSeconds = 30.0;
    EXPECT_EQ(m.cMarkerPositionInPixels(), 277);
    m.markerPositionSeconds = 1.0; // left of the view
    EXPECT_EQ(m.cMarkerPositionInPixels(), -87);

    t.trackImagePrimary.clear();
    loadTrack(t);
    m.markerPositionSeconds = 30.0;
    EXPECT_EQ(m.cMarkerPositionInPixels(), 0); // no picture

    // The picture is put back so that the zero duration is the one thing missing. The position is
    // divided by the duration, so zero needs its own answer.
    t.trackImagePrimary = TrackPicture::fromImage(QImage(4, 4, QImage::Format_ARGB32));
    t.trackFilePrimaryProbeDuration = 0.0;
    loadTrack(t);
    EXPECT_EQ(m.cMarkerPositionInPixels(), 0); // no duration

    view.track.reset();
    EXPECT_EQ(m.cMarkerPositionInPixels(), 0); // no track
}

TEST_F(MarkerValues, TypeValuesComeFromTheMarkerTypeRow) {
    // The two zeros come back below as not editable and not visible, and the 2 as the sync value.
    ModuleDatabase::dbaCreateMarkerType(8, QStringLiteral("Fog"), QStringLiteral("color8_green"),
                                        QStringLiteral("SquarePoint"), 0, 0, 2, false);
    const qint64 fog = ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
    Marker m;
    m.markerTypeIndexLookup = fog;
    EXPECT_EQ(m.markerColor(), ModuleGlobal::Color8_Green); // letter case ignored
    EXPECT_EQ(m.markerShape(), "SquarePoint");
    EXPECT_EQ(m.markerTypeName(), "Fog");
    EXPECT_EQ(m.markerTypeCloudSync(), 2);
    EXPECT_FALSE(m.markerTypeEditable());
    EXPECT_FALSE(m.markerTypeVisability());
    // The same object with another type id answers for the other row, so nothing of Fog is kept in
    // the marker.
    m.markerTypeIndexLookup = 2; // Audio, a default type
    EXPECT_EQ(m.markerColor(), ModuleGlobal::Color7_Cyan);
    EXPECT_TRUE(m.markerTypeEditable());
    EXPECT_TRUE(m.markerTypeVisability());
}

TEST_F(MarkerValues, OnlyExactlyOneUnlocksAndShows) {
    const struct {
        // Both flags compare with 1 instead of testing for non-zero, so 2 counts as off, and so
        // does NULL. The text "1" still counts as 1.
        QVariant value;
        bool expected;
    } cases[] = {{QVariant(qint64(1)), true}, {QVariant(qint64(0)), false}, {QVariant(), false},
                 {QVariant(qint64(2)), false}, {QVariant(QStringLiteral("1")), true}};
    Marker m;
    m.markerTypeIndexLookup = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        exec("UPDATE MARKER_TYPES SET MARKER_TYPE_EDITABLE = ?, MARKER_TYPE_VISABILITY = ? WHERE ID = 3",
             {c.value, c.value});
        EXPECT_EQ(m.markerTypeEditable(), c.expected);
        EXPECT_EQ(m.markerTypeVisability(), c.expected);
    }
}

TEST_F(MarkerValues, AMissingTypeIsBlackShapelessLockedAndHidden) {
    // Two failures are told apart here: a row whose colour name is unknown, and further down an id
    // that has no row at all.
    exec("UPDATE MARKER_TYPES SET MARKER_TYPE_COLOR = 'Mauve' WHERE ID = 1");
    Marker m;
    m.markerTypeIndexLookup = 1;
    EXPECT_EQ(m.markerColor(), 0x000000u); // an unknown colour name is black for a marker
    m.markerTypeIndexLookup = 999;
    EXPECT_EQ(m.markerColor(), 0x000000u);
    EXPECT_EQ(m.markerShape(), "");
    EXPECT_EQ(m.markerTypeName(), "");
    EXPECT_EQ(m.markerTypeCloudSync(), 0);
    EXPECT_FALSE(m.markerTypeEditable());
    EXPECT_FALSE(m.markerTypeVisability());
}

TEST_F(MarkerValues, TrackValuesGoThroughTheMarkersRow) {
    const Marker m = markerAt(5.0, 30, 12.5);
    EXPECT_EQ(m.markerTrackID(), view.track->dbIndexID);
    EXPECT_EQ(m.markerTrackName(), "Show & Tell");
    EXPECT_DOUBLE_EQ(m.markerPositionOffsetSeconds(), 12.5);

    // A new Marker has id 0 and there is no such row in MARKERS, so the track cannot be found and
    // the neutral values come back.
    Marker rowless;
    EXPECT_EQ(rowless.markerTrackID(), 0);
    EXPECT_EQ(rowless.markerTrackName(), "");
    EXPECT_EQ(rowless.markerPositionOffsetSeconds(), 0.0);
}

TEST_F(MarkerValues, AChangeShowsAtTheNextRead) {
    Marker m = markerAt(5.0, 30, 0.0, 2);
    EXPECT_EQ(m.markerTypeName(), "Audio");
    EXPECT_EQ(m.markerTrackName(), "Show & Tell");
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL("UPDATE MARKER_TYPES SET MARKER_TYPE_NAME = ?, MARKER_TYPE_COLOR = ? "
                                             "WHERE ID = ?",
                                             {QVariant("Sound"), QVariant("Color3_Red"), QVariant(qint64(2))}));
    EXPECT_EQ(m.markerTypeName(), "Sound");
    EXPECT_EQ(m.markerColor(), ModuleGlobal::Color3_Red);
    Track t = *view.track;
    t.trackName = QStringLiteral("Renamed");
    t.tcOffset = 7.0;
    // This writes the track's row, and loadTrack() is not called afterwards. The new name and
    // offset must therefore come from the database, not from the loaded view.
    ASSERT_TRUE(t.UpdateDBRecord());
    EXPECT_EQ(m.markerTrackName(), "Renamed");
    EXPECT_DOUBLE_EQ(m.markerPositionOffsetSeconds(), 7.0);
    // The marker moves to another track.
    Track second;
    second.trackName = QStringLiteral("Second");
    ASSERT_TRUE(second.StoreNewDBRecord());
    // The row is moved behind the marker's back. The object holds no track id of its own to
    // update; it finds the track through its row.
    exec("UPDATE MARKERS SET TRACK_LIST_INDEX_LOOKUP = ? WHERE ID = ?",
         {QVariant(second.dbIndexID), QVariant(m.markerUID)});
    EXPECT_EQ(m.markerTrackName(), "Second");
    // A new project: the old types are gone.
    ASSERT_TRUE(ModuleDatabase::dba_InitDB());
    // The tables are made again without the default types, which SetUp() adds in a separate call.
    // Type 2 and the marker's own row are both gone.
    ModuleDatabase::dbaCreateTables();
    EXPECT_EQ(m.markerTypeName(), "");
    EXPECT_EQ(m.markerTrackID(), 0);
}

TEST_F(MarkerValues, AListOfMarkersReadsTheTypesAndTracksOnce) {
    Track t;
    ASSERT_TRUE(t.StoreNewDBRecord());
    loadTrack(t);
    for (int i = 0; i < 200; ++i)
        exec("INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP) VALUES (?, ?, ?)",
             {QVariant(t.dbIndexID), QVariant(i * 0.5), QVariant(qint64(1 + i % 7))});
    const QList<Marker> list = Marker::loadForTrack(t.dbIndexID);
    // The counter is static and keeps running, so the test compares a difference. It is read after
    // the list is loaded to leave that step out.
    const quint64 before = MarkerLookup::selectCount();
    // 200 markers with five values each make 1000 reads, which must cost two SELECTs in all.
    for (const Marker& m : list) {
        (void)m.markerTypeName();
        (void)m.markerColor();
        (void)m.markerShape();
        (void)m.markerTypeVisability();
        (void)m.markerTypeEditable();
    }
    EXPECT_EQ(MarkerLookup::selectCount() - before, 2u); // one snapshot of both tables
}

TEST_F(MarkerValues, EscapedTextsTable) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"a&b", "a&amp;b"},
                 {"&x", "&amp;x"},
                 {"<x>", "&lt;x&gt;"},
                 {"say \"hi\"", "say &quot;hi&quot;"},
                 {"it's", "it&apos;s"},
                 {"plain label", "plain label"},
                 {"&amp;", "&amp;amp;"}};
    // The ampersand has to be replaced before the other characters, or the "&" of a fresh "&lt;"
    // would be escaped again. Text that already looks escaped gets no special treatment: "&amp;"
    // becomes "&amp;amp;".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Marker m;
        m.markerLabel = QString::fromLatin1(c.text);
        EXPECT_EQ(m.xmlEscapedLabel(), QString::fromLatin1(c.expected));
    }
    // Every track name is escaped the same way, whatever its characters' places.
    const Marker m = markerAt(1.0, 30, 0.0);
    EXPECT_EQ(m.xmlEscapedTrackName(), "Show &amp; Tell");
}

} // namespace
