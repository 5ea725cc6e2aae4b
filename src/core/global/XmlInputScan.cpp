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

// The encoding named by the XML declaration at the start of the text, or an
// empty text when there is none.
QString declaredEncoding(QStringView start) {
    if (!start.startsWith(u"<?xml"))
        return {};
    const qsizetype end = start.indexOf(u"?>");
    const QStringView declaration = end < 0 ? start : start.first(end);
    const qsizetype name = declaration.indexOf(u"encoding");
    if (name < 0)
        return {};
    qsizetype i = name + 8;
    const auto skipSpace = [&] {
        while (i < declaration.size() && declaration[i].isSpace())
            ++i;
    };
    skipSpace();
    if (i >= declaration.size() || declaration[i] != u'=')
        return {};
    ++i;
    skipSpace();
    if (i >= declaration.size() || (declaration[i] != u'"' && declaration[i] != u'\''))
        return {};
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0)
        return {};
    return declaration.sliced(i + 1, close - i - 1).toString();
}

// Whether each byte below 128 of the encoding is that ASCII character.
bool isAsciiCompatible(QStringConverter::Encoding e) {
    return e == QStringConverter::Utf8 || e == QStringConverter::Latin1;
}

} // namespace

struct XmlInputScan::Look {
    QByteArrayView data;
    XmlInputScan::Limits limits;
    // The look at the bytes themselves, which goes along with the reader.
    std::optional<Scanner<unsigned char>> bytes;
    // In any other encoding, the look at the text as the reader will decode
    // it, all at once; an encoding the reader does not know stops it at the
    // declaration, and nothing is looked at.
    QString decoded;
    std::optional<Scanner<char16_t>> units;
    bool decodedLooked = false;
    Finding found = Finding::None;
};

XmlInputScan::XmlInputScan(QByteArrayView data, const Limits& limits) : mLook(std::make_unique<Look>()) {
    mLook->data = data;
    mLook->limits = limits;
    // The reader's own guess from the first bytes: a byte order mark, or the
    // "<" it expects first in a wider encoding; else UTF-8. Then the encoding
    // the declaration names, read in that guess, takes over.
    const std::optional<QStringConverter::Encoding> guessed =
        QStringConverter::encodingForData(data, char16_t('<'));
    const bool wide = guessed && !isAsciiCompatible(*guessed);
    constexpr qsizetype kDeclarationRoom = 1024;
    const QByteArrayView start = data.first(std::min(data.size(), kDeclarationRoom));
    QString startText = wide ? QStringDecoder(*guessed).decode(start) : QString::fromLatin1(start);
    if (startText.startsWith(QChar(0xFEFF)))
        startText.remove(0, 1);
    else if (startText.startsWith(QLatin1String("\xEF\xBB\xBF")))
        startText.remove(0, 3);
    const QString declared = declaredEncoding(startText);
    const std::optional<QStringConverter::Encoding> named =
        declared.isEmpty() ? std::nullopt
                           : QStringConverter::encodingForName(declared.toLatin1().constData());

    if ((declared.isEmpty() && !wide) || (named && isAsciiCompatible(*named))) {
        const auto* begin = reinterpret_cast<const unsigned char*>(data.data());
        mLook->bytes.emplace(begin, begin + data.size(), limits);
        return;
    }
    QStringDecoder decoder =
        declared.isEmpty() ? QStringDecoder(*guessed) : QStringDecoder(declared.toLatin1().constData());
    if (!decoder.isValid())
        return;
    mLook->decoded = decoder.decode(data);
    const auto* begin = reinterpret_cast<const char16_t*>(mLook->decoded.utf16());
    mLook->units.emplace(begin, begin + mLook->decoded.size(), limits);
}

XmlInputScan::~XmlInputScan() = default;

QString XmlInputScan::refusalUpTo(qsizetype end) {
    Look& look = *mLook;
    if (look.bytes) {
        const auto* begin = reinterpret_cast<const unsigned char*>(look.data.data());
        look.found = look.bytes->runUntil(begin + std::clamp<qsizetype>(end, 0, look.data.size()));
    } else if (look.units && !look.decodedLooked) {
        look.decodedLooked = true;
        const auto* begin = reinterpret_cast<const char16_t*>(look.decoded.utf16());
        look.found = look.units->runUntil(begin + look.decoded.size());
    }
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
