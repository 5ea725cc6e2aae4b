#include "core/global/XmlInputScan.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

enum class Finding { None, DocumentType, AttributesOnElement, AttributesInAll, LongToken };

// Goes through the markup token by token. Everything it tells apart is
// ASCII, so it stands the same in the bytes of an ASCII-compatible encoding
// and in UTF-16 code units.
template <typename Char> class Scanner {
public:
    Scanner(const Char* begin, const Char* end, const XmlInputScan::Limits& limits)
        : mAt(begin), mEnd(end), mLimits(limits) {}

    // Goes on until `until` or past it by the token that runs over it. Once
    // it has found something, or the data is not XML from some point on, it
    // stays with that.
    Finding runUntil(const Char* until) {
        while (!mDone && mAt < until)
            step();
        return mFound;
    }

private:
    void stop(Finding found = Finding::None) {
        mDone = true;
        mFound = found;
    }

    // One text and the markup after it.
    void step() {
        const Char* open = findUnit(mAt, '<');
        if (open == nullptr)
            return stop(Finding::LongToken);
        if (open == mEnd)
            return stop();
        mAt = open;
        const Char second = mEnd - mAt > 1 ? mAt[1] : Char(0);
        if (second == '?')
            skipTo(2, "?>");
        else if (second != '!')
            tag();
        else if (startsWith("<!--"))
            skipTo(4, "-->");
        else if (startsWith("<![CDATA["))
            skipTo(9, "]]>");
        else if (startsWith("<!DOCTYPE"))
            stop(Finding::DocumentType);
        else
            stop(); // not XML from here on: the reader stops there
    }

    bool startsWith(std::string_view text) const {
        if (mEnd - mAt < static_cast<qsizetype>(text.size()))
            return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (mAt[i] != static_cast<Char>(text[i]))
                return false;
        return true;
    }

    // The first `unit` from `from` within one token's length; mEnd when the
    // data ends first, nullptr when the token would be longer than allowed.
    const Char* findUnit(const Char* from, char unit) const {
        const qsizetype window = std::min<qsizetype>(mEnd - from, mLimits.tokenLength + 1);
        const Char* found = nullptr;
        if constexpr (sizeof(Char) == 1)
            found = static_cast<const Char*>(std::memchr(from, unit, static_cast<size_t>(window)));
        else
            found = std::find(from, from + window, static_cast<Char>(unit));
        if (found != nullptr && found != from + window)
            return found;
        return window > mLimits.tokenLength ? nullptr : mEnd;
    }

    // Past a comment, CDATA section or processing instruction whose opening
    // is `openLength` long and which ends with `close`.
    void skipTo(qsizetype openLength, std::string_view close) {
        const Char* from = mAt + openLength;
        const qsizetype closeLength = static_cast<qsizetype>(close.size());
        const qsizetype window = std::min<qsizetype>(mEnd - from, mLimits.tokenLength + closeLength);
        const Char* at = std::search(from, from + window, close.begin(), close.end(),
                                     [](Char a, char b) { return a == static_cast<Char>(b); });
        if (at == from + window)
            return stop(window == mLimits.tokenLength + closeLength ? Finding::LongToken : Finding::None);
        mAt = at + closeLength;
    }

    // What ends a name inside a tag.
    static bool isDelimiter(Char c) {
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '=':
        case '/':
        case '>':
        case '<':
        case '"':
        case '\'':
            return true;
        default:
            return false;
        }
    }

    // Through a start or end tag, counting its attributes by their "="
    // signs outside the quoted values.
    void tag() {
        ++mAt;
        qsizetype attributes = 0;
        for (;;) {
            const Char* name = mAt;
            while (mAt < mEnd && !isDelimiter(*mAt))
                ++mAt;
            if (mAt - name > mLimits.tokenLength)
                return stop(Finding::LongToken);
            if (mAt == mEnd)
                return stop();
            const Char c = *mAt;
            if (c == '>') {
                ++mAt;
                return;
            }
            // A "<" cannot stand in a tag: the reader stops there; the look
            // goes on from it as from new markup.
            if (c == '<')
                return;
            if (c == '"' || c == '\'') {
                const Char* close = findUnit(mAt + 1, static_cast<char>(c));
                if (close == nullptr)
                    return stop(Finding::LongToken);
                if (close == mEnd)
                    return stop();
                mAt = close + 1;
                continue;
            }
            if (c == '=') {
                if (++attributes > mLimits.attributesPerElement)
                    return stop(Finding::AttributesOnElement);
                if (mLimits.attributesInAll > 0 && ++mAttributesInAll > mLimits.attributesInAll)
                    return stop(Finding::AttributesInAll);
            }
            ++mAt;
        }
    }

    const Char* mAt;
    const Char* const mEnd;
    const XmlInputScan::Limits mLimits;
    qsizetype mAttributesInAll = 0;
    bool mDone = false;
    Finding mFound = Finding::None;
};

bool isXmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The XML declaration at the very start of the text, read as the reader
// reads it. Its pseudo-attributes are taken in order; the reader switches to
// the encoding of each in turn, so the last one counts.
struct Declaration {
    enum State {
        None,       // the text does not begin with one
        Unfinished, // the text ends before it does
        Unreadable, // not name="value" pairs up to "?>"
        Read
    } state = None;
    // The character just past its "?>".
    qsizetype end = 0;
    // The value of its last encoding pseudo-attribute; empty when it has none.
    QString encoding;
    bool hasEncoding = false;
};

Declaration readDeclaration(QStringView text) {
    Declaration d;
    constexpr QStringView open = u"<?xml";
    if (text.size() <= open.size()) {
        if (open.startsWith(text) && !text.isEmpty())
            d.state = Declaration::Unfinished;
        return d;
    }
    // "<?xml-stylesheet" and the like are instructions, which change nothing.
    if (!text.startsWith(open) || !isXmlSpace(text[open.size()]))
        return d;
    qsizetype i = open.size();
    const auto skipSpace = [&] {
        while (i < text.size() && isXmlSpace(text[i]))
            ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= text.size() - 1) {
            d.state = Declaration::Unfinished;
            return d;
        }
        if (text[i] == u'?' && text[i + 1] == u'>') {
            d.state = Declaration::Read;
            d.end = i + 2;
            return d;
        }
        const qsizetype name = i;
        while (i < text.size() && !isXmlSpace(text[i]) && !QStringView(u"=\"'?<>").contains(text[i]))
            ++i;
        const QStringView key = text.sliced(name, i - name);
        skipSpace();
        if (i >= text.size()) {
            d.state = Declaration::Unfinished;
            return d;
        }
        if (key.isEmpty() || text[i] != u'=') {
            d.state = Declaration::Unreadable;
            return d;
        }
        ++i;
        skipSpace();
        if (i >= text.size()) {
            d.state = Declaration::Unfinished;
            return d;
        }
        if (text[i] != u'"' && text[i] != u'\'') {
            d.state = Declaration::Unreadable;
            return d;
        }
        const qsizetype close = text.indexOf(text[i], i + 1);
        if (close < 0) {
            d.state = Declaration::Unfinished;
            return d;
        }
        if (key == u"encoding") {
            d.encoding = text.sliced(i + 1, close - i - 1).toString();
            d.hasEncoding = true;
        }
        i = close + 1;
    }
}

// Whether the reader takes the text as the name of an encoding at all.
bool isEncodingName(QStringView name) {
    if (name.isEmpty() || !((name[0] >= u'a' && name[0] <= u'z') || (name[0] >= u'A' && name[0] <= u'Z')))
        return false;
    for (const QChar c : name) {
        const bool letterOrDigit =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit && c != u'.' && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

// Whether each byte below 128 of the encoding is that ASCII character.
bool isAsciiCompatible(QStringConverter::Encoding e) {
    return e == QStringConverter::Utf8 || e == QStringConverter::Latin1;
}

// The bytes no declaration can stand in: the reader's piece that holds the
// declaration must hold all of it.
constexpr qsizetype kDeclarationRoom = 1024;

// A look at a text decoded whole, from a character on, all at once.
struct DecodedLook {
    QString text;
    std::optional<Scanner<char16_t>> scanner;
    std::optional<Finding> found;

    void start(QString decoded, qsizetype from, const XmlInputScan::Limits& limits) {
        text = std::move(decoded);
        const auto* begin = reinterpret_cast<const char16_t*>(text.utf16());
        scanner.emplace(begin + std::min(from, text.size()), begin + text.size(), limits);
    }
    Finding run() {
        if (!scanner)
            return Finding::None;
        if (!found)
            found = scanner->runUntil(reinterpret_cast<const char16_t*>(text.utf16()) + text.size());
        return *found;
    }
};

} // namespace

// The reader guesses the encoding from the first bytes (a byte order mark,
// or the "<" it expects first in a wider encoding; else UTF-8) and decodes
// its first piece in it. When the XML declaration names an encoding, the
// reader decodes that same piece again in the named one and goes on at the
// character it had reached, the one just past the declaration's "?>" in the
// guessed decoding, or at its next piece when the new decoding of the first
// is shorter. Both texts are looked at: the one in the guessed encoding as it
// stands (the one the reader keeps should it not take the declaration), and
// the one the reader goes on with.
struct XmlInputScan::Look {
    QByteArrayView data;
    XmlInputScan::Limits limits;
    bool started = false;
    // Why the data is refused before any look at its markup.
    QString declarationProblem;
    // The reader stops at the declaration: nothing after it is read.
    bool readerStops = false;
    // The guessed encoding: in an ASCII-compatible one the look goes over
    // the bytes themselves, along with the reader; else over the decoding.
    std::optional<Scanner<unsigned char>> bytes;
    DecodedLook guessed;
    // The text in the declared encoding, from where the reader goes on.
    DecodedLook declared;
    Finding found = Finding::None;

    void start(qsizetype firstPiece);
};

XmlInputScan::XmlInputScan(QByteArrayView data, const Limits& limits) : mLook(std::make_unique<Look>()) {
    mLook->data = data;
    mLook->limits = limits;
}

void XmlInputScan::Look::start(qsizetype firstPiece) {
    started = true;
    const QStringConverter::Encoding guess =
        QStringConverter::encodingForData(data, char16_t('<')).value_or(QStringConverter::Utf8);
    if (isAsciiCompatible(guess)) {
        const auto* begin = reinterpret_cast<const unsigned char*>(data.data());
        bytes.emplace(begin, begin + data.size(), limits);
    } else {
        guessed.start(QStringDecoder(guess).decode(data), 0, limits);
    }

    const QByteArrayView head = data.first(std::min({firstPiece, kDeclarationRoom, data.size()}));
    const QString headText = QStringDecoder(guess).decode(head);
    const Declaration declaration = readDeclaration(headText);
    if (declaration.state == Declaration::Unfinished) {
        if (data.size() > head.size())
            declarationProblem = QStringLiteral("its XML declaration does not end within its first %1 bytes")
                                     .arg(head.size());
        return;
    }
    if (declaration.state == Declaration::Unreadable) {
        declarationProblem = QStringLiteral("its XML declaration cannot be read");
        return;
    }
    if (declaration.state != Declaration::Read || !declaration.hasEncoding)
        return;
    // A name it does not take, or an encoding it does not know, ends the
    // reading at the declaration.
    const QByteArray name = declaration.encoding.toUtf8();
    QStringDecoder decoder(name.constData());
    if (!isEncodingName(declaration.encoding) || !decoder.isValid()) {
        readerStops = true;
        return;
    }
    if (QStringConverter::encodingForName(name.constData()) == guess)
        return; // the same text again
    const QString first = QStringDecoder(name.constData()).decode(data.first(firstPiece));
    const qsizetype firstLength = first.size();
    declared.start(decoder.decode(data), std::min(declaration.end, firstLength), limits);
}

XmlInputScan::~XmlInputScan() = default;

QString XmlInputScan::refusalUpTo(qsizetype end) {
    Look& look = *mLook;
    end = std::clamp<qsizetype>(end, 0, look.data.size());
    // Like the reader, the look waits for the first four bytes before it
    // takes the encoding.
    if (!look.started) {
        if (end < 4 && end < look.data.size())
            return {};
        look.start(end);
    }
    if (!look.declarationProblem.isEmpty())
        return look.declarationProblem;
    if (look.readerStops)
        return {};
    if (look.found == Finding::None) {
        if (look.bytes) {
            const auto* begin = reinterpret_cast<const unsigned char*>(look.data.data());
            look.found = look.bytes->runUntil(begin + end);
        } else {
            look.found = look.guessed.run();
        }
    }
    if (look.found == Finding::None)
        look.found = look.declared.run();
    switch (look.found) {
    case Finding::None:
        return {};
    case Finding::DocumentType:
        return documentTypeDeclarationRefusal();
    case Finding::AttributesOnElement:
        return QStringLiteral("it holds an element of more than %1 attributes")
            .arg(look.limits.attributesPerElement);
    case Finding::AttributesInAll:
        return QStringLiteral("it holds more than %1 attributes").arg(look.limits.attributesInAll);
    case Finding::LongToken:
        return QStringLiteral("it holds a text, value, comment or name of more than %1 characters")
            .arg(look.limits.tokenLength);
    }
    return {};
}

QString XmlInputScan::refusal(QByteArrayView data, const Limits& limits) {
    return XmlInputScan(data, limits).refusalUpTo(data.size());
}

QString XmlInputScan::documentTypeDeclarationRefusal() {
    return QStringLiteral("it holds a document type declaration");
}
