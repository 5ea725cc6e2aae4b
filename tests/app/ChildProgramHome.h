#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// A home of its own for the real program started as a child of a test on
// the X server: its home, runtime, data and config folders under one root,
// and the environment that points the program there, so that it reads and
// writes no file of the machine's user.
struct ChildProgramHome {
    QString home;
    QString runtime;
    QProcessEnvironment environment;

    // Makes the folders under root; false when one could not be made.
    bool make(const QString& root) {
        const QDir dir(root);
        home = dir.filePath(QStringLiteral("home"));
        runtime = dir.filePath(QStringLiteral("run"));
        for (const QString& folder : {home, runtime})
            if (!QDir().mkpath(folder))
                return false;
        // The runtime folder is the user's alone, or Qt will not use it.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        return true;
    }
};
