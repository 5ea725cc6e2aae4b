#pragma once

#include "core/database/Sqlite.h"

// A savepoint on a connection: rolled back unless committed. Savepoints nest,
// so a bulk write may use one whatever its caller has open.
class Transaction {
public:
    explicit Transaction(Db& db) : mDb(db) { mDb.execute(QStringLiteral("SAVEPOINT vardelos_bulk")); }
    ~Transaction() {
        if (!mDone) {
            try {
                mDb.execute(QStringLiteral("ROLLBACK TO vardelos_bulk; RELEASE vardelos_bulk"));
            } catch (const DbError&) {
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
    bool mDone = false;
};
