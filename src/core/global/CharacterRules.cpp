// Which characters names and labels may hold: the key test refuses a few
// while typing, the cleaner keeps only a safe set of a whole text.
#include "core/global/ModuleGlobal.h"

#include <array>
#include <string_view>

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

bool IllegalCharacterKept(char16_t c) {
    // ASCII letters, digits and white space (tab, line feed, vertical tab,
    // form feed, carriage return, space) and . @ % * ( ) : ' # + , - / = _ < >.
    // Nothing beyond ASCII: a no-break space or an accented letter is removed,
    // and so are both halves of a surrogate pair.
    static constexpr auto allowedTable = [] {
        std::array<bool, 128> table{};
        for (char c = 'A'; c <= 'Z'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (char c = 'a'; c <= 'z'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (char c = '0'; c <= '9'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (char c : std::string_view("\t\n\v\f\r .@%*():'#+,-/=_<>"))
            table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    return c < 128 && allowedTable[c];
}

QString IllegalCharacterCleaner(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (IllegalCharacterKept(c.unicode()))
            result += c;
    return result;
}

} // namespace ModuleGlobal
