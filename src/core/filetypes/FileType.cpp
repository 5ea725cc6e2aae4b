/*
 * Turns a type's semicolon-separated extension text into a clean list, from which both the dialog
 * filter and the file test are built. The text is split afresh on each call, so a change to
 * Extensions takes effect at once.
 */
#include "core/filetypes/FileType.h"

#include <QFileInfo>

namespace {

// The text after the last "." of the file name; a leading "." only starts a
// hidden name.
QString extensionOf(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Position 0 counts as no extension: ".mov" gives an empty string, while "Take.1.MOV" gives
    // "mov".
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

QStringList FileType::extensionList() const {
    QStringList list;
    for (QString e : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        e = e.trimmed();
        if (e.startsWith(QLatin1Char('.')))
            e.remove(0, 1);
        if (!e.isEmpty())
            list << e.toLower();
    }
    return list;
}

QString FileType::nameFilter() const {
    QStringList patterns;
    for (const QString& e : extensionList())
        patterns << QStringLiteral("*.") + e;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matchesFile(const QString& filePath) const {
    const QString extension = extensionOf(filePath);
    return !extension.isEmpty() && extensionList().contains(extension);
}
