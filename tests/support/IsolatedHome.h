#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Each test program gets a home folder of its own, made empty at its start
// and removed at its end. With Qt's test mode the preferences, the data
// folder and the backups all live under the home folder; test programs that
// run side by side would otherwise share them and change each other's files.
// The cache stays where it was, so that GStreamer keeps its plugin registry.
inline void isolateHome() {
    static QTemporaryDir home;
    if (!home.isValid())
        return;
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
    qputenv("HOME", QFile::encodeName(home.path()));
}
