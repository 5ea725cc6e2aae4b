// Whether the file at a path is still the one a player opened, on real
// files: one still being written, grown since, is; one written anew in its
// place, cut short or replaced is not, whatever its size.
#include "player/FileIdentity.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {
// 20 KiB of bytes that differ from place to place, as a film's do.
QByteArray filmBytes(char seed) {
    QByteArray bytes;
    for (int i = 0; i < 20 * 1024; ++i)
        bytes.append(static_cast<char>((i * 31 + seed) % 251));
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}
} // namespace

TEST(FileIdentity, AFileThatOnlyGrewStandsAnythingWrittenAnewInItsPlaceDoesNot) {
    TempDir dir;
    const QByteArray opened = filmBytes(1);
    const struct {
        const char* name;
        std::function<bool(const QString&)> change;
        bool stands;
    } cases[] = {
        {"left as it was", [](const QString&) { return true; }, true},
        {"written on after its end",
         [&](const QString& path) { return write(path, filmBytes(2), QIODevice::Append); }, true},
        {"written anew in its place, longer",
         [&](const QString& path) {
             return write(path, filmBytes(3) + filmBytes(3), QIODevice::WriteOnly | QIODevice::Truncate);
         },
         false},
        {"written anew from the same start, longer and other further on",
         [&](const QString& path) {
             QByteArray again = opened;
             again[opened.size() - 10] = static_cast<char>(again[opened.size() - 10] + 1);
             return write(path, again + filmBytes(4), QIODevice::WriteOnly | QIODevice::Truncate);
         },
         false},
        {"cut short", [](const QString& path) { return QFile(path).resize(1000); }, false},
        {"replaced by a longer copy of itself moved into its place",
         [&](const QString& path) {
             return write(path + ".new", opened + filmBytes(5), QIODevice::WriteOnly) &&
                    std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("film-%1.ts").arg(&c - cases));
        ASSERT_TRUE(write(path, opened, QIODevice::WriteOnly));
        const FileIdentity atOpen = FileIdentity::withSample(path);
        // Taken by its status alone, a file that changed at all is another.
        const FileIdentity statusAlone = FileIdentity::of(path);
        ASSERT_TRUE(c.change(path));
        const FileIdentity now = FileIdentity::of(path);
        EXPECT_EQ(atOpen.standsIn(now, path), c.stands);
        EXPECT_EQ(statusAlone.standsIn(now, path), now == statusAlone);
    }
}
