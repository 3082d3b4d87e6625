/*
 * Keeps the platform's data in a single SQLite connection: synced records, accounts, patient
 * grants, doctor connections, report tokens, sessions and failed sign-ins. open() must run first;
 * it sets up the connection and brings the schema to version 2 in one transaction. Each public
 * method takes mutex_, prepares a Statement, binds its values in placeholder order and steps it,
 * so calls from many server threads run one at a time. inTransaction() groups several calls into
 * one write transaction; those calls take mutex_ again from inside work(), which relies on the
 * mutex being re-entrant. Record timestamps come from nowMs() and drive the change lists that
 * clients pull with a "since" time.
 */
#include "PlatformStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <sqlite3.h>

#include "log/Log.h"

namespace cutivo::platform {

namespace {

constexpr int kSchemaVersion = 2;

// The base tables. A parent_ssid or patient_ssid of -1 means none. AUTOINCREMENT keeps ssids from
// being reused after rows go. The permissions table allows one grant per doctor and patient, and
// the connections table allows one row per ordered pair of doctors.
const char* const kSchemaV1 = R"sql(
CREATE TABLE records (
    ssid INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    parent_ssid INTEGER NOT NULL DEFAULT -1,
    patient_ssid INTEGER NOT NULL DEFAULT -1,
    uuid TEXT NOT NULL DEFAULT '',
    last_modified INTEGER NOT NULL,
    is_deleted INTEGER NOT NULL DEFAULT 0,
    fields TEXT NOT NULL);
CREATE INDEX records_by_patient ON records (kind, patient_ssid, last_modified);
CREATE INDEX records_by_parent ON records (kind, parent_ssid, last_modified);
CREATE TABLE accounts (
    ssid INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    role INTEGER NOT NULL,
    password_hash TEXT NOT NULL);
CREATE TABLE permissions (
    doctor_ssid INTEGER NOT NULL,
    patient_ssid INTEGER NOT NULL,
    permission INTEGER NOT NULL,
    PRIMARY KEY (doctor_ssid, patient_ssid));
CREATE TABLE connections (
    doctor_a INTEGER NOT NULL,
    doctor_b INTEGER NOT NULL,
    status INTEGER NOT NULL,
    last_modified INTEGER NOT NULL,
    PRIMARY KEY (doctor_a, doctor_b));
CREATE TABLE report_tokens (
    token TEXT PRIMARY KEY,
    diagnosis_ssid INTEGER NOT NULL);
)sql";

// Version 2: one record per (kind, parent, sync uuid), pictures found by their owning record,
// sessions and failed sign-ins kept across restarts. Copies that an older platform stored under
// one sync uuid are retired: the oldest stays, the others are marked deleted and renamed so the
// unique key holds.
const char* const kSchemaV2 = R"sql(
UPDATE records SET is_deleted = 1,
    last_modified = CAST(strftime('%s', 'now') AS INTEGER) * 1000,
    uuid = uuid || '-duplicate-' || ssid
  WHERE uuid != '' AND EXISTS (SELECT 1 FROM records older WHERE older.kind = records.kind
    AND older.parent_ssid = records.parent_ssid AND older.uuid = records.uuid
    AND older.ssid < records.ssid);
CREATE UNIQUE INDEX records_by_uuid ON records (kind, parent_ssid, uuid) WHERE uuid != '';
CREATE INDEX records_by_picture ON records (json_extract(fields, '$.image'));
CREATE TABLE sessions (
    id_hash TEXT PRIMARY KEY,
    doctor_ssid INTEGER NOT NULL,
    csrf_hash TEXT NOT NULL,
    created INTEGER NOT NULL,
    last_seen INTEGER NOT NULL);
CREATE INDEX sessions_by_doctor ON sessions (doctor_ssid, created);
CREATE TABLE login_failures (
    subject TEXT NOT NULL,
    at INTEGER NOT NULL);
CREATE INDEX login_failures_by_subject ON login_failures (subject, at);
)sql";

// This column order is the one readRecord reads by index, 0 to 7.
const char* const kRecordColumns =
    "ssid, kind, parent_ssid, patient_ssid, uuid, last_modified, is_deleted, fields";

} // namespace

// A prepared statement with positional binding; finalised on destruction.
class PlatformStore::Statement {
public:
    // A prepare failure leaves statement_ null. Every later bind then does nothing, step() and
    // run() return false, and queries come back empty.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            LOG_ERROR("SQL prepare failed: {}", sqlite3_errmsg(db));
            statement_ = nullptr;
        }
    }
    // sqlite3_finalize accepts a null statement, so a statement that failed to prepare is still
    // destroyed without harm.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // index_ counts binds from 1, so each call fills the next "?" placeholder; binds must be made
    // in the order the placeholders appear.
    Statement& bind(qint64 value) {
        if (statement_ != nullptr) {
            sqlite3_bind_int64(statement_, ++index_, value);
        }
        return *this;
    }
    Statement& bind(const QString& value) {
        if (statement_ != nullptr) {
            const QByteArray utf8 = value.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed when this
            // block ends.
            sqlite3_bind_text(statement_, ++index_, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    // True while a row is available.
    bool step() { return statement_ != nullptr && sqlite3_step(statement_) == SQLITE_ROW; }
    // Meant for statements that return no rows; a ROW result also counts as success.
    bool run() {
        if (statement_ == nullptr) {
            return false;
        }
        const int result = sqlite3_step(statement_);
        return result == SQLITE_DONE || result == SQLITE_ROW;
    }
    // integer() and text() read the current row, so they are only meaningful after step() has
    // returned true.
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    // A NULL column gives a null QString.
    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return data == nullptr ? QString() : QString::fromUtf8(data);
    }

private:
    // Stays null when prepare failed.
    sqlite3_stmt* statement_ = nullptr;
    // The number of placeholders bound so far.
    int index_ = 0;
};

PlatformStore::~PlatformStore() {
    sqlite3_close(db_);
}

// Milliseconds since the epoch, the unit of every time column here.
qint64 PlatformStore::nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Takes the lock so that no other call can use db_ while it is being opened and migrated.
bool PlatformStore::open(const QString& path, QString* error) {
    std::lock_guard lock(mutex_);
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    // Waits up to 5 s on a lock held by another connection instead of failing at once. WAL lets
    // readers go on while a write is in progress.
    sqlite3_busy_timeout(db_, 5000);
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=NORMAL");
    return migrate(error);
}

// Runs under the lock that open() holds. A new database (version 0) runs both scripts; a version-1
// database runs only kSchemaV2; version 2 or higher does nothing.
bool PlatformStore::migrate(QString* error) {
    Statement version(db_, "PRAGMA user_version");
    const qint64 current = version.step() ? version.integer(0) : 0;
    if (current >= kSchemaVersion) {
        return true;
    }
    execute("BEGIN");
    // The || and && short-circuit, so the first script that fails stops the chain. With current =
    // 1, for example, kSchemaV1 is skipped and kSchemaV2 runs.
    const bool migrated = (current >= 1 || execute(kSchemaV1)) && execute(kSchemaV2) &&
                          execute("PRAGMA user_version = 2");
    // Rolling back on failure leaves user_version unchanged, so the next open() tries the whole
    // migration again.
    execute(migrated ? "COMMIT" : "ROLLBACK");
    if (!migrated) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return migrated;
}

// BEGIN IMMEDIATE takes the write lock at the start, so the work cannot fail halfway on a lock
// upgrade. A false result, a failed COMMIT or an exception all roll back. The exception is
// rethrown after the rollback.
bool PlatformStore::inTransaction(const std::function<bool()>& work) {
    std::lock_guard lock(mutex_);
    // A nested call runs its work inside the outer transaction and does not roll back on its own;
    // only the outermost call commits or rolls back.
    if (transactionDepth_ > 0) {
        return work();
    }
    if (!execute("BEGIN IMMEDIATE")) {
        return false;
    }
    ++transactionDepth_;
    bool done = false;
    try {
        done = work();
    } catch (...) {
        --transactionDepth_;
        execute("ROLLBACK");
        throw;
    }
    --transactionDepth_;
    if (done && execute("COMMIT")) {
        return true;
    }
    execute("ROLLBACK");
    return false;
}

// sqlite3_exec runs every statement in the text, which is why the multi-statement schema scripts
// go through here. It takes no lock, so callers must already hold mutex_.
bool PlatformStore::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        LOG_ERROR("SQL failed: {}", message != nullptr ? message : "");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Reads a row laid out as in kRecordColumns. A fields value that is not a JSON object becomes an
// empty object.
StoredRecord PlatformStore::readRecord(Statement& statement) {
    StoredRecord record;
    record.ssid = statement.integer(0);
    record.kind = statement.text(1);
    record.parentSsid = statement.integer(2);
    record.patientSsid = statement.integer(3);
    record.uuid = statement.text(4);
    record.lastModifiedMs = statement.integer(5);
    record.deleted = statement.integer(6) != 0;
    record.fields = QJsonDocument::fromJson(statement.text(7).toUtf8()).object();
    return record;
}

// Sets lastModifiedMs to now and sets record.ssid to the new rowid, or -1 when the insert fails. A
// non-empty uuid that repeats an existing kind, parent and uuid breaks the unique index and fails.
// The rowid is read while the lock is still held, so no other insert on this connection can come
// between.
qint64 PlatformStore::insert(StoredRecord& record) {
    std::lock_guard lock(mutex_);
    record.lastModifiedMs = nowMs();
    Statement statement(db_, "INSERT INTO records (kind, parent_ssid, patient_ssid, uuid, "
                             "last_modified, is_deleted, fields) VALUES (?, ?, ?, ?, ?, ?, ?)");
    statement.bind(record.kind)
        .bind(record.parentSsid)
        .bind(record.patientSsid)
        .bind(record.uuid)
        .bind(record.lastModifiedMs)
        .bind(qint64(record.deleted ? 1 : 0))
        .bind(QString::fromUtf8(QJsonDocument(record.fields).toJson(QJsonDocument::Compact)));
    record.ssid = statement.run() ? sqlite3_last_insert_rowid(db_) : -1;
    return record.ssid;
}

// Rewrites every column except kind and stamps the time. It returns true only when exactly one row
// with this ssid changed; a uuid that clashes with another record fails.
bool PlatformStore::update(StoredRecord& record) {
    std::lock_guard lock(mutex_);
    record.lastModifiedMs = nowMs();
    Statement statement(db_, "UPDATE records SET parent_ssid = ?, patient_ssid = ?, uuid = ?, "
                             "last_modified = ?, is_deleted = ?, fields = ? WHERE ssid = ?");
    statement.bind(record.parentSsid)
        .bind(record.patientSsid)
        .bind(record.uuid)
        .bind(record.lastModifiedMs)
        .bind(qint64(record.deleted ? 1 : 0))
        .bind(QString::fromUtf8(QJsonDocument(record.fields).toJson(QJsonDocument::Compact)))
        .bind(record.ssid);
    return statement.run() && sqlite3_changes(db_) == 1;
}

// A soft delete: the row stays, and its new last_modified puts it into the change lists, so
// clients learn of the deletion.
bool PlatformStore::markDeleted(qint64 ssid) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "UPDATE records SET is_deleted = 1, last_modified = ? WHERE ssid = ?");
    return statement.bind(nowMs()).bind(ssid).run() && sqlite3_changes(db_) == 1;
}

// Changes only the timestamp, so clients that pull changes receive the record again.
bool PlatformStore::touch(qint64 ssid) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "UPDATE records SET last_modified = ? WHERE ssid = ?");
    return statement.bind(nowMs()).bind(ssid).run() && sqlite3_changes(db_) == 1;
}

// Also returns deleted records; callers check deleted themselves.
std::optional<StoredRecord> PlatformStore::find(qint64 ssid) {
    std::lock_guard lock(mutex_);
    const QByteArray sql = QByteArray("SELECT ") + kRecordColumns + " FROM records WHERE ssid = ?";
    Statement statement(db_, sql.constData());
    statement.bind(ssid);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRecord(statement);
}

// Looks up by the same (kind, parent, uuid) triple that the unique index keeps distinct; deleted
// records are included.
std::optional<StoredRecord> PlatformStore::findByUuid(const QString& kind, const QString& uuid,
                                                      qint64 parentSsid) {
    std::lock_guard lock(mutex_);
    const QByteArray sql = QByteArray("SELECT ") + kRecordColumns +
                           " FROM records WHERE kind = ? AND uuid = ? AND parent_ssid = ?";
    Statement statement(db_, sql.constData());
    statement.bind(kind).bind(uuid).bind(parentSsid);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readRecord(statement);
}

// condition is appended to the SQL text. Its "?" is bound only when owner is not -1, so a
// condition with a placeholder must come with a real owner. The time test is strictly greater than
// sinceMs. Ordering by last_modified and then ssid gives a stable order, and deleted records are
// included.
std::vector<StoredRecord> PlatformStore::listWhere(const char* condition, const QString& kind,
                                                   qint64 owner, qint64 sinceMs) {
    std::lock_guard lock(mutex_);
    const QByteArray sql = QByteArray("SELECT ") + kRecordColumns + " FROM records WHERE kind = ?" +
                           condition + " AND last_modified > ? ORDER BY last_modified, ssid";
    Statement statement(db_, sql.constData());
    statement.bind(kind);
    if (owner != -1) {
        statement.bind(owner);
    }
    statement.bind(sinceMs);
    std::vector<StoredRecord> records;
    while (statement.step()) {
        records.push_back(readRecord(statement));
    }
    return records;
}

std::vector<StoredRecord> PlatformStore::listForPatient(const QString& kind, qint64 patientSsid,
                                                        qint64 sinceMs) {
    // Served by the records_by_patient index on (kind, patient_ssid, last_modified).
    return listWhere(" AND patient_ssid = ?", kind, patientSsid, sinceMs);
}

std::vector<StoredRecord> PlatformStore::listForParent(const QString& kind, qint64 parentSsid,
                                                       qint64 sinceMs) {
    return listWhere(" AND parent_ssid = ?", kind, parentSsid, sinceMs);
}

// An empty condition with owner -1 binds only kind and sinceMs, e.g. every doctor record changed
// after sinceMs.
std::vector<StoredRecord> PlatformStore::listOfKind(const QString& kind, qint64 sinceMs) {
    return listWhere("", kind, -1, sinceMs);
}

// Returns children of any kind in no set order, and leaves deleted ones out, unlike the change
// lists.
std::vector<StoredRecord> PlatformStore::children(qint64 parentSsid) {
    std::lock_guard lock(mutex_);
    const QByteArray sql = QByteArray("SELECT ") + kRecordColumns +
                           " FROM records WHERE parent_ssid = ? AND is_deleted = 0";
    Statement statement(db_, sql.constData());
    statement.bind(parentSsid);
    std::vector<StoredRecord> records;
    while (statement.step()) {
        records.push_back(readRecord(statement));
    }
    return records;
}

// Fails on an email already present, since the unique column ignores case.
bool PlatformStore::addAccount(const Account& account) {
    std::lock_guard lock(mutex_);
    Statement statement(
        db_, "INSERT INTO accounts (ssid, email, role, password_hash) VALUES (?, ?, ?, ?)");
    return statement.bind(account.ssid)
        .bind(account.email)
        .bind(qint64(account.role))
        .bind(account.passwordHash)
        .run();
}

// The NOCASE collation on the email column makes this lookup ignore ASCII case, so "A@x" finds
// "a@x".
std::optional<Account> PlatformStore::accountByEmail(const QString& email) {
    std::lock_guard lock(mutex_);
    Statement statement(db_,
                        "SELECT ssid, email, role, password_hash FROM accounts WHERE email = ?");
    statement.bind(email);
    if (!statement.step()) {
        return std::nullopt;
    }
    return Account{statement.integer(0), statement.text(1), int(statement.integer(2)),
                   statement.text(3)};
}

// True only when an account with this ssid exists and was changed.
bool PlatformStore::setPasswordHash(qint64 ssid, const QString& hash) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "UPDATE accounts SET password_hash = ? WHERE ssid = ?");
    return statement.bind(hash).bind(ssid).run() && sqlite3_changes(db_) == 1;
}

// An upsert: a second grant for the same doctor and patient replaces the permission value.
bool PlatformStore::grant(qint64 doctorSsid, qint64 patientSsid, int permission) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "INSERT INTO permissions (doctor_ssid, patient_ssid, permission) "
                             "VALUES (?, ?, ?) ON CONFLICT (doctor_ssid, patient_ssid) "
                             "DO UPDATE SET permission = excluded.permission");
    return statement.bind(doctorSsid).bind(patientSsid).bind(qint64(permission)).run();
}

// nullopt means the doctor has no grant on this patient.
std::optional<int> PlatformStore::permission(qint64 doctorSsid, qint64 patientSsid) {
    std::lock_guard lock(mutex_);
    Statement statement(
        db_, "SELECT permission FROM permissions WHERE doctor_ssid = ? AND patient_ssid = ?");
    statement.bind(doctorSsid).bind(patientSsid);
    if (!statement.step()) {
        return std::nullopt;
    }
    return int(statement.integer(0));
}

// One entry per patient, sorted by patient ssid.
std::vector<PatientGrant> PlatformStore::grantsOf(qint64 doctorSsid) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT patient_ssid, permission FROM permissions "
                             "WHERE doctor_ssid = ? ORDER BY patient_ssid");
    statement.bind(doctorSsid);
    std::vector<PatientGrant> grants;
    while (statement.step()) {
        grants.push_back({statement.integer(0), int(statement.integer(1))});
    }
    return grants;
}

// Rows are directional: (A, B) and (B, A) are separate rows. The upsert also bumps last_modified,
// so connectionsOf() reports the change to a client pulling since an earlier time.
bool PlatformStore::connect(qint64 doctorA, qint64 doctorB, int status) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "INSERT INTO connections (doctor_a, doctor_b, status, last_modified) "
                             "VALUES (?, ?, ?, ?) ON CONFLICT (doctor_a, doctor_b) DO UPDATE SET "
                             "status = excluded.status, last_modified = excluded.last_modified");
    return statement.bind(doctorA).bind(doctorB).bind(qint64(status)).bind(nowMs()).run();
}

// Only the doctor_a side is searched, and only rows changed strictly after sinceMs are returned;
// sinceMs 0 returns all of them.
std::vector<Connection> PlatformStore::connectionsOf(qint64 doctorA, qint64 sinceMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT doctor_b, status, last_modified FROM connections "
                             "WHERE doctor_a = ? AND last_modified > ? ORDER BY doctor_b");
    statement.bind(doctorA).bind(sinceMs);
    std::vector<Connection> connections;
    while (statement.step()) {
        connections.push_back(
            {statement.integer(0), int(statement.integer(1)), statement.integer(2)});
    }
    return connections;
}

// The token is the primary key, so adding a token that already exists fails.
bool PlatformStore::addReportToken(const QString& token, qint64 diagnosisSsid) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "INSERT INTO report_tokens (token, diagnosis_ssid) VALUES (?, ?)");
    return statement.bind(token).bind(diagnosisSsid).run();
}

std::optional<qint64> PlatformStore::diagnosisForReportToken(const QString& token) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT diagnosis_ssid FROM report_tokens WHERE token = ?");
    statement.bind(token);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.integer(0);
}

std::optional<int> PlatformStore::connectionStatus(qint64 doctorA, qint64 doctorB) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT status FROM connections WHERE doctor_a = ? AND doctor_b = ?");
    statement.bind(doctorA).bind(doctorB);
    if (!statement.step()) {
        return std::nullopt;
    }
    return int(statement.integer(0));
}

// Uses the index on fields' "image" value, counts records of any kind including deleted ones, and
// lists each patient once.
std::vector<qint64> PlatformStore::patientsOfPicture(const QString& wirePath) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT DISTINCT patient_ssid FROM records "
                             "WHERE json_extract(fields, '$.image') = ?");
    statement.bind(wirePath);
    std::vector<qint64> patients;
    while (statement.step()) {
        patients.push_back(statement.integer(0));
    }
    return patients;
}

// Stores the session under its id hash; adding the same hash twice fails on the primary key.
bool PlatformStore::addSession(const StoredSession& session) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "INSERT INTO sessions (id_hash, doctor_ssid, csrf_hash, created, "
                             "last_seen) VALUES (?, ?, ?, ?, ?)");
    return statement.bind(session.idHash)
        .bind(session.doctorSsid)
        .bind(session.csrfHash)
        .bind(session.createdMs)
        .bind(session.lastSeenMs)
        .run();
}

std::optional<StoredSession> PlatformStore::session(const QString& idHash) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT id_hash, doctor_ssid, csrf_hash, created, last_seen "
                             "FROM sessions WHERE id_hash = ?");
    statement.bind(idHash);
    if (!statement.step()) {
        return std::nullopt;
    }
    return StoredSession{statement.text(0), statement.integer(1), statement.text(2),
                         statement.integer(3), statement.integer(4)};
}

// Succeeds whether or not any session matched the hash.
bool PlatformStore::touchSession(const QString& idHash, qint64 nowMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "UPDATE sessions SET last_seen = ? WHERE id_hash = ?");
    return statement.bind(nowMs).bind(idHash).run();
}

bool PlatformStore::removeSession(const QString& idHash) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "DELETE FROM sessions WHERE id_hash = ?");
    return statement.bind(idHash).run();
}

void PlatformStore::removeAllSessions() {
    std::lock_guard lock(mutex_);
    execute("DELETE FROM sessions");
}

// A session goes if either limit is passed: idle since before idleCutoffMs, or created before
// createdCutoffMs.
void PlatformStore::removeExpiredSessions(qint64 idleCutoffMs, qint64 createdCutoffMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "DELETE FROM sessions WHERE last_seen < ? OR created < ?");
    statement.bind(idleCutoffMs).bind(createdCutoffMs).run();
}

// Keeps only the doctor's keep newest sessions by creation time; with 5 sessions and keep 3, the
// two oldest go. keep 0 removes them all, and a negative keep means no limit in SQLite, so none
// go.
void PlatformStore::trimSessions(qint64 doctorSsid, int keep) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "DELETE FROM sessions WHERE doctor_ssid = ? AND id_hash NOT IN "
                             "(SELECT id_hash FROM sessions WHERE doctor_ssid = ? "
                             "ORDER BY created DESC LIMIT ?)");
    statement.bind(doctorSsid).bind(doctorSsid).bind(qint64(keep)).run();
}

// Gives each session a fresh random 64-digit hex hash, so no CSRF token held by a client matches
// any more, while the sessions themselves stay valid.
void PlatformStore::scrambleCsrfHashes() {
    std::lock_guard lock(mutex_);
    execute("UPDATE sessions SET csrf_hash = lower(hex(randomblob(32)))");
}

void PlatformStore::addLoginFailure(const QString& subject, qint64 atMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "INSERT INTO login_failures (subject, at) VALUES (?, ?)");
    statement.bind(subject).bind(atMs).run();
}

// Counts failures at or after sinceMs, using the (subject, at) index; it gives 0 when the query
// cannot run.
int PlatformStore::loginFailuresSince(const QString& subject, qint64 sinceMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "SELECT COUNT(*) FROM login_failures WHERE subject = ? AND at >= ?");
    statement.bind(subject).bind(sinceMs);
    return statement.step() ? int(statement.integer(0)) : 0;
}

// Forgets every recorded failure for this subject, whatever its time.
void PlatformStore::clearLoginFailures(const QString& subject) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "DELETE FROM login_failures WHERE subject = ?");
    statement.bind(subject).run();
}

// Drops failures older than the cutoff for all subjects, which keeps the table from growing
// without bound.
void PlatformStore::removeLoginFailuresBefore(qint64 cutoffMs) {
    std::lock_guard lock(mutex_);
    Statement statement(db_, "DELETE FROM login_failures WHERE at < ?");
    statement.bind(cutoffMs).run();
}

} // namespace cutivo::platform
