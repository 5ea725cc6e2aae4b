#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A database error carrying SQLite's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

private:
    QString mMessage;
};

class Db;

// One prepared statement. Values bind by their storage class: a null
// QVariant is NULL, integers bind as INTEGER, doubles as REAL, QByteArray as
// BLOB, everything else as TEXT.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return mStmt != nullptr; }
    void bind(int index, const QVariant& value); // index from 1
    void bindAll(const QVariantList& values);
    // Steps once: true when a row is ready, false when done. Throws DbError.
    bool step();
    // Runs to the end, ignoring rows.
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    // The column's value keeping its storage class (NULL is an invalid QVariant).
    QVariant value(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    QString text(int i) const;
    bool isNull(int i) const;
    sqlite3_stmt* handle() const { return mStmt; }

private:
    void release();
    sqlite3* mDb = nullptr;
    sqlite3_stmt* mStmt = nullptr;
    bool mOwned = true;
};

// One SQLite connection, closed when the object goes.
class Db {
public:
    // ":memory:" for the working database.
    static std::unique_ptr<Db> open(const QString& path, int flags);
    static std::unique_ptr<Db> openInMemory();
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return mDb; }
    QString errorMessage() const;

    // A new statement that the caller owns.
    Statement prepare(const QString& sql);
    // A statement kept for reuse on this connection; the Statement returned
    // borrows it and resets it when it goes.
    Statement cached(const QString& sql);
    // Runs one or more statements without parameters.
    void execute(const QString& sql);
    qint64 lastInsertRowId() const;
    int changes() const;

private:
    explicit Db(sqlite3* db) : mDb(db) {}
    sqlite3* mDb = nullptr;
    QHash<QString, sqlite3_stmt*> mCache;
};
