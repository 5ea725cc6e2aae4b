#pragma once

#include <QByteArray>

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

} // namespace HostileXml
