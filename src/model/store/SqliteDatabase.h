#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cutivo {

class SqliteStatement;

// A thin owner of one SQLite connection. Every value reaches SQL through bound parameters.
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

    sqlite3* db_ = nullptr;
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

    bool bind(int index, const QVariant& value); // 1-based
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
};

} // namespace cutivo
