#pragma once

#include <QString>
#include <QStringList>

// One kind of file the application knows: its name (under which dialogs and
// drop targets refer to it), its extensions and its platform descriptions.
class FileType {
public:
    QString Name;
    // Separated by ";"; the media types write them with a leading dot.
    QString Extensions;
    QString MacType;
    QString MacCreator;
    QString MimeType;
    // False for the application's own document types.
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // The extensions in lower case, without dots, in list order.
    QStringList extensionList() const;
    // A file dialog's filter: "<Name> (*.ext1 *.ext2 ...)".
    QString nameFilter() const;
    // True when the file's extension (letter case ignored) is in the list.
    bool matchesFile(const QString& filePath) const;
};
