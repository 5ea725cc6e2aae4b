// The look over an XML file's bytes before the reader: what it refuses and
// what it must let through, in the encodings the reader reads.
#include "core/global/XmlInputScan.h"

#include <QStringDecoder>
#include <QStringEncoder>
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

} // namespace
