#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The texts of the two files the console imports as one plug-in, and their
// writing. A file is written to a temporary file beside its target and
// renamed over it only when complete, so a failed write leaves no
// half-written plug-in behind.
class PluginFiles {
public:
    // Body lines per Lua function. Lua 5.1 allows a function at most 262,143
    // constants, and every command line brings one or more; past this many
    // lines the body is split into functions that the importer calls in turn.
    static constexpr int kDefaultLinesPerFunction = 5000;

    // The Lua file: header, the body lines (the last of them the function's
    // closing "end"), "return vardelosimporter;" without a line end.
    static QString luaFileText(const QStringList& bodyLines, int linesPerFunction = kDefaultLinesPerFunction);

    // Writes luaFileText(bodyLines, linesPerFunction) as UTF-8 to path, as
    // writeFile would, without holding the whole text in memory.
    static void writeLuaFile(const QString& path, const QStringList& bodyLines,
                             int linesPerFunction = kDefaultLinesPerFunction);

    // The indented descriptor. The datetime attribute and the plug-in name
    // each take their own reading of the clock.
    static QByteArray descriptorText(const QDateTime& infoTime, const QDateTime& nameTime);

    // The text placed between the apostrophes of a single-quoted Lua string
    // so that the string's value is exactly `text`.
    static QString luaStringContent(const QString& text);
    // The same appended to `out`.
    static void appendLuaStringContent(QString& out, QStringView text);
    // Turns `text` itself into before + its Lua string content + after, in
    // its own memory: a text of tens of megabytes is not copied into a
    // second one of the same size.
    static void makeLuaStringLine(QString& text, QStringView before, QStringView after);

    // Writes the bytes as the file at path. Throws ExportFailure naming the
    // file when it cannot be written.
    static void writeFile(const QString& path, const QByteArray& bytes);
};
