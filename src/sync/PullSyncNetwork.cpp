// Referral connections and the doctors behind them.
#include "core/ServerDates.h"
#include "log/Log.h"
#include "model/entities/Doctor.h"
#include "sync/PullSupport.h"
#include "sync/PullSync.h"

namespace cutivo {

namespace {

// "yyyy-MM-dd HH:mm:ssZZZZ"
QDateTime connectionDate(const QString& text) {
    // Turns "yyyy-MM-dd HH:mm:ss±zzzz" into the ISO form by putting 'T' at index 10. Text of ten
    // characters or fewer, or with no space at that index, is parsed as it stands.
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) {
        iso[10] = QLatin1Char('T');
    }
    return ServerDates::dateForLastModified(iso);
}

qint64 otherDoctorOf(const QVariantMap& entry) {
    bool ok = false;
    // A missing or non-numeric doctor_b gives -1, which matches no stored doctor and is never
    // pulled.
    const qint64 ssid = entry.value(QStringLiteral("doctor_b")).toLongLong(&ok);
    return ok ? ssid : -1;
}

void connect(Doctor* doctor, User* other, const QVariantMap& entry) {
    doctor->addOrUpdateConnectionToUser(
        other, entry.value(QStringLiteral("status")).toLongLong(),
        connectionDate(entry.value(QStringLiteral("last_modified")).toString()));
}

// The connection time moves to the newest change the answer carried, and the raw entries are
// passed to the caller.
void finish(const QVariantList& entries, const QDateTime& arrivedAt,
            const PullSync::Completion& completion) {
    if (Doctor* doctor = pull::currentDoctor()) {
        pull::setTime(doctor, QStringLiteral("connectionLastSync"), arrivedAt);
    }
    pull::save();
    completion(true, entries);
}

// Pulls the doctors not stored yet, then connects them.
void connectMissingDoctors(const QList<qint64>& missing, const QVariantList& entries,
                           const QDateTime& arrivedAt, const PullSync::Completion& completion) {
    // Pulls only the listed doctors, so no user time moves. On failure, or with no current doctor,
    // the connection time is not moved.
    PullSync::getFromServerUsersWithRole(
        PullSync::kDoctorRole, missing,
        [entries, arrivedAt, completion](bool ok, const QVariant& content) {
            Doctor* doctor = pull::currentDoctor();
            if (!ok || doctor == nullptr) {
                completion(false, QStringLiteral("error downloading users"));
                return;
            }
            // Each pulled user is matched against every entry by doctor_b. A doctor the pull did
            // not return stays unconnected, but the time still moves.
            for (ManagedObject* record : content.value<QList<ManagedObject*>>()) {
                auto* user = dynamic_cast<User*>(record);
                for (const QVariant& entry : entries) {
                    if (user != nullptr && otherDoctorOf(entry.toMap()) == user->ssid()) {
                        connect(doctor, user, entry.toMap());
                    }
                }
            }
            finish(entries, arrivedAt, completion);
        });
}

void handleConnections(const QVariantList& entries, const PullSync::Completion& completion) {
    // The newest change received, by the platform's clock.
    QDateTime arrivedAt;
    // Entries whose date does not parse are ignored. When none parses, arrivedAt stays invalid.
    for (const QVariant& value : entries) {
        const QDateTime modified =
            connectionDate(value.toMap().value(QStringLiteral("last_modified")).toString());
        if (modified.isValid() && (!arrivedAt.isValid() || modified > arrivedAt)) {
            arrivedAt = modified;
        }
    }
    Doctor* doctor = pull::currentDoctor();
    // Checked after the scan but before any connection is made; without a doctor nothing is
    // connected or saved.
    if (doctor == nullptr) {
        completion(false, QStringLiteral("Missing doctor"));
        return;
    }
    QList<qint64> missing;
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        auto* other =
            dynamic_cast<User*>(pull::stored(QStringLiteral("Doctor"), otherDoctorOf(entry)));
        if (other != nullptr) {
            connect(doctor, other, entry);
        } else if (otherDoctorOf(entry) != -1 && !missing.contains(otherDoctorOf(entry))) {
            missing.append(otherDoctorOf(entry));
        }
    }
    if (missing.isEmpty()) {
        finish(entries, arrivedAt, completion);
        return;
    }
    connectMissingDoctors(missing, entries, arrivedAt, completion);
}

} // namespace

void PullSync::getFromServerNetworkConnectionsWithCompletion(Completion completion) {
    const QDateTime after = lastSyncDateForEntity(QStringLiteral("Connection"));
    ServerRequest::getNetworkConnectionsAfterDate(
        after, [completion](bool ok, const QVariant& content) {
            if (!ok) {
                completion(false, content);
                return;
            }
            // Any content that is not a list, such as the "no object retrieved" text, counts as
            // success. The connection time then does not move.
            if (content.typeId() != QMetaType::QVariantList) {
                completion(true, content); // "no object retrieved"
                return;
            }
            handleConnections(content.toList(), completion);
        });
}

} // namespace cutivo
