#include "export/writer/PluginFiles.h"

#include "export/writer/ConsoleFormat.h"
#include "export/writer/ExportFailure.h"

#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstring>

namespace {

// The Lua file's text piece by piece, in order: header, body lines (split
// into functions past linesPerFunction lines), the closing "end", the return.
template <typename Put> void putLuaFile(const QStringList& bodyLines, int linesPerFunction, Put&& put) {
    const QString eol = QLatin1String(ConsoleFormat::kEndOfLine);
    const QString functionStart = QStringLiteral("(function()") + eol;
    const QString functionEnd = QStringLiteral("end)();") + eol;
    put(ConsoleFormat::luaFileHeader());
    put(eol);

    // Every line but the closing "end" belongs to the function's body.
    const qsizetype bodyCount = bodyLines.isEmpty() ? 0 : bodyLines.size() - 1;
    const bool split = linesPerFunction > 0 && bodyCount > linesPerFunction;
    for (qsizetype i = 0; i < bodyCount; ++i) {
        if (split && i % linesPerFunction == 0)
            put(functionStart);
        put(bodyLines[i]);
        put(eol);
        if (split && (i % linesPerFunction == linesPerFunction - 1 || i == bodyCount - 1))
            put(functionEnd);
    }
    if (!bodyLines.isEmpty()) {
        put(bodyLines.last());
        put(eol);
    }
    put(QString(QLatin1String(ConsoleFormat::kLuaReturnLine)));
}

[[noreturn]] void failWriting(const QString& path, const QSaveFile& file) {
    throw ExportFailure(QStringLiteral("the file \"") + path + QStringLiteral("\" could not be written (") +
                        file.errorString() + QStringLiteral(")."));
}

} // namespace

QString PluginFiles::luaFileText(const QStringList& bodyLines, int linesPerFunction) {
    qsizetype size = 4096;
    for (const QString& line : bodyLines)
        size += line.size() + 1;
    QString text;
    text.reserve(size + size / 64);
    putLuaFile(bodyLines, linesPerFunction, [&](QStringView piece) { text += piece; });
    return text;
}

void PluginFiles::writeLuaFile(const QString& path, const QStringList& bodyLines, int linesPerFunction) {
    // Encoded to UTF-8 through a buffer of bounded size: a plug-in of tens
    // of megabytes never exists whole in memory a second time.
    QSaveFile file(path);
    const auto fail = [&] { failWriting(path, file); };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qsizetype used = 0;
    QStringEncoder encoder(QStringEncoder::Utf8);
    const auto flush = [&] {
        if (used > 0 && file.write(buffer.constData(), used) != used)
            fail();
        used = 0;
    };
    putLuaFile(bodyLines, linesPerFunction, [&](QStringView piece) {
        while (!piece.isEmpty()) {
            // At most three bytes of UTF-8 per UTF-16 unit; a surrogate pair
            // is never cut in two.
            qsizetype take = std::min<qsizetype>(piece.size(), (kChunk - used) / 3);
            if (take < piece.size() && take > 0 && piece[take - 1].isHighSurrogate())
                --take;
            if (take <= 0) {
                flush();
                continue;
            }
            char* end = encoder.appendToBuffer(buffer.data() + used, piece.first(take));
            used = end - buffer.constData();
            piece = piece.sliced(take);
        }
    });
    flush();
    if (!file.commit())
        fail();
}

QByteArray PluginFiles::descriptorText(const QDateTime& infoTime, const QDateTime& nameTime) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    ConsoleFormat::writeMaRootStart(xml, infoTime);
    xml.writeEmptyElement(QStringLiteral("Plugin"));
    xml.writeAttribute(QStringLiteral("index"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("name"),
                       QLatin1String(ConsoleFormat::kPluginNamePrefix) +
                           nameTime.toString(QLatin1String(ConsoleFormat::kDateTimeFormat)));
    xml.writeAttribute(QStringLiteral("luafile"), QLatin1String(ConsoleFormat::kLuaFileName));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString PluginFiles::luaStringContent(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 16);
    appendLuaStringContent(out, text);
    return out;
}

namespace {

// The escape of a character inside a single-quoted Lua string, written to
// `out` (at most four characters); 0 for a character that stays as it is.
int luaEscape(char16_t c, char16_t* out) {
    if ((c >= 0x20 && c != '\\' && c != '\'') || c == '\t')
        return 0; // the tab stays as it is
    out[0] = '\\';
    switch (c) {
    case '\\':
    case '\'':
        out[1] = c;
        return 2;
    case '\n':
        out[1] = 'n';
        return 2;
    case '\r':
        out[1] = 'r';
        return 2;
    default:
        // Other control characters as decimal escapes, which every Lua
        // version reads.
        out[1] = char16_t('0' + c / 100);
        out[2] = char16_t('0' + c / 10 % 10);
        out[3] = char16_t('0' + c % 10);
        return 4;
    }
}

} // namespace

void PluginFiles::appendLuaStringContent(QString& out, QStringView text) {
    const QChar* chars = text.data();
    const qsizetype n = text.size();
    qsizetype plainFrom = 0;
    char16_t escape[4];
    for (qsizetype i = 0; i < n; ++i) {
        const int length = luaEscape(chars[i].unicode(), escape);
        if (length == 0)
            continue;
        out.append(chars + plainFrom, i - plainFrom);
        out.append(reinterpret_cast<const QChar*>(escape), length);
        plainFrom = i + 1;
    }
    out.append(chars + plainFrom, n - plainFrom);
}

void PluginFiles::makeLuaStringLine(QString& text, QStringView before, QStringView after) {
    const qsizetype n = text.size();
    char16_t escape[4];
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (const int length = luaEscape(text.at(i).unicode(), escape))
            extra += length - 1;
    // The text moves towards its end, from the back, so that nothing is
    // overwritten before it has been moved.
    text.resize(before.size() + n + extra + after.size());
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    char16_t* to = data + text.size();
    to -= after.size();
    std::copy(after.begin(), after.end(), reinterpret_cast<QChar*>(to));
    qsizetype plainEnd = n;
    for (qsizetype i = n - 1; i >= 0; --i) {
        const int length = luaEscape(data[i], escape);
        if (length == 0)
            continue;
        const qsizetype plain = plainEnd - (i + 1);
        to -= plain;
        std::memmove(to, data + i + 1, size_t(plain) * sizeof(char16_t));
        to -= length;
        std::copy(escape, escape + length, to);
        plainEnd = i;
    }
    // What is left in front has no escapes: it moves as one block.
    to -= plainEnd;
    std::memmove(to, data, size_t(plainEnd) * sizeof(char16_t));
    std::copy(before.begin(), before.end(), reinterpret_cast<QChar*>(data));
}

void PluginFiles::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto fail = [&] { failWriting(path, file); };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(bytes) != bytes.size())
        fail();
    if (!file.commit())
        fail();
}
