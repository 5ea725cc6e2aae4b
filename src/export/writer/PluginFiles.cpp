#include "export/writer/PluginFiles.h"

#include "export/writer/ConsoleFormat.h"
#include "export/writer/ExportFailure.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

QString PluginFiles::luaFileText(const QStringList& bodyLines, int linesPerFunction) {
    const QLatin1String eol(ConsoleFormat::kEndOfLine);
    qsizetype size = 4096;
    for (const QString& line : bodyLines)
        size += line.size() + 1;

    QString text;
    text.reserve(size + size / 64);
    text += ConsoleFormat::luaFileHeader();
    text += eol;

    // Every line but the closing "end" belongs to the function's body.
    const qsizetype bodyCount = bodyLines.isEmpty() ? 0 : bodyLines.size() - 1;
    const bool split = linesPerFunction > 0 && bodyCount > linesPerFunction;
    for (qsizetype i = 0; i < bodyCount; ++i) {
        if (split && i % linesPerFunction == 0)
            text += QStringLiteral("(function()") + eol;
        text += bodyLines[i];
        text += eol;
        if (split && (i % linesPerFunction == linesPerFunction - 1 || i == bodyCount - 1))
            text += QStringLiteral("end)();") + eol;
    }
    if (!bodyLines.isEmpty()) {
        text += bodyLines.last();
        text += eol;
    }
    text += QLatin1String(ConsoleFormat::kLuaReturnLine);
    return text;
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
    out.reserve(text.size() + text.size() / 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\'':
            out += QStringLiteral("\\'");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            // Other control characters as decimal escapes, which every Lua
            // version reads; the tab stays as it is.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                out += QStringLiteral("\\%1").arg(c.unicode(), 3, 10, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

void PluginFiles::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto fail = [&] {
        throw ExportFailure(QStringLiteral("the file \"") + path +
                            QStringLiteral("\" could not be written (") + file.errorString() +
                            QStringLiteral(")."));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(bytes) != bytes.size())
        fail();
    if (!file.commit())
        fail();
}
