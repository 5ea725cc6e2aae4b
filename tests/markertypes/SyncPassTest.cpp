// The marker sync pass: broadcast and listen through files in a temporary
// folder, and the listener's refusal to lose markers over a bad file.
#include "MarkerTypesFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/XmlInputScan.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/SyncMarkersNow.h"
#include "markertypes/sync/XmlMarkerExport.h"
#include "support/HostileXml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a test that
// needs the file to exist has to check for content or existence itself.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first, so the file holds exactly the given data, and it is flushed and closed on
// return, before the next pass looks at it. A failed ASSERT here leaves only this helper; the
// calling test carries on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

// The tests set up marker types whose sync value is 1 for a type that broadcasts to its file and 2
// for one that listens to it. The temporary folder outlives newProject(), which lets one test play
// both sides: a first project writes the file and a second one reads it.
class SyncPassTest : public MarkerTypesFixture {
protected:
    // One pass, then what it reported: problems are shown once the pass has
    // ended, from the event loop.
    ModuleGlobal::SyncPassOutcome syncPassOutcome() {
        // The outcome is taken before the posted events run, so it describes the pass alone.
        // Sending the events by hand delivers the queued reports without an event loop; a check of
        // the message count straight after the pass would otherwise come too early.
        const ModuleGlobal::SyncPassOutcome outcome = ModuleGlobal::SyncMarkersPass();
        QCoreApplication::sendPostedEvents();
        return outcome;
    }
    // True also when a file was refused or a single import failed; the test that drops the MARKERS
    // table is where it comes back false. Tests that need to know whether markers changed use
    // syncPassOutcome() instead.
    bool syncPass() { return syncPassOutcome().ranThrough; }
};

TEST_F(SyncPassTest, BroadcastThenListenGivesTheSameMarkers) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    // Names and labels with apostrophes, ampersands, angle brackets, quotes
    // and line breaks, on two tracks; one track name of each kind too.
    const qint64 odd = addTrack(QStringLiteral("Tom & Jerry <live>\n\"encore\""));
    const qint64 hits = addMarkerType(QStringLiteral("Hit's & \"Misses\""), 8, 1, path);
    addMarker(trackIntro, hits, 12.5, QStringLiteral("Drop <big> & loud"), 1.5);
    // An XML reader turns a raw tab or line break inside an attribute value into a space, so this
    // label comes back unchanged only if the writer puts them out as character references.
    addMarker(trackRock, hits, 83.2, QStringLiteral("Kick's 1\nsecond line\r\nthird\ttab"));
    addMarker(trackIntro, hits, 3.04, QString());
    // The sum is 0.30000000000000004 as a double, a position that takes 17 significant digits to
    // write without loss.
    addMarker(odd, hits, 0.1 + 0.2, QStringLiteral("100% \"go\" ' <cue>"));
    // A marker of a type that does not sync, there to show that the file is filled by type and not
    // with the whole project.
    addMarker(trackIntro, typeId(QStringLiteral("Audio")), 5.0, QStringLiteral("not broadcast"));
    // Taken before the pass and kept as plain values, so it can still be compared after
    // newProject() has replaced the project it came from.
    const QList<MarkerValues> sent = markersOfType(hits);

    ASSERT_TRUE(syncPass());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join(QLatin1Char('\n')).toStdString();
    const QByteArray file = readAll(path);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.contains("<Vardelos")) << file.constData();
    EXPECT_TRUE(file.contains("major_vers=\"0\""));
    EXPECT_TRUE(file.contains("minor_vers=\"82\""));
    EXPECT_FALSE(file.contains("not broadcast"));
    // This searches the whole text of the file, so no position may contain the same characters.
    // 12.5 does not, but a marker added at 1.5 or 21.5 would break the check.
    EXPECT_FALSE(file.contains("1.5")) << "the fade does not travel";

    // The other project: the same track names, a listening type of the
    // broadcasting type's name, and an old marker that the file replaces.
    newProject();
    // The file names tracks by their text, not by row ID, so the second project needs tracks of
    // exactly the same names for the markers to find their place.
    const qint64 rock = addTrack(QStringLiteral("Rock 'n' Roll"));
    const qint64 intro = addTrack(QStringLiteral("Intro"));
    addTrack(QStringLiteral("Tom & Jerry <live>\n\"encore\""));
    const qint64 listener = addMarkerType(QStringLiteral("Hit's & \"Misses\""), 8, 2, path);
    addMarker(intro, listener, 99.0, QStringLiteral("old"));
    (void)rock;
    // Building the project may already have set the flag; cleared here, it can only be true below
    // because of the pass.
    App().SaveNeeded = false;

    ASSERT_TRUE(syncPass());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join(QLatin1Char('\n')).toStdString();
    // Equality also covers the marker at 99.0: had the import added to the old markers instead of
    // replacing them, the list would be one longer.
    EXPECT_EQ(markersOfType(listener), sent);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
    // Imported markers carry no fade.
    EXPECT_EQ(
        ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QStringLiteral("FADE"), QVariant(0.0)),
        sent.size());

    // A second pass gives the same markers again, not twice as many.
    ASSERT_TRUE(syncPass());
    EXPECT_EQ(markersOfType(listener), sent);
}

TEST_F(SyncPassTest, FileOfAnOlderWriterWithNamesEscapedTwiceReadsRight) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    // A label here is decoded in two steps: the XML reader turns &amp;lt;big&amp;gt; into
    // &lt;big&gt;, and a second unescaping turns that into <big>. The last marker names a track
    // that the project does not have; it is dropped without a report and without holding back the
    // others.
    writeAll(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="0" minor_vers="82">
    <Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="12.5" Label="Drop &amp;lt;big&amp;gt;"/>
        <Marker MarkerTypeName="Hits" TrackName="Rock &amp;apos;n&amp;apos; Roll" Position="83.2" Label="Kick&amp;apos;s 1"/>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="3.04" Label=""/>
        <Marker MarkerTypeName="Hits" TrackName="No Such Track" Position="1" Label="lost"/>
    </Markers>
</Vardelos>
)");
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    ASSERT_TRUE(syncPass());
    // The file gives the positions as 12.5, 83.2 and 3.04. The expected list follows the order of
    // markersOfType(), by track and then by position, not the order of the file.
    const QList<MarkerValues> expected = {
        {QStringLiteral("Intro"), 3.04, QString()},
        {QStringLiteral("Intro"), 12.5, QStringLiteral("Drop <big>")},
        {QStringLiteral("Rock 'n' Roll"), 83.2, QStringLiteral("Kick's 1")},
    };
    EXPECT_EQ(markersOfType(hits), expected);
}

TEST_F(SyncPassTest, ListenerKeepsItsMarkersUnlessTheFileIsWhole) {
    // The whole file from which many of the cases below are derived by a single change, and which
    // ends each case as the file that is accepted.
    const QByteArray good = R"(<Vardelos major_vers="0" minor_vers="82"><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="new"/>
    </Markers></Vardelos>)";
    // A document type declaration that a declared encoding brings the
    // reader to, whole and cut off inside it: the reader would report the
    // cut-off one as not well-formed only after going through all of it.
    const QString hidden = HostileXml::hiddenDeclarationOfAttributes(2000);
    // The offset is the byte at which the declaration starts, and cut is how many bytes are
    // dropped from the end: 0 leaves the data whole, 20 ends it early.
    const auto hiddenAt = [&](int offset, const char* encoding, int cut) {
        const QByteArray data = HostileXml::afterDeclaredEncoding(offset, encoding, hidden);
        return data.left(data.size() - cut);
    };
    // Content is optional because an absent file and an empty one are different cases: the absent
    // file is the only one that goes unreported. Replacing "Vardelos" changes both the opening and
    // the closing tag, so that case stays well-formed and fails on its root alone, while replacing
    // only "</Markers>" leaves tags that do not match. Dropping the last 3 bytes ends the text at
    // "</Vardel", after every marker has been read, and must still count as cut off.
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file at all
        bool reported;
        const char* why = ""; // in the report
    } cases[] = {
        {"a declaration from byte 76 on, in a declared encoding", hiddenAt(76, "UTF16", 0), true,
         "document type declaration"},
        {"a declaration from byte 78 on, in a declared encoding", hiddenAt(78, "UTF-16", 0), true,
         "document type declaration"},
        {"a declaration from byte 76 on, cut off", hiddenAt(76, "UTF16", 20), true, "document type declaration"},
        {"a declaration from byte 78 on, cut off", hiddenAt(78, "UTF-16", 20), true, "document type declaration"},
        {"a declaration from byte 80 on, cut off", hiddenAt(80, "UTF-16", 20), true, "document type declaration"},
        {"a declaration from byte 82 on, cut off", hiddenAt(82, "UTF-16", 20), true, "document type declaration"},
        {"missing file", std::nullopt, false},
        {"empty file", QByteArray(), true},
        {"truncated", good.left(good.size() / 2), true},
        {"truncated at the end", good.left(good.size() - 3), true},
        {"not well-formed", QByteArray(good).replace("</Markers>", "</Marker>"), true},
        {"wrong root", QByteArray(good).replace("Vardelos", "Other"), true},
        {"no Markers element", "<Vardelos><Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\"/></Vardelos>",
         true},
        {"not XML at all", "Intro;1;new", true},
        {"a document type declaration", HostileXml::declarationOfAttributes("Marker", 1000, false) + good,
         true, "document type declaration"},
        {"too many attributes on a marker",
         QByteArray(good).replace("Label=\"new\"", "Label=\"new\"" + HostileXml::attributes(0, 1000)), true,
         "attributes"},
        {"too long a comment",
         QByteArray(good).replace(
             "<Markers>", "<Markers><!--" + QByteArray(XmlInputScan::kSyncFile.tokenLength + 1, 'x') + "-->"),
         true, "characters"},
    };
    // Each case runs three passes over one path: one that meets the bad content, one that meets it
    // again, and one after the content has become good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message counts below are per case, so they rely on a new project starting with no
        // messages and no memory of problems already shown.
        newProject();
        const qint64 intro = addTrack(QStringLiteral("Intro"));
        const qint64 rock = addTrack(QStringLiteral("Rock"));
        const QString path = temp.file(QStringLiteral("listen.xml"));
        // The previous case left a good file under this name. Without the removal, the case that
        // has no file would import that one.
        QFile::remove(path);
        if (c.content)
            writeAll(path, *c.content);
        const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
        // The two old markers sit on different tracks, while the good file has a marker for Intro
        // only. That way the last check can tell a replacement of the whole type from one made
        // track by track.
        addMarker(intro, hits, 10.0, QStringLiteral("a"));
        addMarker(rock, hits, 20.0, QStringLiteral("b"));
        const QList<MarkerValues> before = markersOfType(hits);
        App().SaveNeeded = false;

        // A refused file does not stop the pass; it only leaves this listener's markers as they
        // were.
        EXPECT_TRUE(syncPass());
        EXPECT_EQ(markersOfType(hits), before);
        // Nothing was changed, so the project must not ask to be saved merely because a file was
        // bad.
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_EQ(messages.standard.size(), c.reported ? 1 : 0);
        // The size check above is an EXPECT and lets the test go on, so this guard keeps the
        // access to the first message off an empty list.
        if (!messages.standard.isEmpty()) {
            EXPECT_TRUE(messages.standard[0].contains(QLatin1String(c.why)))
                << messages.standard[0].toStdString();
        }
        // The same problem is not shown again at the next pass.
        EXPECT_TRUE(syncPass());
        EXPECT_EQ(markersOfType(hits), before);
        EXPECT_EQ(messages.standard.size(), c.reported ? 1 : 0);

        // Once the file is whole, the next pass replaces the markers.
        writeAll(path, good);
        EXPECT_TRUE(syncPass());
        // Both old markers are gone, including the one on Rock, a track the file does not mention:
        // the file stands for all markers of the type in the project.
        EXPECT_EQ(markersOfType(hits),
                  (QList<MarkerValues>{{QStringLiteral("Intro"), 1.0, QStringLiteral("new")}}));
    }
}

TEST_F(SyncPassTest, ListenerTakesOnlyItsOwnTypeAndNothingPilesUp) {
    const QString path = temp.file(QStringLiteral("mixed.xml"));
    // One file with markers for two types. Both name a type and a track that the project has, so
    // only the listener's own type name can keep the second one out.
    writeAll(path, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="mine"/>
        <Marker MarkerTypeName="Audio" TrackName="Intro" Position="2" Label="another type's"/>
    </Markers></Vardelos>)");
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    const qint64 audio = typeId(QStringLiteral("Audio"));
    // Three passes over an unchanged file; an import that only added would end with 3 markers
    // instead of 1.
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE(syncPass());
    EXPECT_EQ(markersOfType(hits).size(), 1);
    EXPECT_TRUE(markersOfType(audio).isEmpty());
}

TEST_F(SyncPassTest, BroadcastWithoutMarkersWritesAnEmptyMarkersElementThatEmptiesTheListener) {
    const QString path = temp.file(QStringLiteral("Empty.xml"));
    // No marker is added to this type, yet the broadcast still has to write a file, as the read
    // below needs one.
    addMarkerType(QStringLiteral("Empty"), 8, 1, path);
    ASSERT_TRUE(syncPass());
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(path, content, error)) << error.toStdString();
    // A Markers element with nothing in it is a valid statement that there are no markers. That
    // differs from a file of zero bytes or one without the element, both of which a listener
    // refuses.
    EXPECT_TRUE(content.markers.isEmpty());

    newProject();
    const qint64 intro = addTrack(QStringLiteral("Intro"));
    const qint64 listener = addMarkerType(QStringLiteral("Empty"), 8, 2, path);
    addMarker(intro, listener, 4.0, QStringLiteral("gone after the pass"));
    App().SaveNeeded = false;
    ASSERT_TRUE(syncPass());
    EXPECT_TRUE(markersOfType(listener).isEmpty());
    EXPECT_TRUE(App().SaveNeeded) << "removed markers are a change to save";
}

TEST_F(SyncPassTest, BroadcastNeverOverwritesWhatIsNotASyncFile) {
    const QString notes = temp.file(QStringLiteral("notes.xml"));
    writeAll(notes, "<Document><Important/></Document>");
    const QString script = temp.file(QStringLiteral("script.sh"));
    writeAll(script, "echo hello\n");
    // The three ways a path is turned down here: the file holds another document, the name does
    // not end in .xml, or the path is relative.
    const struct {
        const char* name;
        QString path;
        QByteArray before;
    } cases[] = {
        {"another XML file", notes, "<Document><Important/></Document>"},
        {"not an .xml name", script, "echo hello\n"},
        {"a relative path", QStringLiteral("relative.xml"), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newProject();
        const qint64 intro = addTrack(QStringLiteral("Intro"));
        const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, c.path);
        addMarker(intro, type, 1.0, QStringLiteral("x"));
        EXPECT_TRUE(syncPass());
        // A relative path resolves against the working directory, outside the temporary folder, so
        // the check there is that no file has appeared at all.
        if (QFileInfo(c.path).isAbsolute())
            EXPECT_EQ(readAll(c.path), c.before);
        else
            EXPECT_FALSE(QFileInfo::exists(c.path));
        // An ASSERT, because the next line reads the first message and would be out of range on an
        // empty list.
        ASSERT_EQ(messages.standard.size(), 1);
        EXPECT_TRUE(messages.standard[0].contains(QStringLiteral("could not be broadcast")))
            << messages.standard[0].toStdString();
        EXPECT_TRUE(syncPass());
        EXPECT_EQ(messages.standard.size(), 1) << "shown once, not at every pass";
    }
}

TEST_F(SyncPassTest, BroadcastReplacesItsFileWholeAndLeavesNoTemporaryFile) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    addMarker(trackIntro, type, 1.0, QStringLiteral("first"));
    ASSERT_TRUE(syncPass());
    // The second pass has to publish both markers. Appending to the file would give a second root
    // element, which the read below would not accept, and writing only the new marker would give a
    // count of 1.
    addMarker(trackIntro, type, 2.0, QStringLiteral("second"));
    ASSERT_TRUE(syncPass());
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(path, content, error));
    EXPECT_EQ(content.markers.size(), 2);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    // The one entry is Hits.xml itself.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SyncPassTest, BroadcastToAFolderThatHasGoneIsReportedOnce) {
    // The subfolder has not been created, so there is nowhere to write the file.
    const QString path = temp.file(QStringLiteral("gone/Hits.xml"));
    addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    EXPECT_TRUE(syncPass());
    EXPECT_TRUE(syncPass());
    EXPECT_EQ(messages.standard.size(), 1);
    // Back again: the file is written and a later loss is reported anew.
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("gone")));
    // This successful write also ends the earlier problem. That is why losing the folder again
    // below counts as a new problem and brings the messages to 2, although the cause is the same
    // as before.
    EXPECT_TRUE(syncPass());
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_TRUE(QDir(temp.file(QStringLiteral("gone"))).removeRecursively());
    EXPECT_TRUE(syncPass());
    EXPECT_EQ(messages.standard.size(), 2);
}

TEST_F(SyncPassTest, DatabaseErrorEndsThePassBeforeTheListenHalf) {
    const QString path = temp.file(QStringLiteral("listen.xml"));
    // The listener's file is whole, so nothing about it could be reported; the one message
    // expected below comes from the database.
    writeAll(path, "<Vardelos><Markers/></Vardelos>");
    addMarkerType(QStringLiteral("Out"), 8, 1, temp.file(QStringLiteral("Out.xml")));
    addMarkerType(QStringLiteral("In"), 9, 2, path);
    // With the table gone, the broadcasting type's markers cannot be read. Unlike a refused file,
    // which concerns one type only, this ends the pass and ranThrough comes back false.
    ModuleDatabase::myDB()->execute(QStringLiteral("DROP TABLE MARKERS"));
    EXPECT_FALSE(syncPass());
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard[0].startsWith(QStringLiteral("DB Error: ")))
        << messages.standard[0].toStdString();
    // The table is still absent, so the second pass fails in the same way but adds no second
    // message.
    EXPECT_FALSE(syncPass());
    EXPECT_EQ(messages.standard.size(), 1);
}

// The project has a marker but no type with a sync value, so the pass has nothing to do. It still
// counts as having run through, and it leaves both the marker and the save flag alone.
TEST_F(SyncPassTest, ProjectWithoutSyncTypesChangesNothing) {
    addMarker(trackIntro, typeId(QStringLiteral("Audio")), 1.0, QStringLiteral("x"));
    App().SaveNeeded = false;
    EXPECT_TRUE(syncPass());
    EXPECT_EQ(markerCount(), 1);
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(SyncPassTest, ImportThatFailsInTheDatabaseKeepsTheOldMarkers) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    writeAll(path, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="one"/>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="2" Label="two"/>
    </Markers></Vardelos>)");
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    addMarker(trackRock, hits, 7.0, QStringLiteral("old"));
    const QList<MarkerValues> before = markersOfType(hits);
    // The second insert fails: the first, and the removal, are undone too.
    ModuleDatabase::myDB()->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MARKERS WHEN NEW.NOTE = 'two' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // RAISE(ABORT) undoes only the insert that failed, not the statements before it. The old
    // marker at 7.0 can therefore come back only if the removal and both inserts share one
    // transaction that is rolled back. The pass itself still runs through.
    EXPECT_TRUE(syncPass());
    EXPECT_EQ(markersOfType(hits), before);
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard[0].startsWith(QStringLiteral("DB Error: ")));
}

TEST_F(SyncPassTest, CharactersXmlCannotCarryAreLeftOutAndTheFileStaysReadable) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    // XML 1.0 allows neither the form feed nor U+0001, not even as character references, but does
    // allow the tab, so the label ends up as "abc", a tab and "d". The literal is split because \x
    // takes as many hex digits as follow: without the break, the c would become part of the
    // escape.
    addMarker(trackIntro, hits, 1.0,
              QStringLiteral("a\fb\x01"
                             "c\td"));
    ASSERT_TRUE(syncPass());
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(path, content, error)) << error.toStdString();
    ASSERT_EQ(content.markers.size(), 1);
    EXPECT_EQ(content.markers[0].label, QStringLiteral("abc\td"));
}

namespace {

// Row IDs rather than values, so a test can ask whether the rows themselves were left in place.
// The fixed order makes two lists comparable with ==.
QList<qint64> markerIds(qint64 typeId) {
    QList<qint64> ids;
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT ID FROM MARKERS WHERE MARKER_TYPE_INDEX_LOOKUP = ? ORDER BY ID"),
        {QVariant(typeId)});
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        ids << rows->intColumn(QStringLiteral("ID"));
    return ids;
}

// Opened for reading and writing because setFileTime() needs an open file, while WriteOnly on its
// own would truncate it and lose the content.
void setModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

QByteArray manyMarkers(int count, const QByteArray& element) {
    QByteArray data = "<Vardelos><Markers>";
    // The wrapping tags take 19 and 21 bytes, 40 together, so 64 spare bytes hold them and the
    // array does not have to grow while it is filled.
    data.reserve(count * element.size() + 64);
    for (int i = 0; i < count; ++i)
        data += element;
    data += "</Markers></Vardelos>";
    return data;
}

} // namespace

TEST_F(SyncPassTest, ListenerRestsWhileNothingChanges) {
    const QByteArray file = R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1.5" Label="one"/>
        <Marker MarkerTypeName="Hits" TrackName="Rock 'n' Roll" Position="2" Label="two"/>
    </Markers></Vardelos>)";
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    writeAll(path, file);
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    // The first pass does the import and must report a change; the IDs taken after it are the
    // state that the quiet passes below have to preserve.
    ModuleGlobal::SyncPassOutcome pass = syncPassOutcome();
    ASSERT_TRUE(pass.ranThrough);
    EXPECT_TRUE(pass.markersChanged);
    const QList<qint64> ids = markerIds(hits);
    ASSERT_EQ(ids.size(), 2);

    // The cases build on each other, with no new project in between: each one starts from the file
    // that the case before it left behind.
    const struct {
        const char* name;
        std::function<void()> between;
    } cases[] = {
        {"file untouched", [] {}},
        {"file written again with the same markers", [&] { writeAll(path, file); }},
        {"same markers in another order and layout",
         [&] {
             // Here 2.0 stands for 2 and 1.50 for 1.5, the markers are swapped and the version
             // differs. The bytes are all different but the markers are equal, so the file is read
             // again and only a comparison of the parsed values finds nothing to do.
             writeAll(path, R"(<Vardelos major_vers="0" minor_vers="90"><Markers>
                 <Marker MarkerTypeName="Hits" TrackName="Rock 'n' Roll" Position="2.0" Label="two"/>
                 <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1.50" Label="one"/></Markers></Vardelos>)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.between();
        // Both flags were set by the import, so they have to be cleared before the passes for the
        // checks after the loop to mean anything.
        App().SaveNeeded = false;
        ModuleGlobal::AutoBackupChangesToSave = false;
        // The first of the three passes may have to read a rewritten file, the later ones meet it
        // unchanged; none of them may report a change.
        for (int n = 0; n < 3; ++n) {
            pass = syncPassOutcome();
            ASSERT_TRUE(pass.ranThrough);
            EXPECT_FALSE(pass.markersChanged);
        }
        EXPECT_FALSE(App().SaveNeeded);
        EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
        EXPECT_EQ(markerIds(hits), ids) << "the listened markers keep their rows";
    }
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join(QLatin1Char('\n')).toStdString();

    // A real change still comes through.
    writeAll(path, QByteArray(file).replace("Label=\"two\"", "Label=\"three\""));
    pass = syncPassOutcome();
    ASSERT_TRUE(pass.ranThrough);
    EXPECT_TRUE(pass.markersChanged);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
    // The edited marker is on Rock 'n' Roll, which markersOfType() lists after Intro, so it is the
    // last one.
    EXPECT_EQ(markersOfType(hits).last().label, QStringLiteral("three"));
}

TEST_F(SyncPassTest, ListenerDoesNotReadAFileThatIsUnchangedSinceTheLastPass) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    writeAll(path, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="aaa"/></Markers></Vardelos>)");
    // An hour back, so that this time cannot coincide with the one the file system gives to a file
    // written during the test.
    const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-3600);
    setModified(path, stamp);
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    ASSERT_TRUE(syncPass());
    // The pass stores the file's modification time with the marker type; it must be there for a
    // later pass to compare against.
    EXPECT_FALSE(typeColumn(hits, QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME"))
                     .toString()
                     .isEmpty());

    // Same size, same time: taken as the file already read.
    writeAll(path, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="bbb"/></Markers></Vardelos>)");
    // Writing has just moved the time to now, so it is set back. As "aaa" and "bbb" are equally
    // long, neither size nor time shows that the content differs.
    setModified(path, stamp);
    ASSERT_TRUE(syncPass());
    // The old label is the proof that the file was not opened: reading it would have brought in
    // "bbb". value(0) gives a default marker on an empty list, so a failure here does not crash.
    EXPECT_EQ(markersOfType(hits).value(0).label, QStringLiteral("aaa"));
    // Its time moves: read again.
    setModified(path, stamp.addSecs(1));
    ASSERT_TRUE(syncPass());
    EXPECT_EQ(markersOfType(hits).value(0).label, QStringLiteral("bbb"));
}

TEST_F(SyncPassTest, BroadcastLeavesItsFileAloneWhileItsMarkersStayTheSame) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    addMarker(trackIntro, type, 1.0, QStringLiteral("first"));
    ASSERT_TRUE(syncPass());
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Moves the published file an hour into the past. A pass that wrote it again, even with
    // identical content, would give it the current time.
    setModified(path, old);
    ASSERT_TRUE(syncPass());
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), old) << "nothing to publish, nothing written";

    addMarker(trackIntro, type, 2.0, QStringLiteral("second"));
    ASSERT_TRUE(syncPass());
    EXPECT_NE(QFileInfo(path).lastModified().toUTC(), old);
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(path, content, error));
    EXPECT_EQ(content.markers.size(), 2);
}

TEST_F(SyncPassTest, PassReportsWhetherItChangedMarkers) {
    // The flag speaks of markers in this project, not of files. The test adds to one project step
    // by step: no syncing type, then a broadcaster, then a listener beside it.
    ModuleGlobal::SyncPassOutcome pass = syncPassOutcome();
    ASSERT_TRUE(pass.ranThrough);
    EXPECT_FALSE(pass.markersChanged) << "no type syncs";

    const qint64 out = addMarkerType(QStringLiteral("Out"), 8, 1, temp.file(QStringLiteral("Out.xml")));
    addMarker(trackIntro, out, 1.0, QStringLiteral("x"));
    pass = syncPassOutcome();
    ASSERT_TRUE(pass.ranThrough);
    // The pass has just created Out.xml, and still this is no change, as the project's own markers
    // stay what they were.
    EXPECT_FALSE(pass.markersChanged) << "a broadcast changes no marker of the project";

    const QString in = temp.file(QStringLiteral("In.xml"));
    writeAll(in, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="In" TrackName="Intro" Position="1" Label="x"/></Markers></Vardelos>)");
    addMarkerType(QStringLiteral("In"), 9, 2, in);
    pass = syncPassOutcome();
    ASSERT_TRUE(pass.ranThrough);
    EXPECT_TRUE(pass.markersChanged) << "the listener took the file's marker";
}

TEST_F(SyncPassTest, BroadcastMayReplaceAnEmptyOrCutOffSyncFile) {
    // The pattern of a complete sync file; the cases cut it at various places or alter it inside.
    const QByteArray whole = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="0" minor_vers="82">
    <Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="12.5" Label="Drop"/>
    </Markers>
</Vardelos>
)";
    // A file may be replaced if it is empty or blank, or if it simply ends too early for a sync
    // file. left(20) leaves only the start of the XML declaration, before any root name, and is
    // still accepted. Another root name, a mismatched tag or a document type declaration protects
    // the file, even when it is also cut off. In the last case the declaration adds 20 bytes and
    // left() keeps 10 fewer than the original size, so 30 bytes are lost from the end.
    const struct {
        const char* name;
        QByteArray before;
        bool replaced;
    } cases[] = {
        {"empty", QByteArray(), true},
        {"only blanks", "  \n\t\n", true},
        {"cut off in the declaration", whole.left(20), true},
        {"cut off in the root", whole.left(whole.indexOf("major_vers")), true},
        {"cut off in a marker", whole.left(whole.indexOf("Position")), true},
        {"cut off before the end", whole.left(whole.lastIndexOf("</Vardelos>")), true},
        {"another document, cut off", "<Document><Important>keep", false},
        {"another document", "<Document><Important/></Document>", false},
        {"text", "just some text", false},
        {"a sync file with an error inside", QByteArray(whole).replace("</Markers>", "</Marker>"), false},
        {"a sync file with a document type declaration",
         QByteArray(whole).replace("\n<Vardelos", "\n<!DOCTYPE Vardelos>\n<Vardelos"), false},
        {"a sync file with a document type declaration, cut off",
         QByteArray(whole).replace("\n<Vardelos", "\n<!DOCTYPE Vardelos>\n<Vardelos").left(whole.size() - 10),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newProject();
        const qint64 intro = addTrack(QStringLiteral("Intro"));
        const QString path = temp.file(QStringLiteral("Hits.xml"));
        writeAll(path, c.before);
        const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
        addMarker(intro, type, 1.0, QStringLiteral("published"));
        EXPECT_TRUE(syncPass());
        if (c.replaced) {
            EXPECT_TRUE(readAll(path).contains("published"));
            EXPECT_TRUE(messages.standard.isEmpty()) << messages.standard.join('\n').toStdString();
        } else {
            // Byte for byte the same: a refused broadcast must not touch the file, and it is
            // reported once.
            EXPECT_EQ(readAll(path), c.before);
            EXPECT_EQ(messages.standard.size(), 1);
        }
    }
}

TEST_F(SyncPassTest, ListenerRefusesAFileWithTooManyMarkersOnce) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    const QByteArray element = "<Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\" Position=\"1\"/>";
    // One marker over the limit. Each of them fits the listening type and an existing track, so
    // their number is the only reason left to refuse the file.
    writeAll(path, manyMarkers(SyncFile::kMaxMarkers + 1, element));
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    addMarker(trackRock, hits, 7.0, QStringLiteral("kept"));
    const QList<MarkerValues> before = markersOfType(hits);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(syncPass());
        EXPECT_EQ(markersOfType(hits), before);
    }
    ASSERT_EQ(messages.standard.size(), 1);
    // The message has to state the limit itself, so that the user can see how many markers are
    // allowed.
    EXPECT_TRUE(messages.standard[0].contains(QString::number(SyncFile::kMaxMarkers)))
        << messages.standard[0].toStdString();
}

TEST_F(SyncPassTest, ListenerPutsBackItsMarkersWhenTheProjectChangedThemAndTheFileDidNot) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    writeAll(path, R"(<Vardelos><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="1" Label="one"/>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="2" Label="two"/></Markers></Vardelos>)");
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 8, 2, path);
    ASSERT_TRUE(syncPass());
    // The state after the import is what each case must return to. The file is not touched again
    // in this test, so an unchanged file alone is not enough for the listener to rest: its markers
    // must also still be the ones it took from it.
    const QList<MarkerValues> synced = markersOfType(hits);
    ASSERT_EQ(synced.size(), 2);
    // As an undo that puts back an older state of the track would.
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"one removed", "DELETE FROM MARKERS WHERE NOTE = 'two'"},
        {"one moved", "UPDATE MARKERS SET POSITION = 5 WHERE NOTE = 'one'"},
        {"one added", "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE) "
                      "SELECT TRACK_LIST_INDEX_LOOKUP, 9, MARKER_TYPE_INDEX_LOOKUP, 'extra' FROM MARKERS LIMIT 1"},
    };
    // No reset is needed between cases, because the pass at the end of each one restores the state
    // from which the next starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QString::fromUtf8(c.sql)));
        // Makes sure that the statement did change something; otherwise the comparison after the
        // pass would hold without the pass having done any work.
        ASSERT_NE(markersOfType(hits), synced);
        ASSERT_TRUE(syncPass());
        EXPECT_EQ(markersOfType(hits), synced);
    }
}

TEST_F(SyncPassTest, BroadcastPublishesEveryChangeOfItsMarkersOrItsFile) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    addMarker(trackIntro, type, 1.0, QStringLiteral("aaa"));
    ASSERT_TRUE(syncPass());
    // Reads back the labels as a listener would see them. The check inside is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    const auto published = [&] {
        SyncFile::Content content;
        QString error;
        EXPECT_TRUE(SyncFile::read(path, content, error)) << error.toStdString();
        QStringList labels;
        for (const auto& m : content.markers)
            labels << m.label;
        return labels;
    };
    // The first case turns the label into "bbb" in the project, and it stays so. The later cases
    // change only the file, and each time the pass must bring it back to "bbb".
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList labels;
    } cases[] = {
        {"a label edited", [] { ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE MARKERS SET NOTE = 'bbb'")); },
         {QStringLiteral("bbb")}},
        {"the file deleted", [&] { QFile::remove(path); }, {QStringLiteral("bbb")}},
        {"the file emptied", [&] { writeAll(path, QByteArray()); }, {QStringLiteral("bbb")}},
        {"an older file put back", [&] { writeAll(path, QByteArray(readAll(path)).replace("bbb", "aaa")); },
         {QStringLiteral("bbb")}},
        // As fast as the file system's clock ticks: the file keeps its time
        // and its size, so only what it holds tells the change.
        {"an older file put back in the same instant",
         [&] {
             // The time is read before the rewrite and put back after it. readAll() is evaluated
             // before writeAll() truncates the file, so the replacement works on the old content,
             // and "aaa" is as long as "bbb". A listener takes such a file as unchanged; the
             // broadcast must not.
             const QDateTime written = QFileInfo(path).lastModified();
             writeAll(path, QByteArray(readAll(path)).replace("bbb", "aaa"));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
         },
         {QStringLiteral("bbb")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(syncPass());
        EXPECT_EQ(published(), c.labels);
    }
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SyncPassTest, BroadcastOfMoreMarkersThanAListenerTakesIsRefusedOnce) {
    const QString path = temp.file(QStringLiteral("Hits.xml"));
    // A file of too many markers, as an older broadcast could leave it: still
    // a sync file, which the broadcast may replace.
    writeAll(path, manyMarkers(SyncFile::kMaxMarkers + 1, "<Marker/>"));
    const qint64 type = addMarkerType(QStringLiteral("Hits"), 8, 1, path);
    // A single statement makes all the rows: i counts from 1 and stops at the first bound value,
    // which gives kMaxMarkers + 1 markers with i as their position. The values are bound in the
    // order count, track, type.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO MARKERS (TRACK_LIST_INDEX_LOOKUP, POSITION, MARKER_TYPE_INDEX_LOOKUP, NOTE) "
                       "SELECT ?, i, ?, '' FROM n"),
        {QVariant(SyncFile::kMaxMarkers + 1), QVariant(trackIntro), QVariant(type)}));
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_TRUE(syncPass());
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard[0].contains(QString::number(SyncFile::kMaxMarkers)))
        << messages.standard[0].toStdString();

    // Positions run 1, 2, 3 and so on, so exactly two markers remain. The count is now within the
    // limit, and the broadcast replaces the oversized file without a further message.
    ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(QStringLiteral("DELETE FROM MARKERS WHERE POSITION > 2")));
    EXPECT_TRUE(syncPass());
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::read(path, content, error)) << error.toStdString();
    EXPECT_EQ(content.markers.size(), 2);
    EXPECT_EQ(messages.standard.size(), 1);
}
