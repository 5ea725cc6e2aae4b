// The timecode XML of one timecode object.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QXmlStreamReader>

using namespace ModuleGlobal;

namespace {

// The worked example compares the whole document with this text in front, so every attribute and
// space counts. It holds a datetime, so the comparison needs a writer whose clock stands still.
const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MA xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns=\"http://schemas.malighting.de/grandma2/xml/MA\" "
    "xsi:schemaLocation=\"http://schemas.malighting.de/grandma2/xml/MA "
    "http://schemas.malighting.de/grandma2/xml/3.3.1/MA.xsd\" major_vers=\"3\" minor_vers=\"8\" "
    "stream_vers=\"0\"><Info datetime=\"2021-03-04T18:05:09\" showfile=\"Vardelos\"/>");

// The fields stay strings as read, and QXmlStreamReader gives an empty string for a missing
// attribute. An empty field therefore stands for an attribute the writer left out, such as pressed
// on a release event.
struct Event {
    QString index, time, command, pressed, step, fade;
    QString cueName;
    QStringList cueNumbers;
};

// The events of each Track of a timecode document.
QList<QList<Event>> eventsOf(const QString& xml) {
    QList<QList<Event>> tracks;
    QXmlStreamReader r(xml);
    // The Object at the head of a Track holds No elements too, and it comes before the first
    // Event. Without this flag its numbers would be added to an event that does not exist yet.
    bool inCue = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            if (r.name() == u"Track")
                tracks.append(QList<Event>());
            else if (r.name() == u"Event")
                tracks.last().append({a.value("index").toString(),
                                      a.value("time").toString(),
                                      a.value("command").toString(),
                                      a.value("pressed").toString(),
                                      a.value("step").toString(),
                                      a.value("fade_overwrite").toString(),
                                      {},
                                      {}});
            else if (r.name() == u"Cue") {
                inCue = true;
                // A Cue is read inside its Event, so the last event of the last track is the one
                // it belongs to. An event without a Cue keeps an empty name and an empty number
                // list.
                tracks.last().last().cueName = a.value("name").toString();
            } else if (r.name() == u"No" && inCue)
                tracks.last().last().cueNumbers << r.readElementText();
        } else if (r.isEndElement() && r.name() == u"Cue")
            inCue = false;
    }
    // Malformed XML also ends the loop, as atEnd() turns true on an error. This check keeps a
    // document that breaks off halfway from passing as a short one.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return tracks;
}

// The tests set up tracks, types and markers, then number them with writeXMLData01_CUES, which
// stores MARKER_EXPORT_SEQ_ID, and then pass sequenceRows() to writeXMLData01_TC_XML. The order
// matters: the rows are grouped by the column that the numbering fills, so rows fetched earlier
// would lack the new sequences.
class TimecodeXml : public ExportProject {
protected:
    // The worked example: one track (id 7, 25 fps, offset 3600 s), marker A
    // at 12.0 s (Goto, "Verse") and marker B at 20.0 s (Temp), numbered into
    // sequences 1 and 2 on page 1, executors 1 and 2; latency 2 frames.
    void workedProject() {
        settings.pVardeloExport = ExecPerVardelo;
        settings.pTrackExport = ExportTracksSinglePage;
        settings.pGlobalNegativeOffsetFrames = 2;
        const qint64 track = addTrack(1, "Song", 3600.0, 25, 1, 1, 1, 7);
        addMarker(track, addType(1, "Vocals", 1, "Goto"), 12.0, "Verse");
        addMarker(track, addType(2, "Hit", 2, "Temp"), 20.0, "Boom");
        // A failed ASSERT returns from this helper but not from the test that called it; the test
        // is marked as failed and runs on.
        ASSERT_TRUE(writer.writeXMLData01_CUES());
    }

    RowSetPtr sequenceRows() {
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
            writer.sqlStatementBuilder(QString(), QStringLiteral("MARKERS.MARKER_EXPORT_SEQ_ID")));
        // ASSERT macros need a function that returns void, so a helper that returns the rows has
        // to use EXPECT.
        EXPECT_TRUE(rows);
        return rows;
    }
};

TEST_F(TimecodeXml, WorkedExamplePerTrack) {
    workedProject();
    settings.pTimecodeExport = ExportTimecodePerTrack;
    settings.TimecodeName = "1 Song";
    settings.tcExportFrameRate = "25 FPS";
    ASSERT_TRUE(writer.writeXMLData01_TC_XML(*sequenceRows(), "600", "108000"));
    // The times count 1/30 s after the latency is taken off: 2 frames at 25 fps are 0.08 s, so
    // marker A at 12.0 s becomes 11.92 s, times 30 is 357.6, cut to 357. Marker B gives 19.92 s
    // and 597. Its Temp command adds a second event half a second later, 20.42 s or 612, which has
    // no pressed attribute and no Cue. The track's offset of 3600 s stands in the Timecode element
    // and is not added to the events.
    EXPECT_EQ(
        writer.TimecodePoolsXML,
        kHead +
            "<Timecode index=\"0\" name=\"1 Song\" offset=\"108000\" frame_format=\"25 FPS\" lenght=\"600\">"
            "<Track index=\"0\" active=\"true\" expanded=\"true\"><Object "
            "name=\"Vocals\"><No>30</No><No>1</No>"
            "<No>1</No><No>1</No></Object><SubTrack index=\"0\"><Event index=\"0\" time=\"357\" "
            "command=\"Goto\" pressed=\"true\" step=\"1\"><Cue name=\"Verse\"><No>1</No><No>1</No><No>1</No>"
            "</Cue></Event></SubTrack></Track>"
            "<Track index=\"1\" active=\"true\" expanded=\"true\"><Object name=\"Hit\"><No>30</No><No>1</No>"
            "<No>1</No><No>2</No></Object><SubTrack index=\"0\"><Event index=\"0\" time=\"597\" "
            "command=\"Temp\" pressed=\"true\" step=\"1\"/><Event index=\"1\" time=\"612\" command=\"Temp\" "
            "step=\"1\" fade_overwrite=\"0\"/></SubTrack></Track></Timecode></MA>");
    // Both counters are back at their starting values after the last track, although the Temp
    // track has just written two events.
    EXPECT_EQ(writer.EventCounter, 0);
    EXPECT_EQ(writer.StepCounter, 1);
}

TEST_F(TimecodeXml, WorkedExampleMerged) {
    workedProject();
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    settings.TimecodeName = "Show";
    settings.tcExportFrameRate.clear();
    ASSERT_TRUE(writer.writeXMLData01_TC_XML(*sequenceRows(), "", ""));
    // An empty frame rate and an empty offset leave their attributes out, while an empty length is
    // still written as an empty attribute.
    EXPECT_TRUE(writer.TimecodePoolsXML.contains("<Timecode index=\"0\" name=\"Show\" lenght=\"\">"));
    const auto tracks = eventsOf(writer.TimecodePoolsXML);
    ASSERT_EQ(tracks.size(), 2);
    // Merged tracks share one time line, so the track's offset goes into each event: 3600 s are
    // 108000 units, and 357 becomes 108357.
    EXPECT_EQ(tracks[0][0].time, "108357");
    EXPECT_EQ(tracks[1][0].time, "108597");
    EXPECT_EQ(tracks[1][1].time, "108612");
}

TEST_F(TimecodeXml, CountersPerSequence) {
    settings.pVardeloExport = ExecPerVardelo;
    settings.pTrackExport = ExportTracksSinglePage;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    mPreferences->pUseFadeTimesForMarkers = true;
    const qint64 t = addTrack(1, "T", 0.0, 30, 1, 1);
    const qint64 temp = addType(1, "Flash", 1, "Temp");
    const qint64 go = addType(2, "Step", 2, "Goto");
    addMarker(t, temp, 1.0, "", 2.0); // fade 2 s: released at 3 s
    addMarker(t, temp, 5.0, "", 0.0); // no fade: half a second
    // With no fade argument the release also comes half a second later, at 285.
    addMarker(t, temp, 9.0);
    for (double p : {1.0, 2.0, 3.0})
        addMarker(t, go, p, QStringLiteral("g%1").arg(p));
    writer.writeXMLData01_CUES();
    writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "");
    const auto tracks = eventsOf(writer.TimecodePoolsXML);
    ASSERT_EQ(tracks.size(), 2);
    ASSERT_EQ(tracks[0].size(), 6);
    QStringList indices, steps, times;
    for (const Event& e : tracks[0]) {
        indices << e.index;
        steps << e.step;
        times << e.time;
    }
    // The press and the release each take an index, so three Temp markers fill 0 to 5, but the
    // step stays at 1. The Goto track below starts again at index 0 and raises its step with each
    // cue.
    EXPECT_EQ(indices.join(' '), "0 1 2 3 4 5");
    EXPECT_EQ(steps.join(' '), "1 1 1 1 1 1");
    // The pairs are 1 s and 3 s (30, 90), 5 s and 5.5 s (150, 165), and 9 s and 9.5 s (270, 285).
    EXPECT_EQ(times.join(' '), "30 90 150 165 270 285");
    EXPECT_EQ(tracks[0][1].pressed, "");
    EXPECT_EQ(tracks[0][1].fade, "0");
    ASSERT_EQ(tracks[1].size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[1][i].index, QString::number(i));
        EXPECT_EQ(tracks[1][i].step, QString::number(i + 1));
        EXPECT_EQ(tracks[1][i].cueNumbers, (QStringList{"1", "2", QString::number(i + 1)}));
    }
}

TEST_F(TimecodeXml, OneSequenceForAllTypesMakesEveryEventAGoto) {
    settings.pVardeloExport = SingleExecAllVardelos;
    settings.pTrackExport = ExportTracksSingleExec;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    const qint64 t = addTrack(1, "T");
    addMarker(t, addType(1, "Flash", 1, "Temp"), 1.0);
    addMarker(t, addType(2, "Other", 1, "Whatever"), 2.0);
    writer.writeXMLData01_CUES();
    writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "");
    const auto tracks = eventsOf(writer.TimecodePoolsXML);
    // Both types carry sequence number 1, so they form one track. The Temp marker gets no release
    // event here: two markers give exactly two events, and its own command gives way to Goto.
    ASSERT_EQ(tracks.size(), 1);
    ASSERT_EQ(tracks[0].size(), 2);
    EXPECT_EQ(tracks[0][0].command, "Goto");
    EXPECT_EQ(tracks[0][1].command, "Goto");
}

TEST_F(TimecodeXml, PlainEventsAndGo) {
    settings.pVardeloExport = ExecPerVardelo;
    settings.pTrackExport = ExportTracksSinglePage;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    const qint64 t = addTrack(1, "T");
    addMarker(t, addType(1, "G", 1, "go"), 1.0);
    addMarker(t, addType(2, "P", 2, "Flash"), 2.0);
    writer.writeXMLData01_CUES();
    writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "");
    // The command "go" is matched without regard to case and written as "Go". The name "Flash" is
    // not a known command, so its event below has neither command, pressed nor step, but keeps its
    // Cue.
    EXPECT_TRUE(writer.TimecodePoolsXML.contains(
        "<Event index=\"0\" time=\"30\" command=\"Go\" pressed=\"true\" step=\"1\"><Cue name=\"\">"));
    EXPECT_TRUE(writer.TimecodePoolsXML.contains("<Event index=\"0\" time=\"60\"><Cue name=\"\">"));
}

TEST_F(TimecodeXml, NamesAreEscapedOnceAndTheTextIsOneLine) {
    settings.pTrackExport = ExportTracksExecPerTrack;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    const qint64 t = addTrack(1, "Rock 'n' <Roll>");
    addMarker(t, addType(1, "Hit", 1), 1.0, "Don't\n\"stop\" & <go>\v");
    settings.TimecodeName = "1 A 'b' <c>";
    writer.writeXMLData01_CUES();
    writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "");
    const QString& xml = writer.TimecodePoolsXML;
    EXPECT_FALSE(xml.contains('\n'));
    EXPECT_FALSE(xml.contains('\r'));
    // The cleaning removes the ampersand from the label, so an "&amp;" could come only from
    // escaping a text twice, as in "&amp;lt;".
    EXPECT_FALSE(xml.contains("&amp;"));
    EXPECT_TRUE(xml.contains("name=\"Rock 'n' &lt;Roll&gt;\""));
    const auto tracks = eventsOf(xml);
    ASSERT_EQ(tracks.size(), 1);
    // The line feed and the vertical tab each become an underscore. The double quotes and the
    // ampersand are dropped, which leaves the two spaces around the ampersand side by side.
    EXPECT_EQ(tracks[0][0].cueName, "Don't_stop  <go>_");
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Timecode") {
            EXPECT_EQ(r.attributes().value("name").toString(), "1 A 'b' <c>");
        }
}

TEST_F(TimecodeXml, TimesTruncateTowardZero) {
    // -1.25 s is -37.5 units and must give -37, where rounding down would give -38. In double
    // arithmetic 4.1 * 30 falls just below 123, so cutting the bare product would give 122.
    const std::pair<double, qint64> cases[] = {{0.99, 29}, {-1.25, -37},     {11.92, 357}, {10.5, 315},
                                               {4.1, 123}, {3711.0, 111330}, {0.0, 0}};
    for (const auto& [seconds, units] : cases)
        EXPECT_EQ(XmlWriteTimecode::MA2Frame30Calc(seconds), units) << seconds;
}

TEST_F(TimecodeXml, LatencyFloorsAtZeroBeforeTheMergedOffset) {
    settings.pVardeloExport = SingleExecAllVardelos;
    settings.pTrackExport = ExportTracksSingleExec;
    settings.pTimecodeExport = ExportTimecodeMergeTracks;
    settings.pGlobalNegativeOffsetFrames = 10;
    const qint64 early = addTrack(1, "Early", -2.0, 25);
    const qint64 late = addTrack(2, "Late", 100.0, 25);
    const qint64 type = addType(1, "Hit", 1);
    addMarker(early, type, 0.1);
    addMarker(late, type, 0.2);
    writer.writeXMLData01_CUES();
    writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "");
    const auto tracks = eventsOf(writer.TimecodePoolsXML);
    ASSERT_EQ(tracks.size(), 1);
    ASSERT_EQ(tracks[0].size(), 2);
    // The latency of 10 frames at 25 fps is 0.4 s, more than either position, so both are held at
    // 0 before the track offset is added. Adding the offset first would give the late marker 100.2
    // - 0.4 = 99.8 s, or 2994.
    EXPECT_EQ(tracks[0][0].time, "-60");  // 0 + (-2 s)
    EXPECT_EQ(tracks[0][1].time, "3000"); // 0 + 100 s
}

// The numbering hands the timecode objects the markers it has just numbered;
// an object built on them must be the one built on the markers read back
// from MARKERS, in every grouping and both kinds of object.
TEST_F(TimecodeXml, TheNumberedMarkersAreTheOnesReadBack) {
    mPreferences->pUseFadeTimesForMarkers = true;
    settings.pVardeloExport = ExecPerVardelo;
    settings.pGlobalNegativeOffsetFrames = 2;
    const qint64 a = addTrack(2, "A", 30.5, 25, 1, 1);
    const qint64 b = addTrack(1, "B", 0.0, 30, 2, 1);
    const qint64 types[] = {addType(1, "Go", 1, "Go"), addType(2, "Flash", 2, "Temp"),
                            addType(3, "Fixed", 3, "Temp", 1), addType(4, "Plain", 3, "Plain")};
    // Positions out of ID order and repeated; fades; notes to escape.
    const double positions[] = {9.0, 1.0, 5.5, 1.0, 3.25, 7.0, 0.04, 5.5, 2.0, 8.0, 6.0, 4.0, 5.5, 1.0};
    for (int m = 0; m < 14; ++m)
        addMarker(m % 3 ? a : b, types[m % 4], positions[m], QStringLiteral("n%1 <'\"&\u00e9\n>").arg(m),
                  m % 5 * 0.75);

    const auto freshWriter = [&](XmlWriteTimecode& w) {
        // Both writers need the same fixed time, or the datetime in the head could differ between
        // two otherwise equal documents.
        w.Settings = &settings;
        w.Clock = [] { return fixedTime(); };
    };
    for (const auto grouping : {ExportTracksSingleExec, ExportTracksExecPerTrack, ExportTracksSinglePage,
                                ExportTracksPagePerTrack}) {
        for (const auto timecode : {ExportTimecodePerTrack, ExportTimecodeMergeTracks}) {
            SCOPED_TRACE(QStringLiteral("grouping %1, timecode %2").arg(grouping).arg(timecode).toStdString());
            settings.pTrackExport = grouping;
            settings.pTimecodeExport = timecode;
            XmlWriteTimecode numbered;
            freshWriter(numbered);
            ASSERT_TRUE(numbered.writeXMLData01_CUES());
            // The rows are fetched anew in each pass, as the numbering before them stores the
            // sequences for the grouping just set.
            const RowSetPtr rows = sequenceRows();
            ASSERT_TRUE(numbered.writeXMLData01_TC_XML(*rows, "1", ""));
            // This writer has numbered nothing, so it has to take its markers from the table,
            // while the one above still holds its own.
            XmlWriteTimecode reading;
            freshWriter(reading);
            ASSERT_TRUE(reading.writeXMLData01_TC_XML(*rows, "1", ""));
            EXPECT_EQ(numbered.TimecodePoolsXML, reading.TimecodePoolsXML);
            // Two documents without events would also be equal; this makes sure there was
            // something to compare.
            EXPECT_GE(numbered.TimecodePoolsXML.count(QLatin1String("<Event ")), 3);
        }
    }
}

TEST_F(TimecodeXml, AMarkerWhoseNumbersCannotBeWrittenIsLeftOut) {
    settings.pVardeloExport = ExecPerVardelo;
    settings.pTrackExport = ExportTracksSinglePage;
    settings.pTimecodeExport = ExportTimecodePerTrack;
    const qint64 t = addTrack(1, "T", 0.0, 30, 1, 1);
    const qint64 type = addType(1, "Step", 1, "Goto");
    addMarker(t, type, 1.0, "first");
    const qint64 refused = addMarker(t, type, 2.0, "refused");
    addMarker(t, type, 3.0, "third");
    // The trigger stops just the update that gives this one marker a sequence. Setting the column
    // to NULL still passes, so numbers can be cleared, and ABORT undoes the failing statement
    // alone, so the other markers keep theirs.
    ModuleDatabase::myDB()->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF MARKER_EXPORT_SEQ_ID ON MARKERS"
                       " WHEN NEW.ID = %1 AND NEW.MARKER_EXPORT_SEQ_ID IS NOT NULL"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(refused));
    ASSERT_TRUE(writer.writeXMLData01_CUES());
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard.at(0).contains("refused"));
    EXPECT_TRUE(numbersOf(refused).sequence.isNull());

    ASSERT_TRUE(writer.writeXMLData01_TC_XML(*sequenceRows(), "0", ""));
    // Its row still makes a track of the object (its sequence is NULL), one
    // without events.
    QList<Event> events;
    // The tracks are joined so that the test does not depend on where the empty one stands.
    for (const QList<Event>& track : eventsOf(writer.TimecodePoolsXML))
        events += track;
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].cueName, "first");
    EXPECT_EQ(events[0].cueNumbers, (QStringList{"1", "1", "1"}));
    EXPECT_EQ(events[1].cueName, "third");
    // The refused marker still used up cue number 2, so the third keeps 3 and the numbers show a
    // gap.
    EXPECT_EQ(events[1].cueNumbers, (QStringList{"1", "1", "3"}));
}

TEST_F(TimecodeXml, NoSequenceRowsGiveAnEmptyTimecode) {
    settings.pTimecodeExport = ExportTimecodePerTrack;
    settings.TimecodeName = "Empty";
    settings.tcExportFrameRate = "30 FPS";
    writer.EventCounter = 4;
    ASSERT_TRUE(writer.writeXMLData01_TC_XML(*sequenceRows(), "0", "15"));
    EXPECT_TRUE(writer.TimecodePoolsXML.endsWith(
        "<Timecode index=\"0\" name=\"Empty\" offset=\"15\" frame_format=\"30 FPS\" lenght=\"0\"/></MA>"));
    // The counter is reset in the course of writing tracks; with no rows the value set beforehand
    // stays.
    EXPECT_EQ(writer.EventCounter, 4);
}

} // namespace
