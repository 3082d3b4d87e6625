#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cutivo {

class SqliteStatement;

// A statement lent out of the connection's statement cache: reset (bindings cleared, read lock
// released) when the lease ends, so the next user finds it ready.
class CachedStatement {
public:
    CachedStatement() = default;
    explicit CachedStatement(std::shared_ptr<SqliteStatement> statement);
    ~CachedStatement();
    CachedStatement(CachedStatement&& other) noexcept = default;
    CachedStatement& operator=(CachedStatement&& other) noexcept;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    SqliteStatement* operator->() const { return statement_.get(); }
    SqliteStatement& operator*() const { return *statement_; }

private:
    std::shared_ptr<SqliteStatement> statement_;
};

// A thin owner of one SQLite connection. Every value reaches SQL through bound parameters.
// Statements run through execute(), scalar() and prepareCached() are compiled once and kept in
// a small cache (least recently used out), emptied when the schema changes or the connection
// closes.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating when asked) the file; false and lastError() on failure.
    bool open(const QString& path, bool create);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    bool execute(const QString& sql);
    bool execute(const QString& sql, const QVariantList& binds);
    std::unique_ptr<SqliteStatement> prepare(const QString& sql);
    // A compiled statement from the cache (compiled now when missing). A statement still lent
    // out is not shared: a second user of the same text gets a statement of its own.
    CachedStatement prepareCached(const QString& sql);
    static constexpr int kStatementCacheSize = 64;
    int cachedStatementCount() const { return static_cast<int>(cache_.size()); }
    void clearStatementCache();
    // First column of the first row, or none.
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& binds = {});

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    qint64 lastInsertRowId() const;
    int changes() const;
    QString lastError() const { return lastError_; }
    // The extended SQLite result code of the last failure (0 when none was recorded).
    int lastErrorCode() const { return lastErrorCode_; }
    // The last failure was a full disk, or a lock held by another connection.
    bool lastErrorWasDiskFull() const;
    bool lastErrorWasBusy() const;
    sqlite3* handle() const { return db_; }

    // Whether a table of that name exists; its column names when it does.
    bool hasTable(const QString& table);
    QStringList columns(const QString& table);

private:
    friend class SqliteStatement;
    void recordError(const QString& context);
    sqlite3_stmt* compile(const QString& sql);
    bool evictOne();

    struct CacheEntry {
        std::shared_ptr<SqliteStatement> statement;
        quint64 lastUse = 0;
    };

    sqlite3* db_ = nullptr;
    QHash<QString, CacheEntry> cache_;
    quint64 useCounter_ = 0;
    QString lastError_;
    int lastErrorCode_ = 0;
};

// One prepared statement; step() through rows, read columns by index.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, sqlite3_stmt* stmt);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // 1-based. Texts and blobs are not copied: the statement keeps a reference to their bytes.
    bool bind(int index, const QVariant& value);
    bool bindAll(const QVariantList& values);
    // True while a row is available; false at the end or on error (see failed()).
    bool step();
    bool run(); // step to completion, true on success
    bool reset();
    bool failed() const { return failed_; }

    int columnCount() const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    QVariant value(int column) const;

private:
    SqliteDatabase& db_;
    sqlite3_stmt* stmt_;
    bool failed_ = false;
    // The bytes of bound texts and blobs: SQLite reads them in place (no copy of a picture's
    // bytes per bind) until the bindings are cleared at reset() or the statement is finalised.
    std::vector<QByteArray> held_;
};

} // namespace cutivo
