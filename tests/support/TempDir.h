#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary folder for a test's files, removed afterwards.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(mDir.isValid()); }
    QString path() const { return mDir.path(); }
    QString file(const QString& name) const { return mDir.filePath(name); }

private:
    QTemporaryDir mDir;
};

// The process's temporary folder (TMPDIR, which QDir::tempPath() and the
// programs it starts read) is the given one while this lives.
class TemporaryFolderIn {
public:
    explicit TemporaryFolderIn(const QString& folder)
        : mHad(qEnvironmentVariableIsSet("TMPDIR")), mOld(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderIn() {
        if (mHad)
            qputenv("TMPDIR", mOld);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderIn(const TemporaryFolderIn&) = delete;
    TemporaryFolderIn& operator=(const TemporaryFolderIn&) = delete;

private:
    bool mHad;
    QByteArray mOld;
};
