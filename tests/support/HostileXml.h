#pragma once

#include <QByteArray>
#include <QStringEncoder>

// Pieces of XML files that keep a reader busy, made at test time.
namespace HostileXml {

// " a0=\"\" a1=\"\" ..." from a`first` up to a`end - 1`, values in `quote`.
inline QByteArray attributes(int first, int end, char quote = '"') {
    QByteArray text;
    for (int i = first; i < end; ++i)
        text += " a" + QByteArray::number(i) + "=" + quote + quote;
    return text;
}

// An XML declaration and a document type declaration of `count` attributes
// of `element`, each with a default value or none; the root element follows.
inline QByteArray declarationOfAttributes(const char* element, int count, bool defaults) {
    QByteArray text = QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Vardelos [<!ATTLIST ") + element;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + (defaults ? " CDATA \"\"" : " CDATA #IMPLIED");
    return text + ">]>\n";
}

// An ASCII `declaration` that names a UTF-16 encoding, then `rest` in
// UTF-16LE from twice the declaration's length on, where the reader, once
// it takes that encoding, goes on. Decoded whole from its first byte in
// UTF-16, the file shows a comment opened in between instead.
inline QByteArray afterDeclaration(QByteArray declaration, const QString& rest) {
    QStringEncoder utf16le(QStringEncoder::Utf16LE);
    const qsizetype offset = declaration.size() * 2;
    if (declaration.size() % 2 != 0)
        declaration += '\0';
    declaration += utf16le(u"<!--");
    if (declaration.size() > offset)
        return {};
    return declaration + QByteArray(offset - declaration.size(), '\0') + utf16le(rest);
}

// Such a file whose declaration names `encoding` and is padded with spaces
// so that the reader goes on at byte `offset`.
inline QByteArray afterDeclaredEncoding(int offset, const char* encoding, const QString& rest) {
    QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"";
    while (text.size() + 2 < offset / 2)
        text += ' ';
    text += "?>";
    if (text.size() * 2 != offset)
        return {}; // the declaration cannot be that short
    return afterDeclaration(text, rest);
}

// Where the reader goes on in such files, and the name of UTF-16 each
// declaration gives: a declaration that names "UTF-16" is 39 bytes at the
// least, so the one for byte 76 names it "UTF16", which the reader takes too.
struct DeclaredEncodingPlace {
    int offset;
    const char* encoding;
};
inline constexpr DeclaredEncodingPlace kDeclaredEncodingPlaces[] = {
    {76, "UTF16"}, {78, "UTF-16"}, {80, "UTF-16"}, {82, "UTF-16"}};

// The rest of such a file: a document type declaration of `count`
// attributes (up to 140,608; 47,000 of them fit in a preferences file),
// which closes the comment a look at the whole file sees, and an element.
inline QString hiddenDeclarationOfAttributes(int count) {
    constexpr char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString text = QStringLiteral("<!DOCTYPE a [<!-- -->\n<!ATTLIST a");
    for (int i = 0; i < count; ++i) {
        const char16_t name[] = {u' ', letters[i % 52], letters[i / 52 % 52], letters[i / 2704 % 52]};
        text += QStringView(name, 4);
        text += QStringLiteral(" ID \"\"");
    }
    return text + QStringLiteral(">]><a/>");
}

} // namespace HostileXml
