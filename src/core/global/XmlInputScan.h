#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// A look over the bytes of an XML file that the program reads and that
// anyone may have written (the preferences file, a marker sync file), before
// the XML reader sees them. The reader takes time that grows with the
// square of some inputs: a document type declaration (parsed whole before
// the reader says it is there), many attributes on one element, one very
// long text handed over in pieces. Neither file ever holds a declaration,
// and the program writes a handful of attributes on an element and short
// texts, so a file beyond the limits below is refused before it is parsed.
// The look itself takes one pass over the file.
namespace XmlInputScan {

struct Limits {
    // Attributes on one element.
    qsizetype attributesPerElement = 0;
    // Attributes in the whole file; 0 for no limit.
    qsizetype attributesInAll = 0;
    // Characters of one token: a text between tags, a comment, a CDATA
    // section, a processing instruction, a name or an attribute value, as
    // they stand in the file (entities not yet replaced).
    qsizetype tokenLength = 0;
};

// The preferences file: its writer puts at most about 40 attributes on an
// element (26 settings and the recent projects, which grow by one for each
// project opened until the next start reads back ten), and its longest text
// is a path with its escapes, a few kilobytes.
inline constexpr Limits kPreferencesFile{1000, 10000, 64 * 1024};
// A marker sync file: its writer puts at most four attributes on an element;
// a marker's label is its longest text (a label typed in is at most 32,767
// characters, and each may stand as up to nine in the file).
inline constexpr Limits kSyncFile{64, 0, 1024 * 1024};

// Why the data is refused, in words that follow "the file was not read: ";
// empty when it passes. The data is looked at in the encoding the XML
// reader will read it in (its byte order mark or first bytes, then the
// encoding its XML declaration names). A file that breaks off, or that is
// not well-formed where the look ends, passes: the reader reports it.
QString refusal(QByteArrayView data, const Limits& limits);

// The words for a document type declaration, which the reader reports as a
// token of its own should one reach it.
QString documentTypeDeclarationRefusal();

} // namespace XmlInputScan
