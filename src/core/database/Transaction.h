#pragma once

#include "core/database/Sqlite.h"

#include <sqlite3.h>

// A savepoint on a connection: rolled back unless committed. Savepoints nest,
// so a bulk write may use one whatever its caller has open.
class Transaction {
public:
    explicit Transaction(Db& db) : mDb(db), mOutermost(sqlite3_get_autocommit(db.handle()) != 0) {
        mDb.execute(QStringLiteral("SAVEPOINT vardelos_bulk"));
    }
    ~Transaction() {
        if (!mDone) {
            try {
                mDb.execute(QStringLiteral("ROLLBACK TO vardelos_bulk; RELEASE vardelos_bulk"));
            } catch (const DbError&) {
                // A rollback to the savepoint can fail (an attached file met
                // as damaged): the transaction would stay open with every
                // later write failing. The savepoint that began it ends it
                // whole, which undoes exactly what the savepoint would.
                if (mOutermost && sqlite3_get_autocommit(mDb.handle()) == 0) {
                    try {
                        mDb.execute(QStringLiteral("ROLLBACK"));
                    } catch (const DbError&) {
                    }
                }
            }
        }
    }
    void commit() {
        mDb.execute(QStringLiteral("RELEASE vardelos_bulk"));
        mDone = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Db& mDb;
    bool mOutermost;
    bool mDone = false;
};
