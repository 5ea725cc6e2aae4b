/*
 * Builds the controls' fonts from a family that is actually installed. named() and system() both
 * go through resolveFamily(), which remembers each answer for the life of the program, then
 * through make(), which sets size and style.
 */
#include "controls/KitFont.h"

#include "core/global/ModuleGlobal.h"

#include <QFontDatabase>
#include <QHash>

namespace KitFont {

QString resolveFamily(const QString& wanted) {
    // Looking families up is slow; paints ask for fonts all the time.
    static QHash<QString, QString> cache;
    const auto hit = cache.constFind(wanted);
    if (hit != cache.constEnd())
        return *hit;
    const QStringList installed = QFontDatabase::families();
    QString chosen;
    for (const QString& candidate : {wanted, QStringLiteral("Lato"), QStringLiteral("DejaVu Sans")}) {
        // The comparison ignores case, and the first installed candidate wins.
        if (!candidate.isEmpty() && installed.contains(candidate, Qt::CaseInsensitive)) {
            chosen = candidate;
            break;
        }
    }
    // With no candidate installed the wanted name is kept, leaving the substitution to Qt.
    if (chosen.isEmpty())
        chosen = wanted.isEmpty() ? QStringLiteral("DejaVu Sans") : wanted;
    cache.insert(wanted, chosen);
    return chosen;
}

QString family() {
    return resolveFamily(ModuleGlobal::cFontName);
}

namespace {
QFont make(const QString& familyName, int pixelSize, bool bold) {
    QFont font(familyName);
    // Qt rejects pixel sizes of 0 or less, so negative sizes get the default too.
    font.setPixelSize(pixelSize > 0 ? pixelSize : kDefaultPixelSize);
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}
} // namespace

QFont named(int pixelSize, bool bold) {
    return make(family(), pixelSize, bold);
}

QFont system(int pixelSize, bool bold) {
    return make(resolveFamily(QStringLiteral("Avenir")), pixelSize, bold);
}

} // namespace KitFont
