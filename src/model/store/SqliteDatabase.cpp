/*
 * Wraps one SQLite connection with a cache of compiled statements, and a statement class that
 * binds Qt values and reads columns back as Qt types. execute() with binds, scalar() and
 * begin/commit/rollback borrow statements through prepareCached(). Each lease is a CachedStatement
 * whose end resets the statement so the cache can lend it again. Statements that change the schema
 * empty the cache first. Failures of open, prepare, bind and step store the extended code and
 * message for lastError().
 */
#include "model/store/SqliteDatabase.h"

#include <QDateTime>
#include <sqlite3.h>

#include "log/Log.h"
#include "model/store/OwnerOnlyFiles.h"

namespace cutivo {
namespace {

// Statements that change the schema (or the set of attached databases) make every cached
// statement stale.
bool changesSchema(const QString& sql) {
    // Leading whitespace is dropped and case ignored, so "  create index ..." counts.
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER")) ||
           head.startsWith(QLatin1String("DROP")) || head.startsWith(QLatin1String("ATTACH")) ||
           head.startsWith(QLatin1String("DETACH"));
}

} // namespace

CachedStatement::CachedStatement(std::shared_ptr<SqliteStatement> statement)
    : statement_(std::move(statement)) {}

CachedStatement::~CachedStatement() {
    if (statement_) {
        statement_->reset();
    }
}

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept {
    if (this != &other) {
        // The statement held before is returned reset before this object takes over the other's.
        if (statement_) {
            statement_->reset();
        }
        statement_ = std::move(other.statement_);
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() { close(); }

bool SqliteDatabase::open(const QString& path, bool create) {
    close();
    // A new store file starts owner-only; SQLite gives its side files the same mode.
    const bool onDisk = !path.isEmpty() && !path.startsWith(QLatin1Char(':'));
    if (onDisk && create && !OwnerOnlyFiles::makeFile(path)) {
        lastErrorCode_ = SQLITE_CANTOPEN;
        lastError_ = QStringLiteral("open: cannot create the file owner-only");
        return false;
    }
    // Also narrows an existing store and its side files when it is opened without create.
    if (onDisk) {
        OwnerOnlyFiles::restrictStore(path);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        // recordError runs before close() because close() sets db_ to null, after which only a
        // generic message could be recorded.
        recordError(QStringLiteral("open"));
        close();
        return false;
    }
    // Waits up to 5000 ms for another connection's lock before failing with busy; extended codes
    // give lastErrorCode() the detailed code, which callers mask to its low byte.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

void SqliteDatabase::close() {
    clearStatementCache();
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteDatabase::recordError(const QString& context) {
    // Without a handle there is no message to read, so the failure is recorded as cannot-open.
    lastErrorCode_ = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    lastError_ = db_ != nullptr ? QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errmsg(db_)))
                                : QStringLiteral("%1: cannot open database").arg(context);
}

bool SqliteDatabase::execute(const QString& sql) {
    if (db_ == nullptr) {
        lastError_ = QStringLiteral("database not open");
        return false;
    }
    if (changesSchema(sql)) {
        clearStatementCache();
    }
    // sqlite3_exec runs every statement of the text in turn and keeps nothing compiled.
    char* message = nullptr;
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &message);
        rc != SQLITE_OK) {
        lastErrorCode_ = sqlite3_extended_errcode(db_);
        lastError_ = QString::fromUtf8(message != nullptr ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteDatabase::execute(const QString& sql, const QVariantList& binds) {
    if (changesSchema(sql)) {
        // A schema-changing statement is compiled outside the cache, so it never sits in the cache
        // it invalidates; it is finalised when this returns.
        clearStatementCache();
        auto statement = prepare(sql);
        return statement && statement->bindAll(binds) && statement->run();
    }
    auto statement = prepareCached(sql);
    return statement && statement->bindAll(binds) && statement->run();
}

sqlite3_stmt* SqliteDatabase::compile(const QString& sql) {
    if (db_ == nullptr) {
        lastError_ = QStringLiteral("database not open");
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        recordError(QStringLiteral("prepare"));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

std::unique_ptr<SqliteStatement> SqliteDatabase::prepare(const QString& sql) {
    sqlite3_stmt* stmt = compile(sql);
    return stmt == nullptr ? nullptr : std::make_unique<SqliteStatement>(*this, stmt);
}

CachedStatement SqliteDatabase::prepareCached(const QString& sql) {
    const auto found = cache_.find(sql);
    if (found != cache_.end()) {
        // More than one owner means the cache's copy is still lent out; the fresh statement made
        // here is owned by the lease alone and finalised when the lease ends.
        if (found->statement.use_count() > 1) {
            // Still stepping for someone else (a nested read of the same text).
            sqlite3_stmt* stmt = compile(sql);
            return stmt == nullptr
                       ? CachedStatement()
                       : CachedStatement(std::make_shared<SqliteStatement>(*this, stmt));
        }
        // The counter only grows, so the entry with the smallest lastUse is the least recently
        // used.
        found->lastUse = ++useCounter_;
        return CachedStatement(found->statement);
    }
    sqlite3_stmt* stmt = compile(sql);
    if (stmt == nullptr) {
        return {};
    }
    auto statement = std::make_shared<SqliteStatement>(*this, stmt);
    // At 64 entries the least recently used idle one is dropped first; when all are lent out, the
    // new statement is still returned but not kept.
    if (cache_.size() >= kStatementCacheSize && !evictOne()) {
        return CachedStatement(std::move(statement)); // every cached one is in use: not kept
    }
    cache_.insert(sql, CacheEntry{statement, ++useCounter_});
    return CachedStatement(std::move(statement));
}

bool SqliteDatabase::evictOne() {
    auto oldest = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        // Only entries held by the cache alone (use count 1) may go, so no statement is finalised
        // under a borrower.
        if (it->statement.use_count() == 1 &&
            (oldest == cache_.end() || it->lastUse < oldest->lastUse)) {
            oldest = it;
        }
    }
    if (oldest == cache_.end()) {
        return false;
    }
    cache_.erase(oldest);
    return true;
}

void SqliteDatabase::clearStatementCache() {
    // A statement still lent out is finalised when its lease ends (close_v2 waits for it).
    cache_.clear();
}

// The value is copied out before the lease ends, since the reset at its end drops the row. An
// empty result and an error both give none.
std::optional<QVariant> SqliteDatabase::scalar(const QString& sql, const QVariantList& binds) {
    auto statement = prepareCached(sql);
    if (!statement || !statement->bindAll(binds) || !statement->step()) {
        return std::nullopt;
    }
    return statement->value(0);
}

bool SqliteDatabase::lastErrorWasDiskFull() const {
    return (lastErrorCode_ & 0xff) == SQLITE_FULL;
}

bool SqliteDatabase::lastErrorWasBusy() const {
    // Extended codes mask to their primary code: SQLITE_BUSY_SNAPSHOT (517) gives SQLITE_BUSY (5).
    // A table lock (LOCKED) counts as busy too.
    const int primary = lastErrorCode_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SqliteDatabase::begin() {
    // IMMEDIATE takes the write lock at once, so a busy store shows up here rather than at the
    // first write inside the transaction.
    return execute(QStringLiteral("BEGIN IMMEDIATE"), {});
}
bool SqliteDatabase::commit() {
    return execute(QStringLiteral("COMMIT"), {});
}
bool SqliteDatabase::rollback() {
    return execute(QStringLiteral("ROLLBACK"), {});
}
bool SqliteDatabase::inTransaction() const { return db_ != nullptr && !sqlite3_get_autocommit(db_); }
qint64 SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteDatabase::changes() const { return sqlite3_changes(db_); }

bool SqliteDatabase::hasTable(const QString& table) {
    const auto found = scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"), {table});
    // count(*) always yields one row, so none here means the query itself failed.
    return found && found->toLongLong() > 0;
}

QStringList SqliteDatabase::columns(const QString& table) {
    QStringList names;
    // Uncached: the statement is finalised when this returns, and the names come out in the
    // table's column order.
    auto statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (statement && statement->bind(1, table)) {
        while (statement->step()) {
            names << statement->text(0);
        }
    }
    return names;
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

bool SqliteStatement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    // An invalid or null QVariant binds SQL NULL, whatever its type.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Char:
            // Booleans and each integer type listed go in as 64-bit integers, true as 1.
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // Shares the value's bytes; they stay alive in held_ until the bindings are cleared.
            const QByteArray& bytes = held_.emplace_back(value.toByteArray());
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QDateTime:
            // Dates are stored as seconds since 1970 (UTC) with millisecond precision.
            rc = sqlite3_bind_double(stmt_, index,
                                     static_cast<double>(value.toDateTime().toMSecsSinceEpoch()) /
                                         1000.0);
            break;
        default: {
            // Any other type binds as UTF-8 text from QVariant::toString(); the byte length is
            // passed, so no terminator is needed.
            const QByteArray& text = held_.emplace_back(value.toString().toUtf8());
            rc = sqlite3_bind_text64(stmt_, index, text.constData(),
                                     static_cast<sqlite3_uint64>(text.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK) {
        db_.recordError(QStringLiteral("bind"));
        failed_ = true;
        return false;
    }
    return true;
}

bool SqliteStatement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        // values[0] goes to parameter 1. The first failure stops the loop; bindings made before it
        // stay until reset().
        if (!bind(i + 1, values[i])) {
            return false;
        }
    }
    return true;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE ends the rows quietly; any other code is recorded and makes failed() true until
    // reset().
    if (rc != SQLITE_DONE) {
        db_.recordError(QStringLiteral("step"));
        failed_ = true;
    }
    return false;
}

bool SqliteStatement::run() {
    while (step()) {
    }
    return !failed_;
}

bool SqliteStatement::reset() {
    failed_ = false;
    // Clearing the bindings first is what lets held_ be emptied. sqlite3_reset reports the error
    // of a failed last step, so ok is then false.
    sqlite3_clear_bindings(stmt_);
    const bool ok = sqlite3_reset(stmt_) == SQLITE_OK;
    held_.clear(); // SQLite no longer points at them
    return ok;
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }
bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
qint64 SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double SqliteStatement::real(int column) const { return sqlite3_column_double(stmt_, column); }

QString SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A SQL NULL gives a null QString; the byte count keeps text with embedded NUL bytes whole.
    return data == nullptr ? QString() : QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

QByteArray SqliteStatement::blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    // A zero-length blob also comes back as a null pointer, so it reads as an empty QByteArray.
    return data == nullptr ? QByteArray()
                           : QByteArray(static_cast<const char*>(data),
                                        sqlite3_column_bytes(stmt_, column));
}

QVariant SqliteStatement::value(int column) const {
    // The storage class of this row's value decides the Qt type; SQL NULL gives an invalid
    // QVariant.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return integer(column);
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB:
        return blob(column);
    default:
        return {};
    }
}

} // namespace cutivo
