/*
 * Wraps an SQLite connection and its prepared statements so that failures in opening, preparing,
 * binding and stepping arrive as DbError. Db creates Statements in two ways: prepare gives one
 * that owns its handle, while cached lends a handle that the Db keeps for reuse. A Statement is
 * bound, then stepped until step returns false, with its columns read while it stands on a row.
 * When it goes out of scope an owned handle is finalized and a borrowed one is reset for its next
 * user.
 */
#include "core/database/Sqlite.h"

#include <sqlite3.h>

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned) : mDb(db), mStmt(stmt), mOwned(owned) {}

Statement::Statement(Statement&& other) noexcept : mDb(other.mDb), mStmt(other.mStmt), mOwned(other.mOwned) {
    // An emptied source does nothing in its destructor, so the handle is released only once.
    other.mStmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test, assigning a statement to itself would release the handle it is meant to
    // keep.
    if (this != &other) {
        release();
        mDb = other.mDb;
        mStmt = other.mStmt;
        mOwned = other.mOwned;
        other.mStmt = nullptr;
    }
    return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
    if (!mStmt)
        return;
    if (mOwned) {
        sqlite3_finalize(mStmt);
    } else {
        // A borrowed handle goes back without an open read or old values, so the next user of the
        // same SQL starts afresh.
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    mStmt = nullptr;
}

// Indexes count from 1. After a step the statement needs reset() before it can be bound again,
// otherwise SQLite refuses and this throws.
void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(mStmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(mStmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(mStmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; the local byte array is gone before
            // the statement is stepped.
            rc = sqlite3_bind_blob64(mStmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Types not named above are stored as the text that QVariant::toString gives, strings
        // among them.
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(mStmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(mDb)));
}

void Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step() {
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, while the connection still describes this failure.
    // The reset leaves the statement ready to be used again after the exception.
    const QString message = QString::fromUtf8(sqlite3_errmsg(mDb));
    sqlite3_reset(mStmt);
    throw DbError(message);
}

// Steps to the end even if rows come back, since a statement that returns rows has not finished at
// its first one.
void Statement::exec() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
}

int Statement::columnCount() const { return sqlite3_column_count(mStmt); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(mStmt, i)); }

// The stored value's own type decides, not the column's declared one. Results fit bind: integers
// return as qint64, blobs as QByteArray and NULL as an invalid QVariant, so a value read here can
// be written back with its type.
QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(mStmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(mStmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(mStmt, i));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(mStmt, i);
        const int size = sqlite3_column_bytes(mStmt, i);
        return QVariant(QByteArray(static_cast<const char*>(data), size));
    }
    case SQLITE_TEXT:
        return QVariant(text(i));
    default:
        return QVariant();
    }
}

// A NULL reads as 0 here and in real(), so isNull is needed to tell it from a stored zero.
qint64 Statement::int64(int i) const { return sqlite3_column_int64(mStmt, i); }

double Statement::real(int i) const { return sqlite3_column_double(mStmt, i); }

QString Statement::text(int i) const {
    // The text is fetched before its size, because fetching may convert it to UTF-8 and the size
    // must be that of the converted bytes.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, i));
    const int size = sqlite3_column_bytes(mStmt, i);
    return data ? QString::fromUtf8(data, size) : QString();
}

bool Statement::isNull(int i) const { return sqlite3_column_type(mStmt, i) == SQLITE_NULL; }

std::unique_ptr<Db> Db::open(const QString& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails. It holds the detailed message
        // and still has to be closed, in that order.
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw DbError(message);
    }
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<Db>(new Db(handle));
}

std::unique_ptr<Db> Db::openInMemory() {
    // URI file names, so that a file attached to it can be opened read-only.
    // The working database is used from the GUI thread only: without the
    // connection's own mutex, which every step and column read would take.
    auto db = open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                                                   SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    // The project lives in memory; a large sort would otherwise spill its
    // rows into temporary files on disk.
    db->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    return db;
}

Db::~Db() {
    // Cached handles belong to the Db and are finalized before the connection closes, so no
    // Statement from cached() may outlive it. One from prepare() still can: sqlite3_close_v2 puts
    // off the real close until its handle is finalized.
    for (sqlite3_stmt* stmt : std::as_const(mCache))
        sqlite3_finalize(stmt);
    sqlite3_close_v2(mDb);
}

QString Db::errorMessage() const { return QString::fromUtf8(sqlite3_errmsg(mDb)); }

Statement Db::prepare(const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in the text is compiled, as the pointer to the rest is not asked
    // for.
    if (sqlite3_prepare_v2(mDb, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        throw DbError(errorMessage());
    // Blank text or a lone comment compiles without an error but gives no handle.
    if (!stmt)
        throw DbError(QStringLiteral("empty statement"));
    return Statement(mDb, stmt, true);
}

// The exact SQL text is the key, so values should be bound and not written into it, or each value
// would add an entry. Calls with the same text share one handle: finish with one Statement before
// asking for the next.
Statement Db::cached(const QString& sql) {
    auto it = mCache.find(sql);
    if (it == mCache.end()) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(mDb, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            throw DbError(errorMessage());
        if (!stmt)
            throw DbError(QStringLiteral("empty statement"));
        // Reached only after a successful compile, so a failed text leaves no entry behind.
        it = mCache.insert(sql, stmt);
    }
    return Statement(mDb, it.value(), false);
}

// Can run several statements separated by semicolons. If one fails, those before it keep their
// effect unless a transaction is open.
void Db::execute(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(mDb, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : errorMessage();
        // SQLite allocated the message, so it is freed here, after the copy and before the throw.
        sqlite3_free(err);
        throw DbError(message);
    }
}

qint64 Db::lastInsertRowId() const { return sqlite3_last_insert_rowid(mDb); }

// Read this straight after the write it concerns, since the next INSERT, UPDATE or DELETE replaces
// the count.
int Db::changes() const { return sqlite3_changes(mDb); }
