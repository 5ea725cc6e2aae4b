#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// Whether a media file reference stored in a project names an existing file.
// Only a full path can: a relative one would be read against whatever folder
// the program was started in, so the same project would find its media on
// one start and miss it on the next. A relative reference counts as missing,
// and the Missing Media Locator can then find the file.
inline bool mediaFileExists(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo::exists(path);
}
