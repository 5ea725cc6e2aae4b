#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Damages a project file as a failing disk or a careless copy does: the
// table's root page (the page its rows are reached through) becomes zeros,
// as `dd if=/dev/zero of=FILE bs=PAGESIZE seek=ROOTPAGE-1 count=1
// conv=notrunc` leaves it. The schema stays readable.
inline void zeroRootPage(const QString& path, const QString& table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    qint64 pageSize = 0;
    qint64 rootPage = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        pageSize = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            rootPage = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(rootPage, 1) << "no table " << table.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((rootPage - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(int(pageSize), '\0')), pageSize);
}
