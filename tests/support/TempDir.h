#pragma once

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
