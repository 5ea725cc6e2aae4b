// The look over an XML file's bytes before the reader: what it refuses and
// what it must let through, in the encodings the reader reads.
#include "core/global/XmlInputScan.h"
#include "support/HostileXml.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

constexpr XmlInputScan::Limits kSmall{3, 5, 40};
// Forty characters.
const QByteArray k40(40, 'x');

TEST(XmlInputScan, RefusesWhatTheLimitsDoNotAllowAndNothingElse) {
    QStringEncoder utf16be(QStringEncoder::Utf16BE);
    const struct {
        const char* name;
        QByteArray data;
        const char* why; // empty: passes
    } cases[] = {
        {"a small document", "<?xml version=\"1.0\"?><a b=\"1\" c='2'><d>text</d><!-- note --></a>", ""},
        {"a declaration", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "document type declaration"},
        {"a declaration inside the content", "<a><!DOCTYPE a></a>", "document type declaration"},
        {"a declaration's words in a comment", "<a><!-- <!DOCTYP --></a>", ""},
        {"a declaration's words in a value", "<a b='<!DOCTYP'/>", ""},
        {"a declaration's words in CDATA", "<a><![CDATA[<!DOC]]></a>", ""},
        {"\">\" and the other quote inside a value", "<a b='x>\"y' c=\"1\" d=\"2\"/>", ""},
        {"\"=\" inside values counts no attribute", "<a b='====' c=\"==\" d=\"=\"/>", ""},
        {"four attributes on one element", "<a b='' c='' d='' e=''/>", "element of more than 3 attributes"},
        {"spaces around \"=\"", "<a b = '' c\n=\n'' d\t= '' e =''/>", "element of more than 3 attributes"},
        {"six attributes in all", "<a b='' c=''><d e='' f=''/><g h='' i=''/></a>", "more than 5 attributes"},
        {"a text of forty", "<a>" + k40 + "</a>", ""},
        {"a text of 41", "<a>" + k40 + "y</a>", "more than 40 characters"},
        {"a value of forty", "<a b='" + k40 + "'/>", ""},
        {"a value of 41", "<a b='" + k40 + "y'/>", "more than 40 characters"},
        {"a name of 41", "<a" + k40 + "/>", "more than 40 characters"},
        {"a comment of forty", "<a><!--" + k40 + "--></a>", ""},
        {"a comment of 41", "<a><!--" + k40 + "y--></a>", "more than 40 characters"},
        {"a CDATA section of 41", "<a><![CDATA[" + k40 + "y]]></a>", "more than 40 characters"},
        {"an instruction of 41", "<a><?" + k40 + "y?></a>", "more than 40 characters"},
        {"cut off in a value", "<a b='01234", ""},
        {"cut off in a comment", "<a><!--01234", ""},
        {"cut off in a declaration's name", "<a/><!DOC", ""},
        {"not XML from a point on", "<a><!FOO " + k40 + "></a>", ""},
        {"a declaration in UTF-16 with its byte order mark",
         QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(u"<!DOCTYPE a><a/>"),
         "document type declaration"},
        {"a declaration in UTF-16 without one", utf16be(u"<?xml version=\"1.0\"?><!DOCTYPE a><a/>"),
         "document type declaration"},
        {"an encoding named by the declaration",
         "<?xml version='1.0' encoding=\"ISO-8859-1\"?><!DOCTYPE a><a b='\xe9'/>",
         "document type declaration"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><!DOCTYPE a><a/>",
         "document type declaration"},
        {"an encoding the reader does not know", "<?xml version='1.0' encoding='no-such'?><!DOCTYPE a><a/>",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = XmlInputScan::refusal(c.data, kSmall);
        if (*c.why == '\0') {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.contains(QLatin1String(c.why))) << refusal.toStdString();
        }
    }
}

// An encoding whose bytes are not ASCII is looked at as the reader decodes
// it: a declaration written in UTF-7 is found too.
TEST(XmlInputScan, LooksAtOtherEncodingsAsTheReaderDecodesThem) {
    QStringDecoder utf7("UTF-7");
    if (!utf7.isValid())
        GTEST_SKIP() << "this Qt has no UTF-7";
    const QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADwAIQ-DOCTYPE a+AD4APA-a/+AD4-";
    EXPECT_EQ(XmlInputScan::refusal(data, kSmall).toStdString(),
              XmlInputScan::documentTypeDeclarationRefusal().toStdString());
}

TEST(XmlInputScan, GoesAlongPieceByPiece) {
    const QByteArray data = "<a>" + QByteArray("<b c=''/>").repeated(20) + "<!DOCTYPE a></a>";
    XmlInputScan look(data, XmlInputScan::kSyncFile);
    // The declaration lies beyond the first pieces: they pass.
    EXPECT_EQ(look.refusalUpTo(10), QString());
    EXPECT_EQ(look.refusalUpTo(100), QString());
    // A piece that reaches into the declaration finds it, and the look stays with that.
    EXPECT_EQ(look.refusalUpTo(data.indexOf("<!DOC") + 1), XmlInputScan::documentTypeDeclarationRefusal());
    EXPECT_EQ(look.refusalUpTo(data.size()), XmlInputScan::documentTypeDeclarationRefusal());
    // A token that runs on past the end of a piece is looked at whole.
    const QByteArray longValue = "<a b='" + k40 + k40 + "'/>";
    XmlInputScan valueLook(longValue, kSmall);
    EXPECT_FALSE(valueLook.refusalUpTo(8).isEmpty());
}

// Whether Qt's reader, handed `data` in a first piece of `first` bytes and
// then in pieces of 16, reports a document type declaration.
bool readerSeesDeclaration(const QByteArray& data, qsizetype first) {
    QXmlStreamReader reader;
    reader.addData(data.first(std::min(first, data.size())));
    qsizetype given = std::min(first, data.size());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::DTD)
            return true;
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && given < data.size()) {
            reader.addData(data.mid(given, 16));
            given += 16;
        }
    }
    return false;
}

// The look handed the same pieces.
QString lookInPieces(const QByteArray& data, qsizetype first) {
    XmlInputScan look(data, kSmall);
    QString refusal = look.refusalUpTo(first);
    for (qsizetype end = first + 16; refusal.isEmpty() && end < data.size() + 16; end += 16)
        refusal = look.refusalUpTo(end);
    return refusal;
}

// A declared encoding takes over where the reader has got to, which is not
// where a decoding of the whole file from its first byte puts it: whatever
// the reader reads in the end is what the look looks at.
TEST(XmlInputScan, LooksWhereTheReaderGoesOnOnceADeclaredEncodingTakesOver) {
    const QString hidden = HostileXml::hiddenDeclarationOfAttributes(3);
    QStringEncoder utf16le(QStringEncoder::Utf16LE);
    const QByteArray longDeclaration = "<?xml version=\"1.0\"" + QByteArray(1100, ' ') + "encoding=\"UTF-16\"?>";
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        // The declaration names UTF-16 the way the reader takes it; the
        // shortest such declaration is 38 bytes long.
        {"going on at byte 76", HostileXml::afterDeclaredEncoding(76, "UTF16", hidden)},
        {"going on at byte 78", HostileXml::afterDeclaredEncoding(78, "UTF-16", hidden)},
        {"going on at byte 80", HostileXml::afterDeclaredEncoding(80, "UTF-16", hidden)},
        {"going on at byte 82", HostileXml::afterDeclaredEncoding(82, "UTF-16", hidden)},
        // Of two encodings, the reader takes the last.
        {"the second of two encodings",
         HostileXml::afterDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-16\"?>", hidden)},
        // A declaration longer than the look's room for it.
        {"a long declaration", HostileXml::afterDeclaration(longDeclaration, hidden)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        // What the file is made for: given whole, the reader reads the declaration.
        EXPECT_TRUE(readerSeesDeclaration(c.data, c.data.size()));
        EXPECT_FALSE(XmlInputScan::refusal(c.data, kSmall).isEmpty());
        // Given in pieces, wherever the reader finds one, the look refuses.
        for (const qsizetype first : {qsizetype(4), qsizetype(40), qsizetype(60), qsizetype(78), qsizetype(80),
                                      qsizetype(96), qsizetype(4096), c.data.size()}) {
            SCOPED_TRACE(first);
            if (readerSeesDeclaration(c.data, first)) {
                EXPECT_FALSE(lookInPieces(c.data, first).isEmpty());
            }
        }
    }
    EXPECT_EQ(XmlInputScan::refusal(HostileXml::afterDeclaredEncoding(78, "UTF-16", hidden), kSmall),
              XmlInputScan::documentTypeDeclarationRefusal());

    // A first piece that ends before the reader's place in the new decoding
    // sends the reader to the next piece: a declaration there is found too.
    const QByteArray atNextPiece =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + QByteArray(21, '\0') + utf16le(u"<!DOCTYPE a><a/>");
    ASSERT_TRUE(readerSeesDeclaration(atNextPiece, 60));
    EXPECT_EQ(lookInPieces(atNextPiece, 60), XmlInputScan::documentTypeDeclarationRefusal());

    // Files in UTF-16 that say so, in UTF-8 that say so, and one whose
    // declaration the reader stops at, pass.
    const QByteArray inUtf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"1\"><!-- x --></a>");
    for (const QByteArray& data : {inUtf16, QByteArray("<?xml version='1.0' encoding='UTF-8'?><a b='\xc3\xa9'/>"),
                                   QByteArray("<?xml version='1.0' encoding='UTF-16' ?>")}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(XmlInputScan::refusal(data, kSmall), QString());
        EXPECT_EQ(lookInPieces(data, 100), QString());
    }
}

} // namespace
