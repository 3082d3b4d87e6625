#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <QJsonObject>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace cutivo::platform {

// Entity names as the records are kept (and as "type" names them in deletions).
namespace kind {
inline const QString doctor = QStringLiteral("Doctor");
inline const QString patient = QStringLiteral("Patient");
inline const QString mole = QStringLiteral("Mole");
inline const QString checkup = QStringLiteral("Checkup");
inline const QString image = QStringLiteral("Image");
inline const QString diagnosis = QStringLiteral("Diagnosis");
inline const QString diagnosisAttachment = QStringLiteral("DiagnosisAttachment");
inline const QString selfExam = QStringLiteral("SelfExam");
inline const QString bodyPartImage = QStringLiteral("BodyPartImage");
inline const QString moleMap = QStringLiteral("MoleMap");
inline const QString diagnosisTemplate = QStringLiteral("DiagnosisTemplate");
} // namespace kind

// One record of any entity: bookkeeping columns plus the wire fields the client sent.
struct StoredRecord {
    qint64 ssid = -1;
    QString kind;
    qint64 parentSsid = -1;  // the owner: a mole's patient, a checkup's mole, a template's doctor
    qint64 patientSsid = -1; // the patient the record belongs to, -1 for doctors and templates
    QString uuid;
    qint64 lastModifiedMs = 0;
    bool deleted = false;
    QJsonObject fields;
};

struct Account {
    qint64 ssid = -1;
    QString email;
    int role = 0;
    QString passwordHash;
};

struct Connection {
    qint64 doctorB = -1;
    int status = 0;
    qint64 lastModifiedMs = 0;
};

struct PatientGrant {
    qint64 patientSsid = -1;
    int permission = -1;
};

// A signed-in session as kept: only hashes of its id and of its CSRF token are stored.
struct StoredSession {
    QString idHash;
    qint64 doctorSsid = -1;
    QString csrfHash;
    qint64 createdMs = 0;
    qint64 lastSeenMs = 0;
};

// The platform's SQLite store. Every value reaches SQL as a bound parameter; one connection,
// serialised by a mutex, since the HTTP server answers on several threads.
class PlatformStore {
public:
    PlatformStore() = default;
    ~PlatformStore();
    PlatformStore(const PlatformStore&) = delete;
    PlatformStore& operator=(const PlatformStore&) = delete;

    bool open(const QString& path, QString* error);

    // Runs work as one transaction: committed when it returns true, rolled back otherwise. No
    // other request reaches the store meanwhile; nested calls join the outer transaction.
    bool inTransaction(const std::function<bool()>& work);

    // Stamps last_modified with the current time; insert assigns the ssid.
    qint64 insert(StoredRecord& record);
    bool update(StoredRecord& record);
    bool markDeleted(qint64 ssid);
    bool touch(qint64 ssid);

    std::optional<StoredRecord> find(qint64 ssid);
    std::optional<StoredRecord> findByUuid(const QString& kind, const QString& uuid,
                                           qint64 parentSsid);
    // Records changed after sinceMs (milliseconds since 1970), oldest change first.
    std::vector<StoredRecord> listForPatient(const QString& kind, qint64 patientSsid,
                                             qint64 sinceMs);
    std::vector<StoredRecord> listForParent(const QString& kind, qint64 parentSsid, qint64 sinceMs);
    std::vector<StoredRecord> listOfKind(const QString& kind, qint64 sinceMs);
    std::vector<StoredRecord> children(qint64 parentSsid);

    bool addAccount(const Account& account);
    std::optional<Account> accountByEmail(const QString& email);
    bool setPasswordHash(qint64 ssid, const QString& hash);

    bool grant(qint64 doctorSsid, qint64 patientSsid, int permission);
    std::optional<int> permission(qint64 doctorSsid, qint64 patientSsid);
    std::vector<PatientGrant> grantsOf(qint64 doctorSsid);

    bool connect(qint64 doctorA, qint64 doctorB, int status);
    // The status of the connection from doctorA to doctorB, if there is one.
    std::optional<int> connectionStatus(qint64 doctorA, qint64 doctorB);
    std::vector<Connection> connectionsOf(qint64 doctorA, qint64 sinceMs);

    // The patients of the records whose picture is the wire path.
    std::vector<qint64> patientsOfPicture(const QString& wirePath);

    bool addSession(const StoredSession& session);
    std::optional<StoredSession> session(const QString& idHash);
    bool touchSession(const QString& idHash, qint64 nowMs);
    bool removeSession(const QString& idHash);
    void removeAllSessions();
    // Drops sessions idle since before idleCutoffMs or created before createdCutoffMs.
    void removeExpiredSessions(qint64 idleCutoffMs, qint64 createdCutoffMs);
    // Keeps only the newest `keep` sessions of the doctor.
    void trimSessions(qint64 doctorSsid, int keep);
    // Gives every session a CSRF hash no token matches.
    void scrambleCsrfHashes();

    void addLoginFailure(const QString& subject, qint64 atMs);
    int loginFailuresSince(const QString& subject, qint64 sinceMs);
    void clearLoginFailures(const QString& subject);
    void removeLoginFailuresBefore(qint64 cutoffMs);

    bool addReportToken(const QString& token, qint64 diagnosisSsid);
    std::optional<qint64> diagnosisForReportToken(const QString& token);

    static qint64 nowMs();

private:
    class Statement;

    bool migrate(QString* error);
    bool execute(const char* sql);
    std::vector<StoredRecord> listWhere(const char* sql, const QString& kind, qint64 owner,
                                        qint64 sinceMs);
    static StoredRecord readRecord(Statement& statement);

    sqlite3* db_ = nullptr;
    // Recursive, so that a transaction can call the other operations of the store.
    std::recursive_mutex mutex_;
    int transactionDepth_ = 0;
};

} // namespace cutivo::platform
