#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <memory>

// A look over the bytes of an XML file that the program reads and that
// anyone may have written (the preferences file, a marker sync file), ahead
// of the XML reader. The reader takes time that grows with the square of
// some inputs: a document type declaration (parsed whole before the reader
// reports it), many attributes on one element, one very long token handed
// over in pieces. Neither file ever holds a declaration, and the program
// writes a handful of attributes on an element and short texts, so a file
// beyond the limits below is refused before the reader gets to it. The look
// takes one pass over the file, and can go along with a reader that is fed
// the file a piece at a time.
class XmlInputScan {
public:
    struct Limits {
        // Attributes on one element.
        qsizetype attributesPerElement;
        // Attributes in the whole file; 0 for no limit.
        qsizetype attributesInAll;
        // Characters of one token: a text between tags, a comment, a CDATA
        // section, a processing instruction, a name or an attribute value,
        // as they stand in the file (entities not yet replaced).
        qsizetype tokenLength;
    };

    // The preferences file: its writer puts at most 26 settings and one
    // attribute per recent project on an element (ten are read back at a
    // start, and each project opened after it adds one), and its longest
    // text is a path with its escapes, a few kilobytes.
    static constexpr Limits kPreferencesFile{1000, 10000, 64 * 1024};
    // A marker sync file: its writer puts at most four attributes on an
    // element. A marker's label is its longest text: one typed in is at most
    // 32,767 characters, each of which may stand as up to nine in the file.
    static constexpr Limits kSyncFile{16, 0, 1024 * 1024};

    XmlInputScan(QByteArrayView data, const Limits& limits);
    ~XmlInputScan();
    XmlInputScan(const XmlInputScan&) = delete;
    XmlInputScan& operator=(const XmlInputScan&) = delete;

    // Why the data is refused, looking as far as byte `end` and through the
    // token that runs on past it, in words that follow "the file was not
    // read: "; empty when it passes so far. Each call goes on from where the
    // one before stopped. Data that breaks off, or is not well-formed where
    // the look stops, passes: the reader reports it.
    // The first call's `end` (of four bytes or more) is where the reader's
    // first piece ends: a declared encoding takes over within that piece, at
    // a point that depends on its length. An XML declaration that does not
    // end within it (or within its first kilobyte) is refused.
    QString refusalUpTo(qsizetype end);

    // The whole data at once, as a reader given all of it reads it.
    static QString refusal(QByteArrayView data, const Limits& limits);

    // The words for a document type declaration, which the reader reports
    // as a token of its own should one reach it.
    static QString documentTypeDeclarationRefusal();

private:
    struct Look;
    std::unique_ptr<Look> mLook;
};
