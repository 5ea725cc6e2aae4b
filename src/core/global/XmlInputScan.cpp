#include "core/global/XmlInputScan.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace XmlInputScan {
namespace {

enum class Finding { None, DocumentType, AttributesOnElement, AttributesInAll, LongToken };

// The markup the look tells apart; every one is ASCII, so it stands the same
// in the bytes of an ASCII-compatible encoding and in UTF-16 code units.
template <typename Char> class Scanner {
public:
    Scanner(const Char* begin, const Char* end, const Limits& limits)
        : mAt(begin), mEnd(end), mLimits(limits) {}

    Finding run() {
        while (mAt < mEnd) {
            // Text up to the next markup.
            const Char* open = findUnit(mAt, '<');
            if (open == nullptr)
                return Finding::LongToken;
            if (open == mEnd)
                return Finding::None;
            mAt = open;
            Finding found = Finding::None;
            bool goOn = true;
            const Char second = mEnd - mAt > 1 ? mAt[1] : Char(0);
            if (second == '?')
                goOn = skipTo(2, "?>", found);
            else if (second != '!')
                goOn = tag(found);
            else if (startsWith("<!--"))
                goOn = skipTo(4, "-->", found);
            else if (startsWith("<![CDATA["))
                goOn = skipTo(9, "]]>", found);
            else if (startsWith("<!DOCTYPE"))
                return Finding::DocumentType;
            else
                return Finding::None; // not XML from here on: the reader stops at it
            if (found != Finding::None || !goOn)
                return found;
        }
        return Finding::None;
    }

private:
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
        if (found == nullptr)
            found = from + window;
        if (found != from + window)
            return found;
        return window > mLimits.tokenLength ? nullptr : mEnd;
    }

    // Past a comment, CDATA section or processing instruction whose opening
    // is `openLength` long and which ends with `close`. False when the data
    // ends inside it.
    bool skipTo(qsizetype openLength, std::string_view close, Finding& found) {
        const Char* from = mAt + openLength;
        const qsizetype closeLength = static_cast<qsizetype>(close.size());
        const qsizetype window = std::min<qsizetype>(mEnd - from, mLimits.tokenLength + closeLength);
        const Char* at = std::search(from, from + window, close.begin(), close.end(),
                                     [](Char a, char b) { return a == static_cast<Char>(b); });
        if (at == from + window) {
            if (window == mLimits.tokenLength + closeLength)
                found = Finding::LongToken;
            return false;
        }
        mAt = at + closeLength;
        return true;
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
    // signs outside the quoted values. False when the data ends inside it.
    bool tag(Finding& found) {
        ++mAt;
        qsizetype attributes = 0;
        for (;;) {
            const Char* name = mAt;
            while (mAt < mEnd && !isDelimiter(*mAt))
                ++mAt;
            if (mAt - name > mLimits.tokenLength) {
                found = Finding::LongToken;
                return false;
            }
            if (mAt == mEnd)
                return false;
            const Char c = *mAt;
            if (c == '>') {
                ++mAt;
                return true;
            }
            // A "<" cannot stand in a tag: the reader stops there; the look
            // goes on from it as from new markup.
            if (c == '<')
                return true;
            if (c == '"' || c == '\'') {
                const Char* close = findUnit(mAt + 1, static_cast<char>(c));
                if (close == nullptr) {
                    found = Finding::LongToken;
                    return false;
                }
                if (close == mEnd)
                    return false;
                mAt = close + 1;
                continue;
            }
            if (c == '=') {
                if (++attributes > mLimits.attributesPerElement) {
                    found = Finding::AttributesOnElement;
                    return false;
                }
                if (mLimits.attributesInAll > 0 && ++mAttributesInAll > mLimits.attributesInAll) {
                    found = Finding::AttributesInAll;
                    return false;
                }
            }
            ++mAt;
        }
    }

    const Char* mAt;
    const Char* const mEnd;
    const Limits& mLimits;
    qsizetype mAttributesInAll = 0;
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

bool isUnicodeOfWiderUnits(QStringConverter::Encoding e) {
    return e != QStringConverter::Utf8 && e != QStringConverter::Latin1 && e != QStringConverter::System;
}

Finding scan(QByteArrayView data, const Limits& limits) {
    // The reader's own guess from the first bytes: a byte order mark, or the
    // "<" it expects first in a wider encoding; else UTF-8.
    const std::optional<QStringConverter::Encoding> guessed =
        QStringConverter::encodingForData(data, char16_t('<'));
    const bool wide = guessed && isUnicodeOfWiderUnits(*guessed);

    // The declaration, read in that guess: a few hundred characters at most.
    constexpr qsizetype kDeclarationRoom = 1024;
    QString start;
    if (wide)
        start = QStringDecoder(*guessed).decode(data.first(std::min(data.size(), kDeclarationRoom)));
    else
        start = QString::fromLatin1(data.first(std::min(data.size(), kDeclarationRoom)));
    if (start.startsWith(QChar(0xFEFF)) || start.startsWith(QLatin1String("\xEF\xBB\xBF")))
        start.remove(0, start.startsWith(QChar(0xFEFF)) ? 1 : 3);
    const QString declared = declaredEncoding(start);

    if (declared.isEmpty() && !wide) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        return Scanner<unsigned char>(bytes, bytes + data.size(), limits).run();
    }
    if (!declared.isEmpty()) {
        const std::optional<QStringConverter::Encoding> known =
            QStringConverter::encodingForName(declared.toLatin1().constData());
        // Every byte below 128 is that ASCII character here: the bytes
        // themselves can be looked at.
        if (known && !isUnicodeOfWiderUnits(*known)) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
            return Scanner<unsigned char>(bytes, bytes + data.size(), limits).run();
        }
    }
    // Any other encoding is looked at as the reader will decode it: an
    // encoding it does not know stops it at the declaration.
    QStringDecoder decoder =
        declared.isEmpty() ? QStringDecoder(*guessed) : QStringDecoder(declared.toLatin1().constData());
    if (!decoder.isValid())
        return Finding::None;
    const QString text = decoder.decode(data);
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    return Scanner<char16_t>(units, units + text.size(), limits).run();
}

} // namespace

QString documentTypeDeclarationRefusal() {
    return QStringLiteral("it holds a document type declaration");
}

QString refusal(QByteArrayView data, const Limits& limits) {
    switch (scan(data, limits)) {
    case Finding::None:
        return {};
    case Finding::DocumentType:
        return documentTypeDeclarationRefusal();
    case Finding::AttributesOnElement:
        return QStringLiteral("it holds an element of more than %1 attributes")
            .arg(limits.attributesPerElement);
    case Finding::AttributesInAll:
        return QStringLiteral("it holds more than %1 attributes").arg(limits.attributesInAll);
    case Finding::LongToken:
        return QStringLiteral("it holds a text, value, comment or name of more than %1 characters")
            .arg(limits.tokenLength);
    }
    return {};
}

} // namespace XmlInputScan
