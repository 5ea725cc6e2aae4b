// The sync file format: its check, its decoding and the file names built
// from marker type names.
#include "MarkerTypesFixture.h"

#include "core/global/Services.h"
#include "core/global/XmlInputScan.h"
#include "markertypes/sync/SyncFile.h"
#include "markertypes/sync/XmlMarkerExport.h"
#include "markertypes/sync/XmlMarkerImport.h"
#include "support/HostileXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

// Tests below cut or edit this document, so it has to stay valid and keep two markers; the cut at
// Position 3.04 falls inside the second one. The text starts right after the raw string's opening
// bracket, because nothing, not even a line break, may precede an XML declaration.
const QByteArray kGood = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="0" minor_vers="82">
    <Markers>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="12.5" Label="Drop"/>
        <Marker MarkerTypeName="Hits" TrackName="Intro" Position="3.04" Label=""/>
    </Markers>
</Vardelos>
)";

} // namespace

// A slash and a leading dot each become "_", and an empty name becomes Untitled. In "../x" the
// first dot and the slash are replaced and the second dot stays, which gives "_._x.xml".
TEST(SyncFileNameTest, NamesFromTypeNamesStayInTheirFolder) {
    const struct {
        const char* typeName;
        const char* fileName;
    } cases[] = {
        {"Hits", "Hits.xml"},
        {"../x", "_._x.xml"},
        {".hidden", "_hidden.xml"},
        {"a/b", "a_b.xml"},
        {"", "Untitled.xml"},
        {"..", "_..xml"},
        {"/etc/passwd", "_etc_passwd.xml"},
        {"Rock 'n' Roll", "Rock 'n' Roll.xml"},
    };
    TempDir temp;
    // The temporary folder may be reached through a symbolic link, as on macOS. canonicalPath()
    // below resolves links, so this side has to be canonical too.
    const QString folder = QFileInfo(temp.path()).canonicalFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        const QString name = SyncFile::fileNameForMarkerType(QString::fromUtf8(c.typeName));
        EXPECT_EQ(name, QString::fromUtf8(c.fileName));
        // Written for real, the file lands directly in the folder.
        const QString path = QDir(folder).absoluteFilePath(name);
        ASSERT_TRUE(XmlMarkerExport::writeStarterFile(path, QString::fromUtf8(c.typeName)));
        EXPECT_EQ(QFileInfo(path).canonicalPath(), folder);
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).isFile());
    }
    // One file per case: a smaller count would mean that two names fell together or that a file
    // landed elsewhere. Hidden files are included so that a name starting with a dot is still
    // counted. The expected names must therefore stay distinct.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              static_cast<qsizetype>(std::size(cases)));
}

// For "&amp;lt;" the scan turns "&amp;" into "&" and goes on behind it, so "lt;" is left as text.
// Replacing "&amp;" in the whole string first and "&lt;" afterwards would wrongly end in a
// less-than sign.
TEST(SyncFileDecodeTest, FiveEntitiesDecodedOnceFromLeftToRight) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A&amp;B", "A&B"},
        {"&lt;big&gt;", "<big>"},
        {"Kick&apos;s &quot;1&quot;", "Kick's \"1\""},
        // One pass only: what the first pass makes is not decoded again.
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        // A lone "&" or an unknown entity stays.
        {"a & b", "a & b"},
        {"&copy;", "&copy;"},
        {"&", "&"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SyncFile::decodeEntitiesOnce(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

// The number is taken from the start of the text, so "3.04xyz" gives 3.04. "1e999" is more than a
// double can hold and counts as 0, like nan and inf, while 1e300 is finite and is cut to the limit
// with its sign kept.
TEST(SyncFilePositionTest, LeadingNumberOrZero) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {"3.04xyz", 3.04}, {"-2", -2.0}, {"", 0.0},    {"abc", 0.0},
        {"1e999", 0.0}, {"nan", 0.0},      {"inf", 0.0}, {" 7 ", 7.0}, {"0.1", 0.1},
        // A finite time beyond the program's range is held at its limit.
        {"1e300", ModuleGlobal::kTimeLimitSeconds}, {"-1e300", -ModuleGlobal::kTimeLimitSeconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SyncFile::positionValue(QString::fromUtf8(c.text)), c.value);
    }
}

// To pass, the data must be well-formed to its end, with Vardelos as its root and Markers as a
// direct child of it. The values of the root's attributes play no part, and an empty Markers is
// enough.
TEST(SyncFileCheckTest, OnlyAWholeVardelosFileWithMarkersPasses) {
    const struct {
        const char* name;
        QByteArray data;
        bool passes;
        int markers;
    } cases[] = {
        {"good", kGood, true, 2},
        {"other version attributes",
         QByteArray(kGood).replace("minor_vers=\"82\"", "minor_vers=\"99\" extra=\"1\""), true, 2},
        {"empty Markers", "<Vardelos><Markers/></Vardelos>", true, 0},
        {"truncated in a marker", kGood.left(kGood.indexOf("Position=\"3.04\"")), false, 0},
        {"truncated before the end", kGood.left(kGood.lastIndexOf("</Vardelos>")), false, 0},
        {"not well-formed", QByteArray(kGood).replace("</Markers>", "</Marker>"), false, 0},
        {"wrong root", "<Markers><Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\"/></Markers>", false, 0},
        {"root without Markers", "<Vardelos><Marker MarkerTypeName=\"Hits\"/></Vardelos>", false, 0},
        {"Markers deeper than a child", "<Vardelos><X><Markers/></X></Vardelos>", false, 0},
        {"empty", "", false, 0},
        {"not XML", "Position,Label\n1,2\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFile::Content content;
        QString error;
        EXPECT_EQ(SyncFile::readData(c.data, content, error), c.passes);
        // A refused file must hand over nothing: both truncated cases contain a complete first
        // marker, and still the count has to be 0.
        EXPECT_EQ(content.markers.size(), c.markers);
        EXPECT_EQ(error.isEmpty(), c.passes) << error.toStdString();
    }
}

// Two stages decode the label. The XML reader turns "&amp;lt;" into "&lt;", and the second
// decoding makes the less-than sign of it. The type name gets the first stage alone.
TEST(SyncFileCheckTest, ReadsAttributesAndDecodesLabelAndTrackNameOnceMore) {
    // As older writers stored them: TrackName and Label escaped twice.
    const QByteArray doubled = R"(<Vardelos major_vers="0" minor_vers="82"><Markers>
        <Marker MarkerTypeName="Hits" TrackName="Rock &amp;apos;n&amp;apos; Roll" Position="83.2" Label="Drop &amp;lt;big&amp;gt;"/>
        <Marker MarkerTypeName="Hits &amp; Misses"/>
    </Markers></Vardelos>)";
    SyncFile::Content content;
    QString error;
    ASSERT_TRUE(SyncFile::readData(doubled, content, error)) << error.toStdString();
    ASSERT_EQ(content.markers.size(), 2);
    EXPECT_EQ(content.markers[0].trackName, QStringLiteral("Rock 'n' Roll"));
    EXPECT_EQ(content.markers[0].label, QStringLiteral("Drop <big>"));
    EXPECT_EQ(content.markers[0].position, 83.2);
    // The type name is escaped by the writer alone and is taken as read.
    EXPECT_EQ(content.markers[1].markerTypeName, QStringLiteral("Hits & Misses"));
    // Attributes left out give an empty text and position 0.0; they do not make the file fail.
    EXPECT_EQ(content.markers[1].trackName, QString());
    EXPECT_EQ(content.markers[1].position, 0.0);
}

TEST(SyncFileCheckTest, MissingAndOversizedFilesDoNotPass) {
    TempDir temp;
    SyncFile::Content content;
    QString error;
    EXPECT_FALSE(SyncFile::read(temp.file(QStringLiteral("none.xml")), content, error));
    EXPECT_FALSE(SyncFile::read(temp.path(), content, error)) << "a folder is not a sync file";

    QFile big(temp.file(QStringLiteral("big.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize sets the length without writing any content. The result is no XML either, so the word
    // "larger" in the error shows that the size was the reason for the refusal.
    ASSERT_TRUE(big.resize(SyncFile::kMaxFileBytes + 1));
    big.close();
    error.clear();
    EXPECT_FALSE(SyncFile::read(big.fileName(), content, error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();
}

TEST(SyncFileWriterTest, StarterFileHasTheFormatListenersExpect) {
    // The application state is shared by the tests of this program; a fresh one keeps earlier
    // tests from influencing the text.
    App() = AppState();
    // Compared byte for byte, so indentation, attribute order and the last line break are part of
    // the format. The name sits inside a quoted attribute, hence its escaped double quotes.
    const QByteArray expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="0" minor_vers="82">
    <Markers>
        <Marker MarkerTypeName="Hits &amp; &quot;Misses&quot;"/>
    </Markers>
</Vardelos>
)";
    EXPECT_EQ(XmlMarkerExport::starterDocumentText(QStringLiteral("Hits & \"Misses\"")), expected);
}

// These documents pass the check, because Markers is present under the root; what differs is the
// count. A marker counts when its parent is a Markers element that is itself a child of the root.
// A second such element adds to the first: 1 + 1 = 2.
TEST(SyncFileCheckTest, OnlyMarkersDirectlyUnderMarkersCount) {
    const struct {
        const char* name;
        QByteArray data;
        int markers;
    } cases[] = {
        {"direct children", "<Vardelos><Markers><Marker Position=\"1\"/><Marker Position=\"2\"/></Markers></Vardelos>",
         2},
        {"nested in a marker", "<Vardelos><Markers><Marker Position=\"1\"><Marker Position=\"2\"/></Marker></Markers></Vardelos>",
         1},
        {"under the root", "<Vardelos><Marker Position=\"1\"/><Markers/></Vardelos>", 0},
        {"under another element", "<Vardelos><Markers><Group><Marker Position=\"1\"/></Group></Markers></Vardelos>",
         0},
        {"after Markers", "<Vardelos><Markers/><Other><Marker/></Other></Vardelos>", 0},
        {"a second Markers", "<Vardelos><Markers><Marker/></Markers><Markers><Marker/></Markers></Vardelos>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFile::Content content;
        QString error;
        EXPECT_TRUE(SyncFile::readData(c.data, content, error)) << error.toStdString();
        EXPECT_EQ(content.markers.size(), c.markers);
    }
}

TEST(SyncFileCheckTest, AFileOfMoreMarkersThanTheLimitIsRefused) {
    const auto file = [](int count) {
        QByteArray data = "<Vardelos><Markers>";
        for (int i = 0; i < count; ++i)
            data += "<Marker/>";
        return data + "</Markers></Vardelos>";
    };
    SyncFile::Content content;
    QString error;
    EXPECT_TRUE(SyncFile::readData(file(SyncFile::kMaxMarkers), content, error)) << error.toStdString();
    EXPECT_EQ(content.markers.size(), SyncFile::kMaxMarkers);

    // content still holds the markers of the accepted file here, so the next check also shows that
    // a refusal empties what the caller passed in.
    EXPECT_FALSE(SyncFile::readData(file(SyncFile::kMaxMarkers + 1), content, error));
    EXPECT_TRUE(content.markers.isEmpty());
    EXPECT_TRUE(error.contains(QString::number(SyncFile::kMaxMarkers))) << error.toStdString();

    // Empty elements packed up to the size limit: refused without taking
    // them all in.
    QByteArray packed = "<Vardelos><Markers>";
    // An empty Marker element takes 9 bytes. Ten fewer than would fit leaves at least 90 bytes
    // free, enough for the 40 of the tags around them.
    packed += QByteArray("<Marker/>").repeated(SyncFile::kMaxFileBytes / 9 - 10);
    packed += "</Markers></Vardelos>";
    ASSERT_LE(packed.size(), SyncFile::kMaxFileBytes);
    EXPECT_FALSE(SyncFile::readData(packed, content, error));
    EXPECT_TRUE(content.markers.isEmpty());
}

TEST(SyncFileCheckTest, DeepNestingAndFloodsOfOtherElementsAreRefused) {
    // An empty Other element takes 8 bytes, and the ten left out make room for the tags around
    // them. None of them is a marker, so the limit on markers cannot stop this file; one on
    // elements must.
    const QByteArray packed =
        "<Vardelos><Markers>" + QByteArray("<Other/>").repeated(SyncFile::kMaxFileBytes / 8 - 10) + "</Markers></Vardelos>";
    // Code that calls itself once per nesting level would be likely to use up its stack at this
    // depth.
    constexpr int depth = 200000;
    const QByteArray nested = "<Vardelos><Markers>" + QByteArray("<Marker>").repeated(depth) +
                              QByteArray("</Marker>").repeated(depth) + "</Markers></Vardelos>";
    const QByteArray deepButFine = "<Vardelos><Markers><Marker><a><b><c/></b></a></Marker></Markers></Vardelos>";
    // A marker with `count` attributes, the four of the format among them.
    const auto marker = [](int count, QByteArray::value_type quote = '"') {
        return "<Vardelos><Markers><Marker MarkerTypeName=\"Hits\" TrackName=\"Intro\" Position=\"1\" "
               "Label=\"x\"" +
               HostileXml::attributes(4, count, quote) + "/></Markers></Vardelos>";
    };
    const auto attlist = [](int count) {
        return HostileXml::declarationOfAttributes("Marker", count, false) +
               "<Vardelos><Markers><Marker/></Markers></Vardelos>";
    };
    const auto comment = [](qsizetype length) {
        return "<Vardelos><!--" + QByteArray(length, 'x') + "--><Markers><Marker/></Markers></Vardelos>";
    };
    const auto label = [](qsizetype length) {
        return "<Vardelos><Markers><Marker Label=\"" + QByteArray(length, 'x') + "\"/></Markers></Vardelos>";
    };
    // The boundary cases take their numbers from the scan's own limits, so they follow when a
    // limit changes. A comment or label of exactly this many characters passes, its delimiters not
    // counted; one more is refused.
    const qsizetype longest = XmlInputScan::kSyncFile.tokenLength;
    const int most = static_cast<int>(XmlInputScan::kSyncFile.attributesPerElement);
    // In UTF-16 these characters take two bytes each, so a search for the declaration as plain
    // ASCII bytes would not find it. The encoder keeps state and writes its byte order mark with
    // the first text alone, so it serves a single case.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char* name;
        QByteArray data;
        bool passes;
        const char* why;
        // Refused before the XML reader parses it: then it is neither a sync
        // file a broadcast may replace, nor one it left unfinished.
        bool beforeParsing = false;
    } cases[] = {
        {"other elements up to the size limit", packed, false, "elements"},
        {"nested Marker elements", nested, false, "nested"},
        {"a little nesting inside a marker", deepButFine, true, ""},
        {"200,000 attributes on one element", marker(200000), false, "attributes", true},
        {"a million attributes in 12 MB", marker(1000000, '\''), false, "attributes", true},
        {"as many attributes as allowed", marker(most), true, ""},
        {"one attribute more", marker(most + 1), false, "attributes", true},
        {"a declaration of 200,000 attributes without \"=\"", attlist(200000), false,
         "document type declaration", true},
        {"a declaration of one attribute", attlist(1), false, "document type declaration", true},
        {"a declaration in UTF-16", utf16(QString::fromLatin1(attlist(1000))), false,
         "document type declaration", true},
        {"one comment of 31 MB", comment(31 * 1024 * 1024), false, "characters", true},
        {"a comment as long as allowed", comment(longest), true, ""},
        {"a comment one longer", comment(longest + 1), false, "characters", true},
        {"a label as long as allowed", label(longest), true, ""},
        {"a label one longer", label(longest + 1), false, "characters", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFile::Content content;
        QString error;
        EXPECT_EQ(SyncFile::readData(c.data, content, error), c.passes) << error.toStdString();
        // This holds because each accepted case contains one marker; an accepted case without any
        // would need a different check.
        EXPECT_EQ(content.markers.isEmpty(), !c.passes);
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        if (!c.beforeParsing)
            continue;
        EXPECT_FALSE(SyncFile::isSyncFile(c.data, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        // Twelve bytes are the 11 of the closing Vardelos tag and the last one of the tag before
        // it. The text thus breaks off inside a tag, yet it must not be reported as unfinished. In
        // the UTF-16 case the cut takes six characters.
        EXPECT_FALSE(SyncFile::isUnfinished(c.data.left(c.data.size() - 12)));
    }
    // Whether a broadcast may replace it: a file that begins as a sync file
    // and is only too long is one; deep nesting is not.
    QString error;
    EXPECT_TRUE(SyncFile::isSyncFile(packed, error)) << error.toStdString();
    EXPECT_FALSE(SyncFile::isSyncFile(nested, error));
}

// The developer import: a file from outside, checked like every other one,
// adds the markers whose track and type the project has and removes none.
class DeveloperImportTest : public MarkerTypesFixture {};

// importFile returns a text that names the reason, and a refusal must change nothing: the marker
// count stays and SaveNeeded remains false.
TEST_F(DeveloperImportTest, OnlyAnAbsoluteRegularSyncFileWithinTheLimitIsRead) {
    const qint64 intro = addTrack(QStringLiteral("Intro"));
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 50);
    // With one marker present from the start, an import that removed markers before checking its
    // file would show as a lower count.
    addMarker(intro, hits, 1.0, QStringLiteral("kept"));
    const qint64 before = markerCount();

    QFile big(temp.file(QStringLiteral("big.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(SyncFile::kMaxFileBytes + 1));
    big.close();
    QFile broken(temp.file(QStringLiteral("broken.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Half of a valid document begins like a sync file, but its root element is not closed, so it
    // is not well-formed.
    broken.write(kGood.left(kGood.size() / 2));
    broken.close();
    const struct {
        QString path;
        const char* why;
    } refused[] = {
        {QStringLiteral("markers_export.xml"), "not absolute"},
        {temp.file(QStringLiteral("none.xml")), "no such file"},
        {temp.path(), "not a file"},
        {big.fileName(), "larger"},
        {broken.fileName(), "XML"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path.toStdString());
        const QString error = XmlMarkerImport::importFile(r.path);
        EXPECT_TRUE(error.contains(QLatin1String(r.why))) << error.toStdString();
        EXPECT_EQ(markerCount(), before);
    }
    EXPECT_FALSE(App().SaveNeeded);
}

// Two of the four markers are added. The one with an unknown track and the one with an unknown
// type are passed over without an error, as importFile still returns an empty text. With the
// marker kept from before, that makes three.
TEST_F(DeveloperImportTest, EachMarkerOfAKnownTrackAndTypeIsAdded) {
    const qint64 intro = addTrack(QStringLiteral("Intro"));
    const qint64 hits = addMarkerType(QStringLiteral("Hits"), 50);
    addMarker(intro, hits, 1.0, QStringLiteral("kept"));
    const QString path = temp.file(QStringLiteral("markers_export.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos major_vers="0" minor_vers="82"><Markers>
  <Marker MarkerTypeName="Hits" TrackName="Intro" Position="12.5" Label="Drop"/>
  <Marker MarkerTypeName="Hits" TrackName="Outro" Position="2" Label="no track"/>
  <Marker MarkerTypeName="Nope" TrackName="Intro" Position="3" Label="no type"/>
  <Marker MarkerTypeName="Hits" TrackName="Intro" Position="4" Label="A &amp;amp; B"/>
</Markers></Vardelos>
)");
    // Closing writes out what QFile has buffered; the import opens the file by its path and could
    // otherwise read less than was written.
    file.close();
    App().SaveNeeded = false;
    EXPECT_EQ(XmlMarkerImport::importFile(path), QString());
    // The expected order is by position, 1.0, 4.0, 12.5, and not that of the file, where 12.5
    // comes before 4. The label "A & B" was escaped twice there and needs both decodings.
    EXPECT_EQ(markersOfType(hits), (QList<MarkerValues>{{QStringLiteral("Intro"), 1.0, QStringLiteral("kept")},
                                                       {QStringLiteral("Intro"), 4.0, QStringLiteral("A & B")},
                                                       {QStringLiteral("Intro"), 12.5, QStringLiteral("Drop")}}));
    EXPECT_TRUE(App().SaveNeeded);
}
