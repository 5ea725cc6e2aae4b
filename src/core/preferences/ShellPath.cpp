/*
 * Puts a backslash before special characters and takes it away again. The backslash is not plain
 * and so gets one too, which lets unescape return exactly the path that escape was given.
 */
#include "core/preferences/ShellPath.h"

namespace ShellPath {
namespace {

bool isPlain(QChar c) {
    const char16_t u = c.unicode();
    if (u > 0x7F)
        return true; // letters of other scripts pass as they are
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    switch (u) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
        return true;
    default:
        return false;
    }
}

} // namespace

QString escape(const QString& path) {
    QString out;
    // The 8 extra places are only a first guess; the string grows when more are needed.
    out.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (!isPlain(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString unescape(const QString& shellPath) {
    QString out;
    out.reserve(shellPath.size());
    for (qsizetype i = 0; i < shellPath.size(); ++i) {
        if (shellPath[i] == QLatin1Char('\\') && i + 1 < shellPath.size())
            ++i;
        // Whatever follows a backslash is copied untested, so a doubled one yields one.
        out += shellPath[i];
    }
    return out;
}

} // namespace ShellPath
