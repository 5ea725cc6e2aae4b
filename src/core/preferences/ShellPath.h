#pragma once

#include <QString>

// The shell form of a path as the preferences file stores it: every ASCII
// character outside letters, digits and "/._-+,:@%" gets a backslash before
// it. The pair is used symmetrically by the preferences file's writer and
// reader. The text is only ever stored and read back: never hand it to a shell.
namespace ShellPath {
QString escape(const QString& path);
// Removes the backslash before each escaped character; a lone backslash at
// the end is kept.
QString unescape(const QString& shellPath);
} // namespace ShellPath
