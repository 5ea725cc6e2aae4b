// Which characters names and labels may hold: the key test refuses a few
// while typing, the cleaner keeps only a safe set of a whole text.
#include "core/global/ModuleGlobal.h"

#include <QRegularExpression>

namespace ModuleGlobal {

bool IllegalCharacterKeyDownTest(const QString& keyText) {
    static const QString refused = QStringLiteral("[]{}\\,;~!\"$&^`|?");
    if (keyText.size() != 1)
        return false;
    const QChar c = keyText.at(0);
    if (refused.contains(c))
        return true;
    return c.unicode() >= 161 && c.unicode() <= 255;
}

QString IllegalCharacterCleaner(const QString& text) {
    // No Unicode property option: \s stays ASCII white space, so a no-break
    // space is removed.
    static const QRegularExpression allowed(QStringLiteral("([A-Za-z0-9\\s.@%*\\(\\):'#+-/=_\\<\\>])"));
    QString result;
    result.reserve(text.size());
    auto it = allowed.globalMatch(text);
    while (it.hasNext())
        result += it.next().captured(0);
    return result;
}

} // namespace ModuleGlobal
